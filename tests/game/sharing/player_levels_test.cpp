// The player's own levels: the store in the data folder, the best stars kept
// by name, and the checks a level file from outside passes before it is
// listed or played.

#include "game/sharing/player_levels.h"

#include "app/application.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "game/level/level_service.h"
#include "game/level/level_stars.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using tarvix_test::TempDataFolder;

std::string ReadText(const fs::path& path) { return tarvix_test::ReadText(path.string()); }

// Binary mode keeps the bytes as given, which the byte-for-byte comparisons and the size limit
// cases below rely on. The stream is a temporary, so it is flushed and closed before the function
// returns and the file can be read at once.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// PlayerLevelNameError answers with the reason for a refusal, so the empty string means the name
// is accepted.
TEST(PlayerLevelNames, AreFileNamesEverywhereAndNeverPaths) {
  for (const char* good : {"castle", "Ramp_2", "a", "9-lives", "x_"}) {
    EXPECT_EQ(Tarvix::PlayerLevelNameError(good), "") << good;
  }
  // All 65 characters are a letter that is fine by itself, so only the length can cause the
  // refusal. The named string also keeps the pointer from c_str() valid while the loop runs.
  const std::string tooLong(65, 'a');
  // Position matters as well as the character: the dash in "-rf" is refused at the front, while
  // "9-lives" above passes with one inside. "con.json" shows that a name is given without its
  // extension.
  for (const char* bad : {"", "../castle", "a/b", "a b", "-rf", ".hidden", "caf\xc3\xa9", "a\\b", "con.json",
                          tooLong.c_str()}) {
    EXPECT_NE(Tarvix::PlayerLevelNameError(bad), "") << bad;
  }
}

