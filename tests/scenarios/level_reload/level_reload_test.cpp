// The level designer's reload: a level file edited while the game runs
// comes back with F5 (the key through engine Input, as a window delivers
// it); a file with an error is logged and the old level plays on. The game
// runs on a copy of the shipped content in a temporary folder, so the test
// can edit a level file. The library's Reload and Renew are checked on a
// small template of their own first.

#include "app/application.h"
#include "app/level_reload.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "game/level/level_container.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using engine::log::Level;

// An unopened or missing file gives an empty string here, not an error.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// The stream is a temporary, so the file is flushed and closed by the end of the statement; a
// reload on the next line sees the whole text.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::trunc) << text; }

using Json = nlohmann::json;

// The level's LevelService record, or null.
Json* LevelServiceOf(Json& level) {
  // The pointer returned points into `level`, so it holds only while that document and its
  // component list stay as they are. Callers dereference it unchecked: the level must have the
  // record.
  for (Json& c : level["components"]) {
    if (c.value("type", "") == "LevelService") return &c;
  }
  return nullptr;
}
// Drops every component of `type` in the tree.
void DropComponents(Json& node, const std::string& type) {
  // Asking first matters: operator[] on a missing key would add a null entry to the node, and the
  // edited file would differ by more than the dropped components.
  if (node.contains("components")) {
    Json& list = node["components"];
    // Runs from the back so that an erase moves only entries already looked at. With two matches
    // at 1 and 2, it erases 2, then 1, then looks at 0; going forwards, erasing 1 would move the
    // second match into its place and skip it. An empty list ends at the first test.
    for (std::size_t i = list.size(); i-- > 0;) {
      if (list[i].value("type", "") == type) list.erase(i);
    }
  }
  if (node.contains("children")) {
    for (Json& child : node["children"]) DropComponents(child, type);
  }
}
// The level file with one change made by `edit`.
template <class F>
std::string Edited(const std::string& text, F edit) {
  // The change is made on the parsed tree, so the result is well-formed JSON whatever `edit` does;
  // a test that wants broken JSON has to cut the text itself.
  Json j = Json::parse(text);
  edit(j);
  return j.dump(1);
}

// A folder of the test's own: CTest runs each case as its own process, in parallel.
fs::path UniqueTempFolder(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place and creates the folder, hence the
  // writable buffer; `pattern` then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

struct TemplateReload : ::testing::Test {
  fs::path root = UniqueTempFolder("tarvix_template_reload");
  engine::Loop loop;
  engine::Registry registry;
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    fs::create_directories(root / "scenes");
  }
  void TearDown() override { fs::remove_all(root); }
};

