// Playing the level being edited and coming back: F5 plays the document as
// it stands (unsaved) in the game scene as a trial, Escape comes back to
// the editor with the document, its undo steps, the selection and the view
// as they were; F2 in the game opens the editor on the level being played.

#include "app/application.h"
#include "app/editor_mode.h"
#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/level/level_container.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/level/points.h"
#include "tests/editor/composed_app_fixture.h"

#include <gtest/gtest.h>


namespace {

using engine::platform::Input;
using engine::platform::Key;

struct EditorPlay : tarvix_test::ComposedApp {
  void Press(Key key, int frames) {
    Input::QueueKey(key, true);
    Input::QueueKey(key, false);
    loop.RunFrames(frames);
  }
  editor::EditorSession& Session() { return *loop.FindSystem<editor::EditorSession>(); }
  std::string SceneName() { return application->CurrentScene() ? application->CurrentScene()->Name() : ""; }
  static int EnemyPoints(const engine::GameObject& level) {
    std::vector<Tarvix::EnemyPoint*> points;
    level.GetComponentsInChildren(points, true);
    return static_cast<int>(points.size());
  }
};

TEST_F(EditorPlay, PlaysTheDocumentAsATrialAndComesBackAsItWas) {
  std::string error;
  ASSERT_TRUE(app::OpenEditor(*application, 2, "", error)) << error;
  ASSERT_TRUE(application->StartScene("Editor"));
  loop.RunFrames(2);
  editor::EditorScreen* screen = Session().Screen();
  ASSERT_NE(screen, nullptr);
  const int shippedEnemies = EnemyPoints(*screen->Preview().Root());
  screen->Arm(0);  // a red enemy
  ASSERT_TRUE(screen->PlaceArmed({2, -4}));
  const std::string placed = Session().Selection().Primary();
  ASSERT_FALSE(placed.empty());
  Session().View().cameraCentre = {1.5f, -0.5f};
  Session().View().snap = false;
  const std::string edited = Session().Document().Write();

  Press(Key::F5, 3);
  ASSERT_EQ(SceneName(), "Tarvix");
  auto* switcher = application->CurrentScene()->FindObjectOfType<Tarvix::LevelSwitcher>(true);
  ASSERT_NE(switcher, nullptr);
  EXPECT_TRUE(switcher->IsTrial());
  ASSERT_NE(switcher->CurrentLevel(), nullptr);
  EXPECT_EQ(EnemyPoints(switcher->CurrentLevel()->GetGameObject()), shippedEnemies + 1)
      << "the level played is the document with its unsaved enemy";
  EXPECT_EQ(switcher->GetLevelContainer()->CurrentPlace(), 2);

  Press(Key::Escape, 3);
  ASSERT_EQ(SceneName(), "Editor");
  ASSERT_NE(Session().Screen(), nullptr);
  EXPECT_EQ(Session().Document().Write(), edited);
  EXPECT_EQ(Session().Selection().Pointers(), std::vector<std::string>{placed});
  EXPECT_EQ(Session().View().cameraCentre.x, 1.5f);
  EXPECT_EQ(Session().View().cameraCentre.y, -0.5f);
  EXPECT_FALSE(Session().View().snap);
  EXPECT_TRUE(Session().IsModified());
  // The undo stack came back too: one undo takes the enemy away.
  Input::QueueKey(Key::LeftCtrl, true);
  Input::QueueKey(Key::Z, true);
  Input::QueueKey(Key::Z, false);
  Input::QueueKey(Key::LeftCtrl, false);
  loop.RunFrames(1);
  EXPECT_EQ(EnemyPoints(*Session().Screen()->Preview().Root()), shippedEnemies);
  EXPECT_FALSE(Session().IsModified());
}

TEST_F(EditorPlay, F2InTheGameEditsTheLevelBeingPlayed) {
  ASSERT_TRUE(application->StartScene(app::Application::kGameScene));
  loop.RunFrames(2);
  ASSERT_EQ(SceneName(), "Tarvix");
  Press(Key::F2, 2);
  ASSERT_EQ(SceneName(), "Editor");
  EXPECT_EQ(Session().LevelFile(), "levels/level01.json");
  EXPECT_EQ(Session().Place(), 1);
  EXPECT_FALSE(Session().IsModified());
}

}  // namespace