// The store takes no path and finds its folder through the data folder that TempDataFolder puts in
// place, so `data` has to exist before the store is used.
TEST(PlayerLevelStore, WritesListsAndReadsLevelsOfItsFolderOnly) {
  TempDataFolder data;
  const Tarvix::PlayerLevelStore store;
  EXPECT_EQ(store.Folder(), data.Path() + "/levels");
  EXPECT_TRUE(store.List().empty()) << "no folder yet";
  std::string error;
  // The levels folder doesn't exist yet; the first write has to create it.
  ASSERT_TRUE(store.Write("ramp", "{\"name\": \"Ramp\"}", error)) << error;
  ASSERT_TRUE(store.Write("castle", "{}", error)) << error;
  // Writing a name that is already there replaces the level. The read further down expects this
  // second text, not the "{}" before it.
  ASSERT_TRUE(store.Write("castle", "{\"name\": \"Castle\"}", error)) << error;
  // What is not a level of the store is passed over.
  const fs::path folder = store.Folder();
  WriteText(folder / "notes.txt", "x");
  WriteText(folder / "has space.json", "{}");
  fs::create_directory(folder / "dir.json");
  // The link leads to a real level in the same folder, so it is passed over for being a link and
  // not for what it points to.
  fs::create_symlink(folder / "ramp.json", folder / "linked.json");
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  // The list comes back sorted by name, although "ramp" was written first.
  EXPECT_EQ(store.List(), (std::vector<std::string>{"castle", "ramp"}));
  EXPECT_TRUE(store.Contains("ramp"));
  EXPECT_FALSE(store.Contains("linked"));

  std::string text;
  ASSERT_TRUE(store.Read("castle", text, error)) << error;
  EXPECT_EQ(text, "{\"name\": \"Castle\"}");
  // Read applies the same rules as List even when asked for a name directly. "../levels/castle"
  // would lead back to a level that exists, so it has to fail as a name. Opening "pipe" in the
  // ordinary way would block, since nothing writes to it.
  for (const char* refused : {"linked", "pipe", "dir", "missing", "../levels/castle"}) {
    EXPECT_FALSE(store.Read(refused, text, error)) << refused;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(store.Write("a/b", "{}", error));
  // One byte over the limit is enough to be refused, and the check after it shows that no partial
  // file stays behind.
  EXPECT_FALSE(store.Write("big", std::string(Tarvix::kMaxPlayerLevelBytes + 1, ' '), error));
  EXPECT_FALSE(fs::exists(folder / "big.json"));
}

TEST(PlayerLevelStore, RefusesALevelsFolderThatIsALink) {
  TempDataFolder data;
  const fs::path elsewhere = fs::path(data.Path()) / "elsewhere";
  fs::create_directory(elsewhere);
  // A well-named level behind the link makes the empty list below meaningful: it is empty because
  // the folder is a link, not because there was nothing to find.
  WriteText(elsewhere / "castle.json", "{}");
  fs::create_directory_symlink(elsewhere, fs::path(data.Path()) / "levels");
  const Tarvix::PlayerLevelStore store;
  std::string text, error;
  EXPECT_TRUE(store.List().empty());
  EXPECT_FALSE(store.Read("castle", text, error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  EXPECT_FALSE(store.Write("new", "{}", error));
  // Had the write followed the link, the new file would have landed here, outside the data
  // folder's own levels.
  EXPECT_FALSE(fs::exists(elsewhere / "new.json"));
}

TEST(PlayerLevelStars, KeepsTheBestByNameBesideThePlacesFile) {
  TempDataFolder data;
  {
    // The inner block ends both objects before `again` is loaded, so the values checked afterwards
    // can only come from the files.
    Tarvix::BestStars places;
    places.Load();
    places.Record(2, 3);
    Tarvix::PlayerLevelStars best;
    best.Load();
    EXPECT_TRUE(best.Record("castle", 2));
    // Record reports whether the result was an improvement: 2 stars are stored first, 1 is then
    // turned down, and the reload still gives 2.
    EXPECT_FALSE(best.Record("castle", 1));
    EXPECT_TRUE(best.Record("Arch", 3));
    EXPECT_FALSE(best.Record("../x", 3));
  }
  Tarvix::PlayerLevelStars again;
  again.Load();
  EXPECT_EQ(again.Get("castle"), 2);
  EXPECT_EQ(again.Get("Arch"), 3);
  // The numbered places keep a file of their own: place 2 with 3 stars is its one entry, and none
  // of the named levels has slipped into it.
  EXPECT_EQ(ReadText(fs::path(data.Path()) / Tarvix::BestStars::kFileName), "# best stars: PLACE STARS\n2 3\n");

  std::map<std::string, std::int32_t, std::less<>> read;
  // In order: a star count out of range, a missing count, a bad name, names out of order, a name
  // given twice, and extra text after the count. Parse returns the error text, empty when all is
  // well.
  for (const char* bad : {"castle 4\n", "castle\n", "a/b 2\n", "b 1\na 2\n", "a 1\na 2\n", "a 2 x\n"}) {
    EXPECT_NE(Tarvix::PlayerLevelStars::Parse(bad, read), "") << bad;
  }
}

// A level file from outside, checked against the shipped content.
struct LevelFiles : ::testing::Test {
  // Member initializers run before SetUp changes the root, so this holds the value that TearDown
  // puts back for later tests.
  fs::path previousRoot = engine::DefaultContentRoot();
  TempDataFolder data;
  fs::path outside = fs::path(data.Path()) / "downloads";
  engine::Registry registry;
  std::unique_ptr<engine::Loop> loop;
  // The library is built on a reference to the loop, so it is declared after it and destroyed
  // first. UseContent and TearDown reset the two in the same order.
  std::unique_ptr<engine::TemplateLibrary> library;
  std::string level01 = ReadText(fs::path(TARVIX_CONTENT_DIR) / "levels/level01.json");

  void SetUp() override {
    engine::SetDefaultContentRoot(TARVIX_CONTENT_DIR);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    app::Application::LoadProjectSettings(TARVIX_CONTENT_DIR);
    app::Application::RegisterComponents(registry);
    fs::create_directories(outside);
    UseContent(TARVIX_CONTENT_DIR);
  }
  void TearDown() override {
    library.reset();
    loop.reset();
    engine::SetDefaultContentRoot(previousRoot);
  }
  // Starts over with an empty loop and a library reading from `root`. The default content root set
  // in SetUp stays as it is, so only the library's templates come from the new folder.
  void UseContent(const fs::path& root) {
    library.reset();
    loop.reset();
    loop = std::make_unique<engine::Loop>();
    library = std::make_unique<engine::TemplateLibrary>(registry, *loop, root);
  }
  // Level 1 changed by `edit`, written to the downloads as `file`.
  std::string Write(const std::string& file, const std::function<void(Json&)>& edit) {
    // Each call parses the untouched text again, so one case's edit can't leak into the next.
    Json level = Json::parse(level01);
    edit(level);
    const std::string path = (outside / file).string();
    WriteText(path, level.dump(2));
    return path;
  }
  // Every import gets a new store object, so what an earlier import left behind is found on disk
  // and not in memory.
  Tarvix::ImportedLevel Import(const std::string& path) {
    engine::log::LogCapture quiet;
    return Tarvix::ImportPlayerLevel(*library, Tarvix::PlayerLevelStore(), path);
  }
};

// The obstacles, hostages and enemies holders of level 1.
Json& Holder(Json& level, const std::string& name) {
  // Returns a reference into `level`, so what a caller changes through it ends up in the file that
  // Write dumps.
  for (Json& child : level["children"]) {
    if (child["name"] == name) return child;
  }
  // A renamed holder stops the test here with its name, instead of letting an edit miss its target
  // unnoticed.
  throw std::runtime_error("no holder " + name);
}

TEST_F(LevelFiles, AGoodLevelIsCheckedWrittenAndThenPlayableFromTheStore) {
  const std::string path = Write("castle.json", [](Json&) {});
  const Tarvix::ImportedLevel imported = Import(path);
  ASSERT_TRUE(imported.Ok()) << ::testing::PrintToString(imported.errors);
  // The name comes from the file, castle.json; the JSON inside still calls itself "Level01", as
  // the loaded object shows below.
  EXPECT_EQ(imported.name, "castle");
  const Tarvix::PlayerLevelStore store;
  EXPECT_EQ(store.List(), std::vector<std::string>{"castle"});
  const std::string bytes = ReadText(path);
  EXPECT_TRUE(ReadText(store.PathOf("castle")) == bytes) << "the bytes as they came";

  // The same file again is no change; another under the same name is kept out.
  EXPECT_TRUE(Import(path).Ok());
  // A folder of its own lets a second castle.json exist beside the first with different content.
  fs::create_directory(outside / "friend");
  const std::string other = Write("friend/castle.json", [](Json& level) { level["name"] = "Other"; });
  const Tarvix::ImportedLevel again = Import(other);
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_NE(again.errors[0].find("already hold a level named 'castle'"), std::string::npos) << again.errors[0];
  EXPECT_TRUE(ReadText(store.PathOf("castle")) == bytes);

  std::string text, error;
  ASSERT_TRUE(store.Read("castle", text, error));
  Tarvix::LevelService& level = Tarvix::LoadPlayerLevel(*library, "castle", text, store.PathOf("castle"));
  EXPECT_EQ(level.GetGameObject().Name(), "Level01");
  EXPECT_EQ(library->Find("levels/level01.json"), nullptr) << "a key of its own, never a shipped level's";

  const std::string exported = (outside / "sent.json").string();
  ASSERT_TRUE(Tarvix::ExportPlayerLevel(store, "castle", exported, error)) << error;
  EXPECT_TRUE(ReadText(exported) == bytes);
  EXPECT_FALSE(Tarvix::ExportPlayerLevel(store, "missing", exported, error));
}

TEST_F(LevelFiles, HostileOrBrokenFilesAreRefusedWithAClearErrorAndNeverStored) {
  // Outside the content folder, a file a link under prefabs/ would lead to.
  const fs::path content = fs::path(data.Path()) / "content";
  fs::create_directories(content);
  // The link has to sit among the templates, so the test works on a copy and leaves the shipped
  // folder untouched.
  fs::copy(fs::path(TARVIX_CONTENT_DIR) / "prefabs", content / "prefabs", fs::copy_options::recursive);
  // The target is readable JSON, so the refusal has to come from where the link leads, not from a
  // failed parse.
  WriteText(outside / "secret.json", "{\"name\": \"Secret\"}");
  fs::create_symlink(outside / "secret.json", content / "prefabs" / "escape.json");
  UseContent(content);

  auto addObstacle = [](Json node) {
    // `node` is captured by value because the returned function runs long after addObstacle has
    // returned.
    return [node](Json& level) { Holder(level, "Obstacles")["children"].push_back(node); };
  };
  auto setOnRoot = [](const std::string& field, Json value) {
    return [field, value](Json& level) { level["components"][0][field] = value; };
  };
  struct Case {
    const char* file;
    std::function<std::string()> make;  // writes the file, returns its path
    const char* error;                  // a part of the first error
  };
  auto edited = [this](const char* file, std::function<void(Json&)> edit) {
    // Only describes the file: it is written when the loop calls `make`, just before its import.
    return [this, file, edit] { return Write(file, edit); };
  };
  auto raw = [this](const char* file, std::string text) {
    return [this, file, text] {
      WriteText(outside / file, text);
      return (outside / file).string();
    };
  };
  std::string deep = "{\"name\": \"Deep\", \"children\": ";
  // Each round opens an array and an object, so with the outermost object 401 brackets are open
  // and none is closed. The expected error is about nesting, so the depth has to be noticed before
  // the missing end.
  for (int i = 0; i < 200; ++i) deep += "[{\"children\": ";
  // Expected texts starting with a slash are paths into the level's JSON, counted from 0:
  // /children/1/components/0 is the first component of the root's second child.
  const Case cases[] = {
      {"abs.json", edited("abs.json", addObstacle({{"template", "/etc/passwd"}})), "\"prefabs/NAME.json\"), not '/etc/passwd'"},
      {"up.json", edited("up.json", addObstacle({{"template", "prefabs/../../secret.json"}})), "not 'prefabs/../../secret.json'"},
      {"scene.json", edited("scene.json", addObstacle({{"template", "scenes/Tarvix.json"}})), "not 'scenes/Tarvix.json'"},
      {"back.json", edited("back.json", addObstacle({{"template", "prefabs\\obstacle_plank.json"}})), "prefabs/NAME.json"},
      {"link.json", edited("link.json", addObstacle({{"template", "prefabs/escape.json"}})), "leads out of it"},
      {"field.json",
       edited("field.json",
              [](Json& level) {
                Holder(level, "Character")["components"][0]["_characterTemplates"][0]["template"] = "../x.json";
              }),
       "/children/1/components/0/_characterTemplates/0/template: one of the game's templates"},
      {"opener.json", edited("opener.json", [](Json& level) { level["components"].push_back({{"type", "LinkOpen"}}); }),
       "/components/2/type: a component levels are built from, not 'LinkOpen'"},
      {"sprite.json",
       edited("sprite.json",
              [](Json& level) { Holder(level, "Walls")["children"][0]["components"][1]["sprite"] = "../../x.png"; }),
       "a sprite of the game's sprite sheets, not '../../x.png'"},
      {"range.json", edited("range.json", setOnRoot("_bulletsForLevel", 1000)), "/components/0/_bulletsForLevel"},
      {"unknown.json", edited("unknown.json", setOnRoot("_bullets", 3)), "/components/0/_bullets"},
      {"nopoint.json",
       edited("nopoint.json", [](Json& level) { Holder(level, "Character")["children"] = Json::array(); }),
       "CharacterPoint"},
      {"noservice.json", edited("noservice.json", [](Json& level) { level["components"].erase(0); }), "LevelService"},
      {"variant.json",
       edited("variant.json",
              [](Json& level) { Holder(level, "Enemies")["components"][0]["_enemiesList"] = Json::array(); }),
       "has no variant"},
      {"notjson.json", raw("notjson.json", "{\"name\": "), "a level: one JSON object"},
      {"array.json", raw("array.json", "[]"), "a level: one JSON object"},
      {"deep.json", raw("deep.json", deep), "nested at most"},
      {"big.json", raw("big.json", std::string(Tarvix::kMaxPlayerLevelBytes + 1, ' ')), "at most 512 KiB"},
      {"my level.json", raw("my level.json", level01), "the file's name names the level"},
      {"missing.json", [this] { return (outside / "missing.json").string(); }, "no such file"},
      {"dir.json",
       [this] {
         fs::create_directory(outside / "dir.json");
         return (outside / "dir.json").string();
       },
       "not a regular file"},
      {"fifo.json",
       [this] {
         ::mkfifo((outside / "fifo.json").c_str(), 0600);
         // No one writes to this pipe, so the import has to recognise what it is before trying to
         // read it; a plain open would hang the test.
         return (outside / "fifo.json").string();
       },
       "FIFO"},
  };
  for (const Case& c : cases) {
    const std::string path = c.make();
    const Tarvix::ImportedLevel imported = Import(path);
    // Stops the test on an accepted file, since the lines below read the first error.
    ASSERT_FALSE(imported.Ok()) << c.file;
    EXPECT_NE(imported.errors.front().find(c.error), std::string::npos)
        << c.file << ": " << ::testing::PrintToString(imported.errors);
    EXPECT_TRUE(imported.errors.front().starts_with(path + ": ")) << "named as the player knows the file: "
                                                                   << imported.errors.front();
  }
  EXPECT_TRUE(Tarvix::PlayerLevelStore().List().empty()) << "nothing refused is ever listed";
  EXPECT_EQ(library->Find("prefabs/escape.json"), nullptr) << "nothing a refused file names is loaded";
}

TEST_F(LevelFiles, AnUnreadableLevelOfTheSameNameIsLeftAlone) {
  const Tarvix::PlayerLevelStore store;
  // A folder sits where the level's file would go. The imported level itself is good, so only this
  // entry can be the reason for the refusal, and it must still be a folder afterwards.
  fs::create_directories(fs::path(store.Folder()) / "castle.json");
  const Tarvix::ImportedLevel imported = Import(Write("castle.json", [](Json&) {}));
  ASSERT_FALSE(imported.Ok());
  EXPECT_NE(imported.errors.front().find("left as it is"), std::string::npos) << imported.errors.front();
  EXPECT_TRUE(fs::is_directory(store.PathOf("castle")));
}

}  // namespace