TEST_F(TemplateReload, RenewTakesTheFilesNewTreeAndKeepsWhatTheNestingNodeChanged) {
  Write(root / "levels/a.json", R"({"name": "A", "children": [{"name": "Old"}]})");
  Write(root / "scenes/s.json", R"({"objects": [{"name": "Holder", "children": [
      {"name": "First"},
      {"template": "levels/a.json", "name": "Renamed", "active": false, "transform": {"position": [1, 2]}},
      {"template": "levels/a.json"},
      {"name": "Last"}]}]})");
  engine::TemplateLibrary library(registry, loop, root);
  engine::LoadedScene loaded = engine::LoadScene(library, "scenes/s.json");
  engine::GameObject& holder = *loaded.GetScene().Roots().front();
  // The two nodes nest the same template: this one sets its own name, flag and position, the next
  // sets nothing, so what Renew keeps and what it takes from the file can be told apart.
  engine::GameObject& moved = *holder.Children()[1];
  engine::GameObject& plain = *holder.Children()[2];
  engine::GameObject& oldTree = library.Load("levels/a.json");
  EXPECT_EQ(library.SourceOf(moved), "levels/a.json");
  EXPECT_EQ(library.SourceOf(holder), "");

  // A bad version is refused and the old tree stays.
  Write(root / "levels/a.json", R"({"name": "A", "children": [{"nmae": "New"}]})");
  // The key "nmae" is misspelt on purpose; corrected, the file would load and nothing would be
  // thrown.
  EXPECT_THROW(library.Reload("levels/a.json"), engine::ContentError);
  EXPECT_EQ(library.Find("levels/a.json"), &oldTree);

  Write(root / "levels/a.json", R"({"name": "A", "transform": {"position": [0, 5]}, "children": [{"name": "New"}]})");
  engine::GameObject& fresh = library.Reload("levels/a.json");
  EXPECT_NE(&fresh, &oldTree);
  EXPECT_EQ(library.Find("levels/a.json"), &fresh);
  EXPECT_EQ(oldTree.Name(), "A") << "the old tree lives on for what still refers to it";

  // Reload changed only the library's template; each placed node is renewed by its own call. Use
  // the returned references from here on, not `moved` and `plain`.
  engine::GameObject& renewedMoved = library.Renew(moved);
  engine::GameObject& renewedPlain = library.Renew(plain);
  loop.FlushDestroys();
  // Counted after the flush: still four children, so the replaced nodes are gone, and the checks
  // below show the new ones in the same places between First and Last.
  ASSERT_EQ(holder.Children().size(), 4u);
  EXPECT_EQ(holder.Children()[0]->Name(), "First");
  EXPECT_EQ(holder.Children()[1].get(), &renewedMoved);
  EXPECT_EQ(holder.Children()[2].get(), &renewedPlain);
  EXPECT_EQ(holder.Children()[3]->Name(), "Last");
  // The node's own name, flag and position stay; the file's children are new.
  EXPECT_EQ(renewedMoved.Name(), "Renamed");
  EXPECT_FALSE(renewedMoved.ActiveSelf());
  EXPECT_EQ(renewedMoved.GetTransform().LocalPosition(), engine::Vec3(1, 2, 0));
  ASSERT_NE(renewedMoved.FindChild("New"), nullptr);
  EXPECT_EQ(renewedMoved.FindChild("Old"), nullptr);
  // What the node left alone follows the file.
  EXPECT_EQ(renewedPlain.Name(), "A");
  EXPECT_EQ(renewedPlain.GetTransform().LocalPosition(), engine::Vec3(0, 5, 0));
  EXPECT_EQ(library.SourceOf(renewedPlain), "levels/a.json");
  // The holder came from the scene file itself and has no source template, so there is nothing to
  // renew it from.
  EXPECT_THROW(library.Renew(holder), engine::ContentError);
  // The library is local to this test while the loop belongs to the fixture and outlives it, so
  // the scene is unloaded while the library still exists.
  for (const auto& scene : loop.Scenes()) loop.UnloadScene(*scene);
  loop.FlushDestroys();
}

// Plays the real game on a copy of the content. Members are initialised in the order declared: the
// paths build on one another, `previousRoot` is read before SetUp changes the root, and the loop
// exists before the application that uses it.
struct LevelReload : ::testing::Test {
  fs::path temp = UniqueTempFolder("tarvix_level_reload");
  fs::path content = temp / "content";
  fs::path level = content / "levels/level01.json";
  fs::path previousRoot = engine::DefaultContentRoot();
  engine::Loop loop;
  std::unique_ptr<app::Application> application;
  Tarvix::LevelSwitcher* switcher = nullptr;
  int starts = 0;

  void SetUp() override {
    fs::remove_all(temp);
    fs::create_directories(temp);
    fs::copy(TARVIX_CONTENT_DIR, content, fs::copy_options::recursive);
    // Set before the application is composed and the scene started, so the level comes from the
    // copy the tests edit.
    engine::SetDefaultContentRoot(content);
    engine::platform::SetDataFolder((temp / "data").string());
    engine::SpriteLibrary::LoadDefaultSheets();
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>());
    application = std::make_unique<app::Application>(loop);
    application->Compose();
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs, so it has to cope
    // with a half-made fixture.
    ASSERT_TRUE(application->StartScene(app::Application::kGameScene));
    loop.RunFrames(2);
    ASSERT_NE(application->CurrentScene(), nullptr);
    switcher = application->CurrentScene()->FindObjectOfType<Tarvix::LevelSwitcher>(true);
    ASSERT_NE(switcher, nullptr);
    ASSERT_NE(switcher->CurrentLevel(), nullptr);
    // Added once the first level is already up, so `starts` counts restarts only: 0 now, 1 after
    // one good F5.
    switcher->Signals().LevelStarted.Add([this](std::int32_t) { ++starts; });
  }
  void TearDown() override {
    // The application goes first, while its loop and the content copy are still there; then the
    // process-wide input, content root and data folder are put back.
    application.reset();
    engine::platform::Input::Reset();
    engine::SetDefaultContentRoot(previousRoot);
    engine::platform::SetDataFolder({});
    fs::remove_all(temp);
  }
  // Press and release get a frame each, so the next call is a new press. On return the reload has
  // been done or refused.
  void PressF5() {
    engine::platform::Input::QueueKey(engine::platform::Key::F5, true);
    loop.RunFrames(1);
    engine::platform::Input::QueueKey(engine::platform::Key::F5, false);
    loop.RunFrames(1);
  }
  // Asks the switcher each time, because a reload replaces the current level and a kept pointer
  // would name the old one.
  int Bullets() const { return switcher->CurrentLevel()->BulletsForLevel(); }
};

