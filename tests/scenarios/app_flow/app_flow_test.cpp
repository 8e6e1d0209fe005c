// The app as a player meets it, headless: the splash plays and opens the
// hub behind the loading view, a click on the Tarvix button opens the game
// scene on its first level, and a sibling game's button says on screen that
// it is coming soon and leaves the player on the hub. The content is the shipped one.

#include "app/application.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/scenes/toast.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct AppFlow : ::testing::Test {
  fs::path temp = fs::temp_directory_path() / "tarvix_app_flow";
  fs::path previousRoot = engine::DefaultContentRoot();
  engine::Loop loop;
  std::unique_ptr<app::Application> application;

  void SetUp() override {
    fs::remove_all(temp);
    engine::SetDefaultContentRoot(TARVIX_CONTENT_DIR);
    engine::platform::SetDataFolder((temp / "data").string());
    engine::platform::Device::SetScreenSize(1920, 1080);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    application = std::make_unique<app::Application>(loop);
    application->Compose();
  }
  void TearDown() override {
    application.reset();
    engine::SetDefaultContentRoot(previousRoot);
    engine::platform::SetDataFolder({});
    fs::remove_all(temp);
  }

  std::string Current() const {
    return application->CurrentScene() != nullptr ? application->CurrentScene()->Name() : std::string();
  }
  // Runs frames until `scene` is current; the frames it took, or -1.
  int RunUntil(const std::string& scene, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      loop.RunFrames(1);
      if (Current() == scene) return frame;
    }
    return -1;
  }
  bool ViewShown() { return application->ProjectContext().Resolve<Core::SceneLoaderView>().IsShown(); }
  void Click(const char* path) {
    engine::GameObject* button = application->CurrentScene()->Find(path);
    ASSERT_NE(button, nullptr) << path;
    const engine::Vec2 at = button->GetComponent<engine::RectTransform>()->ScreenRect().Center();
    auto& events = loop.System<engine::EventSystem>();
    events.PointerDown(at);
    events.PointerUp(at);
  }
};

TEST_F(AppFlow, SplashThenHubThenTheTarvixButtonOpensTheGame) {
  ASSERT_TRUE(application->StartScene(std::string(app::Application::kFirstScene)));
  EXPECT_TRUE(ViewShown());
  loop.RunFrames(1);
  EXPECT_EQ(Current(), "Splash");
  EXPECT_FALSE(ViewShown());

  // The splash animation runs 2.2 s (132 frames at 60 per second), then the hub opens.
  const int toHub = RunUntil("Reception", 400);
  ASSERT_GT(toHub, 120) << "the hub opened before the splash had played";
  EXPECT_FALSE(ViewShown());

  // The sibling games are not part of this app: their cards say they are
  // coming soon, and a tap says so on screen for two seconds.
  engine::log::LogCapture log;
  engine::GameObject* notices = application->CurrentScene()->Find("Canvas/Notices");
  ASSERT_NE(notices, nullptr);
  const auto& toast = *notices->FindChild("ComingSoonToast")->GetComponent<Core::Toast>();  // hidden until a tap
  for (const char* game : {"Wobrix", "Sivrane", "Lentaro", "Hoskel"}) {
    const std::string card = std::string("Canvas/Games/") + game + "Button";
    ASSERT_NE(application->CurrentScene()->Find(card + "/ComingSoon"), nullptr) << card;
    Click(card.c_str());
    loop.RunFrames(3);
    EXPECT_TRUE(toast.IsShown()) << game;
    EXPECT_EQ(toast.Text(), std::string(game) + " is coming soon");
  }
  loop.RunFrames(120);
  EXPECT_FALSE(toast.IsShown());
  EXPECT_EQ(Current(), "Reception");
  EXPECT_FALSE(log.Contains(engine::log::Level::Warning, "Scene not found"));

  Click("Canvas/Games/TarvixButton");
  loop.RunFrames(1);  // the click is routed in this frame; the load is asked for and shown
  EXPECT_TRUE(ViewShown());
  EXPECT_EQ(RunUntil("Tarvix", 10), 1);
  EXPECT_FALSE(ViewShown());
  EXPECT_EQ(loop.FindScene("Reception"), nullptr);
  EXPECT_EQ(loop.ActiveScene(), application->CurrentScene());
  // A fresh save: the game opens on its first level, with the player's character placed.
  auto* switcher = application->CurrentScene()->FindObjectOfType<Tarvix::LevelSwitcher>();
  ASSERT_NE(switcher, nullptr);
  ASSERT_NE(switcher->CurrentLevel(), nullptr);
  EXPECT_EQ(switcher->CurrentLevel()->GetGameObject().Name(), "Level01");
  EXPECT_NE(switcher->GetCharacter(), nullptr);
}

}  // namespace
