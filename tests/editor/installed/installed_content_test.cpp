// A level of the installed game's content, edited, is saved among the
// player's levels: the installed content is never written. The installed
// folder is laid out beside this test program (../share/tarvix/content), so
// this program holds this one test: a run of any other would see it.

#include "app/application.h"
#include "app/editor_mode.h"
#include "editor/editor_session.h"
#include "editor/level_document.h"
#include "editor/level_share.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "game/sharing/player_levels.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) { return tarvix_test::ReadText(path.string()); }

TEST(InstalledContent, AShippedLevelEditedThereIsSavedAmongThePlayersLevels) {
  const fs::path installed = engine::InstalledContentRoot();
  ASSERT_FALSE(installed.empty());
  fs::remove_all(installed);
  fs::create_directories(installed);
  for (const char* folder : {"scenes", "levels"}) {
    fs::copy(fs::path(TARVIX_CONTENT_DIR) / folder, installed / folder, fs::copy_options::recursive);
  }
  EXPECT_TRUE(editor::IsInstalledContent(installed));
  EXPECT_FALSE(editor::IsInstalledContent(TARVIX_CONTENT_DIR)) << "the checkout's content is the designer's";

  const fs::path previous = engine::DefaultContentRoot();
  engine::SetDefaultContentRoot(installed);
  tarvix_test::TempDataFolder data;
  const std::string shipped = ReadText(installed / "levels/level01.json");
  {
    engine::Loop loop;
    app::Application application(loop);
    std::string error;
    ASSERT_TRUE(app::OpenEditor(application, 1, "", error)) << error;
    auto& session = *loop.FindSystem<editor::EditorSession>();
    ASSERT_FALSE(session.Document().Place(editor::Palette()[0], 2, -4).empty());
    ASSERT_TRUE(session.Save(error)) << error;
    const Tarvix::PlayerLevelStore store;
    EXPECT_EQ(session.SaveLabel(), store.PathOf("level01"));
    EXPECT_TRUE(ReadText(store.PathOf("level01")) == session.Document().Write());
  }
  EXPECT_TRUE(ReadText(installed / "levels/level01.json") == shipped) << "the installed level is as it was";
  engine::SetDefaultContentRoot(previous);
  fs::remove_all(installed.parent_path().parent_path());  // share/
}

}  // namespace
