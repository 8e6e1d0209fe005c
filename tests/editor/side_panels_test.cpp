// The side panels in the editor screen, headless, clicked as a designer
// clicks them: the level panel steps the budget and refuses a value below
// its range with the loader's message, the inspector shows a plank's
// template fields and its + writes the plank's override, and the verdict
// panel reports the level winnable once the background check has run.

#include "app/application.h"
#include "app/editor_mode.h"
#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "editor/level_verdict.h"
#include "editor/side_panels.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using editor::Json;

engine::GameObject* FindNamed(engine::GameObject& object, const std::string& name) {
  if (object.Name() == name && object.ActiveInHierarchy()) return &object;
  for (const auto& child : object.Children()) {
    if (engine::GameObject* found = FindNamed(*child, name)) return found;
  }
  return nullptr;
}

struct SidePanels : ::testing::Test {
  fs::path temp = fs::temp_directory_path() / ("tarvix_side_panels_" + std::to_string(::getpid()));
  fs::path previousRoot = engine::DefaultContentRoot();
  engine::Loop loop;
  std::unique_ptr<app::Application> application;
  editor::LevelVerdictService* verdict = nullptr;

  void SetUp() override {
    fs::remove_all(temp);
    engine::SetDefaultContentRoot(TARVIX_CONTENT_DIR);
    engine::platform::SetDataFolder((temp / "data").string());
    engine::platform::Device::SetScreenSize(1920, 1080);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    application = std::make_unique<app::Application>(loop);
    verdict = &editor::InstallSidePanels(loop.System<editor::EditorSession>(), application->GetRegistry(),
                                         TARVIX_CONTENT_DIR);
    application->Compose();
  }
  void TearDown() override {
    application.reset();
    engine::SetDefaultContentRoot(previousRoot);
    engine::platform::SetDataFolder({});
    fs::remove_all(temp);
  }

  editor::EditorSession& Session() { return loop.System<editor::EditorSession>(); }
  engine::GameObject* Find(const std::string& name) {
    for (const auto& root : application->CurrentScene()->Roots()) {
      if (engine::GameObject* found = FindNamed(*root, name)) return found;
    }
    return nullptr;
  }
  std::string TextOf(const std::string& name) {
    engine::GameObject* object = Find(name);
    const auto* text = object != nullptr ? object->GetComponentInChildren<engine::Text>() : nullptr;
    return text != nullptr ? text->text : "(no " + name + ")";
  }
  void Click(const std::string& name) {
    engine::GameObject* button = Find(name);
    ASSERT_NE(button, nullptr) << name;
    const engine::Vec2 at = button->GetComponent<engine::RectTransform>()->ScreenRect().Center();
    auto& events = loop.System<engine::EventSystem>();
    events.PointerDown(at);
    events.PointerUp(at);
    loop.RunFrames(1);
  }
  Json Budget() { return Session().Document().Level()["components"][0]["_bulletsForLevel"]; }
};

TEST_F(SidePanels, StepRefuseInspectAndProveTheLevelFromTheScreen) {
  std::string error;
  // Level 2: an enemy on a plank, two bullets.
  ASSERT_TRUE(app::OpenEditor(*application, 2, "", error)) << error;
  ASSERT_TRUE(application->StartScene("Editor"));
  loop.RunFrames(3);
  ASSERT_NE(Session().Screen(), nullptr);
  EXPECT_EQ(TextOf("BudgetValue"), "2");
  EXPECT_EQ(TextOf("ListStatus"), "In the game's first levels");
  EXPECT_EQ(Find("AddToFirstButton"), nullptr) << "a listed level is not offered again";

  Click("BudgetMinus");
  EXPECT_EQ(Budget(), 1);
  loop.RunFrames(1);
  EXPECT_EQ(TextOf("BudgetValue"), "1");
  const std::uint64_t revision = Session().Document().Revision();
  Click("BudgetMinus");
  EXPECT_EQ(Budget(), 1);
  EXPECT_EQ(Session().Document().Revision(), revision);
  EXPECT_NE(Session().Screen()->Message().find(
                "levels/level02.json: /components/0/_bulletsForLevel: expected 32-bit integer from 1 to 100"),
            std::string::npos)
      << Session().Screen()->Message();

  // The plank's template fields, and its + writes the plank's override.
  std::string plank;
  for (const std::string& node : Session().Screen()->SelectableNodes()) {
    const Json& n = Session().Document().Level()[Json::json_pointer(node)];
    if (n.value("template", "") == "prefabs/obstacle_plank.json") plank = node;
  }
  ASSERT_FALSE(plank.empty());
  Session().Selection().Select(plank);
  loop.RunFrames(1);
  int row = -1;
  for (int i = 0; i < 9 && row < 0; ++i) {
    if (TextOf("InspectorRow" + std::to_string(i)) == "_bulletDurabilityDecrease") row = i;
  }
  ASSERT_GE(row, 0) << "the plank's own behaviour comes before its scenery";
  Click("InspectorPlus" + std::to_string(row));
  EXPECT_EQ(Session().Document().Level()[Json::json_pointer(plank)]["overrides"],
            Json::parse(R"([{"type": "WoodLogic", "_bulletDurabilityDecrease": 2}])"));
  Session().Screen()->UndoStep();

  // Half a second of frames, the check, and the panel says what it found.
  loop.RunFrames(40);
  verdict->WaitUntilIdle();
  loop.RunFrames(2);
  EXPECT_EQ(TextOf("VerdictStatus"), "Winnable");
  EXPECT_EQ(TextOf("VerdictFigures").rfind("fewest shots 1 of 1", 0), 0u) << TextOf("VerdictFigures");
  Click("ShowShotButton");
  EXPECT_EQ(TextOf("ShowShotButton"), "Hide shot");
}

}  // namespace
