// The level panel: the budget, grace time and backdrop through the
// inspector's rules, and a level listed in the game scene's first or
// looping levels, in a copy of the content's scene file: only the new entry
// changes in it, and every refusal leaves the file as it was.

#include "editor/level_panel.h"

#include "app/application.h"
#include "engine/data/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using editor::Json;
using editor::LevelDocument;
using editor::LevelPanel;
using Setting = editor::LevelPanel::Setting;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

struct LevelPanelTest : ::testing::Test {
  engine::Registry registry;
  std::unique_ptr<editor::Inspector> inspector;
  fs::path content = fs::temp_directory_path() / ("tarvix_level_panel_" + std::to_string(::getpid()));
  void SetUp() override {
    app::Application::RegisterComponents(registry);
    fs::remove_all(content);
    fs::create_directories(content / "scenes");
    fs::copy_file(fs::path(TARVIX_CONTENT_DIR) / "scenes" / "Tarvix.json", content / "scenes" / "Tarvix.json");
    Write(content / "levels" / "mine.json", LevelDocument::NewLevel("Mine").Write());
    inspector = std::make_unique<editor::Inspector>(registry, TARVIX_CONTENT_DIR);
  }
  void TearDown() override { fs::remove_all(content); }
};

TEST_F(LevelPanelTest, SettingsStepAndRefuseAsTheInspectorDoes) {
  const LevelPanel panel(*inspector, TARVIX_CONTENT_DIR);
  LevelDocument doc = LevelDocument::NewLevel("Mine");
  const std::string file = "levels/mine.json";
  EXPECT_EQ(panel.Get(doc.Level(), Setting::Budget)->value, 3);
  EXPECT_EQ(panel.Step(doc, file, Setting::Budget, 1), "");
  EXPECT_EQ(panel.Get(doc.Level(), Setting::Budget)->value, 4);
  EXPECT_EQ(panel.Step(doc, file, Setting::Grace, -1), "");
  EXPECT_EQ(panel.Get(doc.Level(), Setting::Grace)->value, 1.4);
  EXPECT_EQ(panel.Step(doc, file, Setting::Backdrop, 1), "");
  EXPECT_EQ(panel.Get(doc.Level(), Setting::Backdrop)->value, "Desert");
  EXPECT_EQ(panel.Set(doc, file, Setting::Budget, 100), "");
  const std::uint64_t revision = doc.Revision();
  EXPECT_EQ(panel.Step(doc, file, Setting::Budget, 1),
            "levels/mine.json: /components/0/_bulletsForLevel: expected 32-bit integer from 1 to 100, found number 101");
  EXPECT_EQ(doc.Revision(), revision);

  LevelDocument bare;
  std::string error;
  ASSERT_TRUE(bare.Open(R"({"name": "Bare"})", error));
  EXPECT_FALSE(panel.Get(bare.Level(), Setting::Budget).has_value());
  EXPECT_NE(panel.Set(bare, file, Setting::Budget, 2), "");
}

TEST_F(LevelPanelTest, AddsASavedLevelToOneListOfTheGameScene) {
  LevelPanel panel(*inspector, content);
  const fs::path scene = content / "scenes" / "Tarvix.json";
  const std::string original = Read(scene);
  EXPECT_EQ(panel.ListOf("levels/level01.json"), LevelPanel::List::First);
  EXPECT_EQ(panel.ListOf("levels/loop01.json"), LevelPanel::List::Looping);
  EXPECT_FALSE(panel.ListOf("levels/mine.json").has_value());

  std::string error;
  ASSERT_TRUE(panel.AddToList("levels/mine.json", LevelPanel::List::Looping, error)) << error;
  EXPECT_EQ(panel.ListOf("levels/mine.json"), LevelPanel::List::Looping);
  // The file gained the entry and nothing else.
  Json expected = Json::parse(original);
  Json* looping = nullptr;
  for (Json& root : expected["objects"]) {
    if (root.value("name", "") != "LevelSwitcher") continue;
    for (Json& holder : root["children"]) {
      if (holder.value("name", "") == "Looping") looping = &holder;
    }
  }
  ASSERT_NE(looping, nullptr);
  (*looping)["children"].push_back(Json{{"template", "levels/mine.json"}, {"active", false}});
  EXPECT_EQ(Read(scene), expected.dump(1) + "\n");
  const std::string added = Read(scene);

  const struct {
    std::string file;
    const char* says;
  } refused[] = {
      {"levels/mine.json", "already in the game's looping levels"},
      {"levels/level01.json", "already in the game's first levels"},
      {"levels/absent.json", "save it there first"},
      {"prefabs/obstacle_plank.json", "save it there first"},
      {"levels/../levels/mine.json", "save it there first"},
  };
  for (const auto& c : refused) {
    error.clear();
    EXPECT_FALSE(panel.AddToList(c.file, LevelPanel::List::First, error)) << c.file;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
  }
  // A scene file kept in another form is left alone.
  Write(content / "levels" / "other.json", LevelDocument::NewLevel("Other").Write());
  const std::string reformatted = Json::parse(added).dump(2);
  Write(scene, reformatted);
  EXPECT_FALSE(panel.AddToList("levels/other.json", LevelPanel::List::First, error));
  EXPECT_NE(error.find("by hand"), std::string::npos) << error;
  EXPECT_EQ(Read(scene), reformatted);
  EXPECT_EQ(Read(content / "scenes" / "Tarvix.json").find("other.json"), std::string::npos);
}

}  // namespace