TEST_F(LevelReload, F5RestartsTheLevelFromTheEditedFileAndTheReplayKeepsIt) {
  const std::string original = Read(level);
  // Each edit starts from the shipped text, not from the file as last written, so edits do not
  // pile up.
  auto withBullets = [&](int n) { return Edited(original, [n](Json& j) { (*LevelServiceOf(j))["_bulletsForLevel"] = n; }); };
  // If the shipped level already had 7 bullets, finding 7 after the reload would prove nothing.
  ASSERT_NE(Bullets(), 7);
  Write(level, withBullets(7));

  engine::log::LogCapture log;
  PressF5();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(Bullets(), 7);
  EXPECT_EQ(switcher->CurrentLevel()->GetGameObject().Name(), "Level01");
  EXPECT_NE(switcher->GetCharacter(), nullptr);
  EXPECT_TRUE(log.Contains(Level::Message, "Level 1 reloaded from levels/level01.json"));
  // The container holds the fresh template: a restart (the replay button) plays it too.
  switcher->StartLevel(false);
  loop.RunFrames(1);
  EXPECT_EQ(Bullets(), 7);
  EXPECT_EQ(switcher->GetLevelContainer()->FirstLevelCount(),
            switcher->GetLevelContainer()->FirstLevelsHolder()->Children().size());
  const std::vector<std::string> errors = log.Texts(Level::Error);
  // The message is built only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();

  // And again: a second edit comes back the same way.
  Write(level, withBullets(2));
  EXPECT_TRUE(app::ReloadCurrentLevel(*application));
  loop.RunFrames(1);
  EXPECT_EQ(Bullets(), 2);
}

TEST_F(LevelReload, AFileWithAnErrorIsLoggedAndTheOldLevelPlaysOn) {
  const std::string original = Read(level);
  struct Case {
    const char* what;
    std::string text;
    const char* logged;
  };
  // Each text fails at a different stage: cut in half it does not parse, "_firstDelya" is misspelt
  // on purpose, the third is well-formed but lacks its CharacterPoint, and the last has no
  // LevelService. `logged` is the part of the error that tells them apart.
  const Case cases[] = {
      {"broken JSON", original.substr(0, original.size() / 2), "levels/level01.json: /: invalid JSON"},
      {"an unknown field", Edited(original, [](Json& j) { (*LevelServiceOf(j))["_firstDelya"] = 1; }), "_firstDelya"},
      {"a level the game cannot play", Edited(original, [](Json& j) { DropComponents(j, "CharacterPoint"); }),
       "CharacterPoint"},
      {"not a level at all", R"({"name": "Level01"})", "expected a LevelService"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tarvix::LevelService* playing = switcher->CurrentLevel();
    const int startsBefore = starts;
    Write(level, c.text);
    // A new capture for each case, so the single error expected below is this case's own.
    engine::log::LogCapture log;
    PressF5();
    EXPECT_EQ(switcher->CurrentLevel(), playing) << "the old level must play on";
    EXPECT_EQ(starts, startsBefore);
    const std::vector<std::string> errors = log.Texts(Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Level not reloaded: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
  }
  // Mended, the file comes back.
  Write(level, Edited(original, [](Json& j) { (*LevelServiceOf(j))["_firstDelay"] = 2.5; }));
  // The same key press works after four refusals, so a refused file does not block later reloads.
  PressF5();
  EXPECT_FLOAT_EQ(switcher->CurrentLevel()->FirstDelay(), 2.5f);
}

TEST_F(LevelReload, AnEndedLevelIsNotRestartedUnderItsEndScreens) {
  Tarvix::LevelService* won = switcher->CurrentLevel();
  won->CompleteLevel();  // the counter now names level 2
  loop.RunFrames(1);
  engine::log::LogCapture log;
  // The file is sound here; the refusal comes from the level's state, and is logged as a warning,
  // not an error.
  PressF5();
  EXPECT_EQ(switcher->CurrentLevel(), won);
  // Neither level 1 again nor level 2, which the counter now names, may have started.
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(log.Contains(Level::Warning, "Level not reloaded: this level has ended; press F5 again once the next one plays"));
}

}  // namespace
