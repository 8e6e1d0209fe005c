// The editor driven as a designer drives it, through the headless driver's
// input script (taps on the palette's buttons, clicks and a drag in the
// level, Ctrl+S, Ctrl+Z, Ctrl+Y): on a copy of the content whose level 1 is
// a new, empty level, it builds a level with one enemy on a plank and one on
// the ground and saves it; the level checker, run as a designer runs it,
// proves the saved level winnable; undoing every step and saving gives the
// empty level's bytes again, and redoing them the built level's.
//
// The clicks are screen pixels of the default 1280x720 screen, where the
// editor fits the new level's walls between its panels at 31.7 pixels a
// metre with the world point (2.208, 0.149) at the screen's centre.

#include "app/application.h"
#include "app/driver.h"
#include "app/editor_mode.h"
#include "editor/level_document.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using editor::Json;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path UniqueTempFolder(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

// Frame by frame: what the designer does.
constexpr const char* kScript = R"(# the plank, dropped from the palette onto the grid at (5, -0.5)
2 tap PalettePlank
3 click 729 381
# a red enemy let go above the plank: it stands on the plank's top (5, -0.3)
4 tap PaletteRedEnemy
5 click 729 362
# another let go above the ground at (2, -4): it stands on the ground (-4.5)
6 tap PaletteRedEnemy
7 click 633 492
# dragged along the ground to x = 3
8 down 633 482
9 drag 650 482
10 drag 665 482
11 up 665 482
12 key Left Ctrl
12 key S
# every step undone, saved
14 key Left Ctrl
14 key Z
15 key Left Ctrl
15 key Z
16 key Left Ctrl
16 key Z
17 key Left Ctrl
17 key Z
18 key Right Ctrl
18 key S
# every step redone, saved
19 key Left Ctrl
19 key Y
20 key Left Ctrl
20 key Y
21 key Left Ctrl
21 key Y
22 key Left Ctrl
22 key Y
23 key Left Ctrl
23 key S
)";

Json Node(const Json& level, const std::string& holder, std::size_t index) {
  for (const Json& h : level["children"]) {
    if (h["name"] == holder) return h["children"].at(index);
  }
  return {};
}

TEST(EditorScript, BuildsAWinnableLevelAndUndoAndRedoGiveTheSameFiles) {
  const fs::path temp = UniqueTempFolder("tarvix_editor_script");
  const fs::path content = temp / "content";
  const fs::path levelFile = content / "levels/level01.json";
  const fs::path previousRoot = engine::DefaultContentRoot();
  fs::copy(TARVIX_CONTENT_DIR, content, fs::copy_options::recursive);
  const std::string empty = editor::LevelDocument::NewLevel("Scripted").Write();
  std::ofstream(levelFile, std::ios::binary | std::ios::trunc) << empty;
  std::ofstream(temp / "build.input") << kScript;
  engine::SetDefaultContentRoot(content);
  engine::platform::SetDataFolder((temp / "data").string());
  ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());

  std::string built, undone, redone;
  {
    engine::Loop loop;
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>());
    app::Application application(loop);
    app::DriverOptions options;
    options.inputFile = (temp / "build.input").string();
    std::ostringstream events;
    app::Driver driver(application, options, events);
    std::string error;
    ASSERT_TRUE(driver.Prepare(error)) << error;
    ASSERT_TRUE(app::OpenEditor(application, 1, "", error)) << error;
    ASSERT_TRUE(driver.StartScene("Editor"));
    loop.RunFrames(14);
    built = Read(levelFile);
    loop.RunFrames(5);
    undone = Read(levelFile);
    loop.RunFrames(6);
    redone = Read(levelFile);
  }
  engine::platform::Input::Reset();

  Json level;
  std::string error;
  ASSERT_TRUE(editor::ReadLevelForm(built, level, error)) << error;
  const Json plank = Node(level, "Obstacles", 0);
  EXPECT_EQ(plank.value("template", ""), "prefabs/obstacle_plank.json");
  EXPECT_EQ(plank["transform"]["position"], Json::array({5, -0.5}));
  EXPECT_EQ(Node(level, "Enemies", 0)["transform"]["position"], Json::array({5, -0.3})) << "on the plank's top";
  EXPECT_EQ(Node(level, "Enemies", 1)["transform"]["position"], Json::array({3, -4.5})) << "on the ground";
  EXPECT_EQ(undone, empty) << "every step undone is the empty level, byte for byte";
  EXPECT_EQ(redone, built) << "every step redone is the built level, byte for byte";

  // The level checker on the saved level, as a designer runs it.
  std::fstream(levelFile, std::ios::binary | std::ios::out | std::ios::trunc) << built;
  const std::string command = std::string(TARVIX_LEVELS_EXE) + " check --content-dir '" + content.string() +
                              "' --level 1 --no-write --jobs 1 > '" + (temp / "check.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << Read(temp / "check.txt");
  EXPECT_NE(Read(temp / "check.txt").find("every level is winnable"), std::string::npos) << Read(temp / "check.txt");

  engine::SetDefaultContentRoot(previousRoot);
  engine::platform::SetDataFolder({});
  fs::remove_all(temp);
}

}  // namespace
