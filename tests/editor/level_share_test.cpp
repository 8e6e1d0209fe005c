// Where the editor saves a player's level and how it exports one: a new
// level goes to the data folder's levels and opens from there again; the
// toolbar's Export writes the level as it stands to the data folder's
// exports.

#include "app/application.h"
#include "app/editor_mode.h"
#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "editor/level_document.h"
#include "editor/level_share.h"
#include "editor/share_actions.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "game/sharing/player_levels.h"
#include "tests/editor/composed_app_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) { return tarvix_test::ReadText(path.string()); }

struct LevelShare : tarvix_test::ComposedApp {
  void SetUp() override {
    ComposedApp::SetUp();
    if (HasFatalFailure()) return;
    editor::InstallShareActions(loop.System<editor::EditorSession>());  // as the app does
  }
  editor::EditorSession& Session() { return *loop.FindSystem<editor::EditorSession>(); }
};

TEST_F(LevelShare, ANewLevelIsSavedAmongThePlayersLevelsAndOpensFromThereAgain) {
  std::string error;
  EXPECT_FALSE(app::OpenEditor(*application, 0, "../castle", error));
  EXPECT_NE(error.find("letters, digits"), std::string::npos) << error;

  ASSERT_TRUE(app::OpenEditor(*application, 0, "castle", error)) << error;
  ASSERT_FALSE(Session().Document().Place(editor::Palette()[0], 2, -4).empty());
  ASSERT_TRUE(Session().Save(error)) << error;
  const Tarvix::PlayerLevelStore store;
  EXPECT_EQ(store.List(), std::vector<std::string>{"castle"});
  EXPECT_EQ(Session().SaveLabel(), store.PathOf("castle"));
  const std::string saved = Session().Document().Write();
  EXPECT_TRUE(ReadText(store.PathOf("castle")) == saved);
  EXPECT_FALSE(fs::exists(fs::path(application->Library().ContentRoot()) / "levels/castle.json"));

  // Opened again by name: the saved level, not a new one.
  ASSERT_TRUE(app::OpenEditor(*application, 0, "castle", error)) << error;
  EXPECT_TRUE(Session().Document().Write() == saved);
}

TEST_F(LevelShare, TheToolbarsExportWritesTheLevelAsItStands) {
  std::string error;
  ASSERT_TRUE(app::OpenEditor(*application, 0, "ramp", error)) << error;
  ASSERT_TRUE(application->StartScene("Editor"));
  loop.RunFrames(2);
  editor::EditorScreen* screen = Session().Screen();
  ASSERT_NE(screen, nullptr);
  engine::GameObject* button = screen->MountPoint(editor::EditorScreen::Mount::Toolbar).FindChild("ExportButton");
  ASSERT_NE(button, nullptr);
  Session().Document().Place(editor::Palette()[0], 3, -4);  // unsaved: exported all the same
  button->GetComponent<engine::Button>()->Press();
  const fs::path exported = fs::path(data.Path()) / "exports/ramp.json";
  EXPECT_TRUE(ReadText(exported) == Session().Document().Write());
  EXPECT_EQ(screen->Message(), "Exported to " + exported.string());
  EXPECT_TRUE(Tarvix::PlayerLevelStore().List().empty()) << "an export saves nothing";

  // What was exported imports as it is.
  engine::log::LogCapture quiet;
  const Tarvix::ImportedLevel imported =
      Tarvix::ImportPlayerLevel(application->Library(), Tarvix::PlayerLevelStore(), exported.string());
  EXPECT_TRUE(imported.Ok()) << ::testing::PrintToString(imported.errors);
}

}  // namespace
