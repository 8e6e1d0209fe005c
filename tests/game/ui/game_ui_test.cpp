// The game's interface as authored in content/ui: copied through the
// injection container, driven through the level flow's interfaces, pressed
// through the pointer, and drawn headless (win_screen.png, lose_screen.png,
// tutorial.png in the test's working folder).

#include "core/audio/audio_components.h"
#include "core/coins/coins_service.h"
#include "core/coins/coins_view.h"
#include "core/decor/decor.h"
#include "core/review/rate_us_service.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/settings_screen/settings_screen.h"
#include "core/ui/registration.h"
#include "engine/anim/registration.h"
#include "engine/anim/skeleton_component.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/platform/device.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/registration.h"
#include "engine/ui/selectable.h"
#include "game/level/level_switcher.h"
#include "core/runtime/game_factory.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "game/player/registration.h"
#include "game/ui/tarvix_ui.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a scene by hand around the interface in ui/game_ui.json and checks what a player would
// see, hear and earn. The fixture registers component types, binds the services, composes the
// context, instantiates the interface and then initialises it, and each of those steps relies on
// the one before. The tests start a screen or a tutorial through the interfaces found on that
// object, advance the loop by a set number of frames, and read back labels, active states, pixels,
// coins and sounds. The switcher's screen signals land in one shared list, so the order of screens
// can be compared as a whole.
class NoSceneLoading final : public Core::ISceneLoading {
 public:
  // Returns no operation, so a button that asked for another scene would leave the test scene in
  // place.
  std::shared_ptr<Core::SceneLoadOperation> LoadSceneAsync(std::string_view) override { return nullptr; }
};

// The device's screen size and the headless renderer both take this size, which lets a position
// from ScreenRect be used directly as a pixel position.
constexpr int kWidth = 960, kHeight = 540;  // half the reference screen

// The base fixture supplies the loop, the scene, the settings, the progress and the audio service;
// this class adds the interface on top of them.
class GameUiTest : public audio_fw_test::AudioFixture {
 protected:
  void SetUp() override {
    engine::platform::Device::SetScreenSize(kWidth, kHeight);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    AddSound(Core::GlobalSoundType::LevelWin, "win");
    AddSound(Core::GlobalSoundType::LevelLose, "lose");
    service->Initialize();
    // Gives the opening balance that the coin checks count from: the counter reads 40 at the
    // start, and a win must leave 40 plus the reward.
    coins.AddCoins(40);

    // The types named in the template have to be in the registry before the library builds objects
    // from it.
    engine::RegisterUiComponents(registry);
    engine::RegisterAnimComponents(registry);
    Core::RegisterAudioComponents(registry);
    Core::RegisterCoinsComponents(registry);
    Core::UI::RegisterScreenComponents(registry);
    Core::RegisterSettingsScreenComponents(registry);
    Core::UI::RegisterDecorComponents(registry);
    Core::RegisterReviewComponents(registry);
    Tarvix::RegisterGameUiComponents(registry);
    // The game canvas carries the input surface, the bullet plaque and the UI ratio service.
    Core::UI::RegisterUiRatioComponents(registry);
    Tarvix::RegisterPlayerComponents(registry);
    library = std::make_unique<engine::TemplateLibrary>(registry, loop);

    engine::GameObject& loaderObject = scene.CreateObject("SceneLoader");
    auto& view = scene.CreateObject("LoadingView", &loaderObject).AddComponent<Core::SceneLoaderView>();
    loaderObject.AddComponent<Core::SceneLoader>().Construct(view, loading);
    switcher = &scene.CreateObject("LevelSwitcher").AddComponent<Tarvix::LevelSwitcher>();
    // Both signals go into the same list with a prefix, so a test can tell whether one screen
    // appeared before another had gone.
    switcher->Signals().ScreenShown.Add([this](std::string name) { signals.push_back("shown " + name); });
    switcher->Signals().ScreenHidden.Add([this](std::string name) { signals.push_back("hidden " + name); });

    context = std::make_unique<engine::Context>(registry, scene);
    // Bindings come before Compose and the interface is instantiated after it, so that its
    // components can be given these instances.
    context->BindFromInstance(coins);
    context->BindFromInstance(settings);  // the settings screen's switches
    context->BindFromInstance(*scene.FindObjectOfType<Core::SceneLoader>());
    context->BindFromInstance<Core::AudioService<Core::GlobalSoundType, Core::GlobalMusicType>>(*service);
    // The bullet plaque on the game canvas makes its icons through the scene's factory.
    auto& factory = scene.CreateObject("Factory").AddComponent<Core::GameFactory>();
    context->BindFromInstance(factory);
    context->Compose();
    ui = &context->Instantiate(library->Load("ui/game_ui.json"));

    interLevel = ui->GetComponent<Tarvix::IInterLevelUI>();
    rule = ui->GetComponent<Tarvix::TarvixProgressionRule>();
    tutorial = ui->GetComponentInChildren<Tarvix::ITutorial>(true);
    ASSERT_NE(interLevel, nullptr);
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(tutorial, nullptr);
    // What the level switcher does when it is initialised.
    tutorial->ConstructLocal(rule);
    tutorial->Initialize();
    // The screens and the tutorial get the same rule object that the tests read, so
    // rule->CoinsForWin is the amount the win screen works with. It is handed over before
    // Initialize.
    interLevel->ProvideHelpers(rule);
    interLevel->Initialize();
    loop.System<engine::RenderSystem>().SetBackend(engine::CreateHeadlessRenderer(kWidth, kHeight));
    loop.RunFrames(1);
  }
  void TearDown() override {
    // The context refers to the scene, so it goes first. The scene's objects are then unloaded and
    // the pending destroys flushed while the library they came from still exists.
    context.reset();
    loop.UnloadScene(scene);
    loop.FlushDestroys();
    library.reset();
  }

  engine::GameObject& Find(const std::string& path) const {
    engine::GameObject* o = ui->FindChild(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  std::string Label(const std::string& path) const { return Find(path).GetComponent<engine::Text>()->text; }
  // Find also returns inactive objects, so false means that the object exists but it or a parent
  // is switched off; a wrong path fails the expectation in Find instead.
  bool Shown(const std::string& path) const { return Find(path).ActiveInHierarchy(); }
  // Presses the centre of the object's rectangle through the event system rather than calling the
  // button, so something lying on top that takes input would get the press instead. The frame
  // afterwards lets the interface react.
  void Tap(const std::string& path) {
    const engine::Vec2 at = Find(path).GetComponent<engine::RectTransform>()->ScreenRect().Center();
    auto& events = loop.System<engine::EventSystem>();
    events.PointerDown(at);
    events.PointerUp(at);
    loop.RunFrames(1);
  }
  void Screenshot(const std::string& name) {
    const std::string path = (std::filesystem::current_path() / name).string();
    ASSERT_TRUE(loop.System<engine::RenderSystem>().Backend()->SaveScreenshot(path)) << path;
  }
  // The colour at a point of the screen, origin lower left, as 0xAABBGGRR.
  std::uint32_t Pixel(engine::Vec2 at) const {
    const std::vector<std::uint32_t> pixels = loop.FindSystem<engine::RenderSystem>()->Backend()->ReadPixels();
    // Rows are stored from the top while screen positions count from the bottom, hence the flip.
    // The point (100, 0) becomes row 539 and index 539 * 960 + 100 = 517540. The point must lie
    // inside the screen.
    const int x = static_cast<int>(at.x), y = kHeight - 1 - static_cast<int>(at.y);
    return pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
  }

  Core::CoinsService coins{progress};
  NoSceneLoading loading;
  engine::Registry registry;
  // Declared after the registry it refers to, so it is destroyed before it.
  std::unique_ptr<engine::TemplateLibrary> library;
  std::unique_ptr<engine::Context> context;
  // This pointer and the ones below belong to objects in the scene and are valid until TearDown
  // unloads it.
  Tarvix::LevelSwitcher* switcher = nullptr;
  engine::GameObject* ui = nullptr;
  Tarvix::IInterLevelUI* interLevel = nullptr;
  Tarvix::TarvixProgressionRule* rule = nullptr;
  Tarvix::ITutorial* tutorial = nullptr;
  std::vector<std::string> signals;
};

TEST_F(GameUiTest, TheWinScreenOpensOverTheGameWithItsRewardAndItsContinueButtonStartsTheNextLevel) {
  EXPECT_TRUE(Shown("GameCanvas"));
  EXPECT_EQ(Label("GameCanvas/SafeArea/Coins/Amount"), "40");
  EXPECT_FALSE(Shown("WinScreen"));
  EXPECT_FALSE(Shown("Tutorial"));

  int next = 0;
  // The level index is zero-based: 0 gives the title LEVEL 1.
  interLevel->PlayerInterLevelSequence(true, 0, engine::Action([&] { ++next; }), nullptr);
  // Read once the sequence has begun and held just to the range 20 to 40; the later checks use the
  // value read here, not a fixed amount.
  const int reward = rule->CoinsForWin;
  EXPECT_GE(reward, 20);
  EXPECT_LE(reward, 40);
  // The coins are paid as the screen opens, without waiting for the continue button.
  EXPECT_EQ(coins.CoinsCount(), 40 + reward);
  EXPECT_FALSE(Shown("GameCanvas"));
  EXPECT_EQ(Label("WinScreen/Panel/Face/Ribbon/Title"), "LEVEL 1");
  EXPECT_EQ(Label("WinScreen/Panel/Face/Reward/Amount"), "+" + std::to_string(reward));
  EXPECT_FALSE(Shown("WinScreen/Panel/Face/RewardedButton")) << "no offers ship: no offer button";
  EXPECT_EQ(signals, std::vector<std::string>{"shown WinScreen"});
  loop.RunFrames(30);  // the opening look has played
  EXPECT_EQ(Played(), std::vector<std::string>{"win_0"});
  Screenshot("win_screen.png");
  // The ribbon is red, the continue button green.
  const engine::Vec2 ribbon = Find("WinScreen/Panel/Face/Ribbon").GetComponent<engine::RectTransform>()->ScreenRect().Center();
  // The mask drops alpha, and the rest reads blue, green, red: 0x3f52e0 is red 224, green 82, blue
  // 63. The sample sits 150 pixels left of the ribbon's centre, where its title is not expected.
  EXPECT_EQ(Pixel({ribbon.x - 150, ribbon.y}) & 0xffffffu, 0x3f52e0u);

  Tap("WinScreen/Panel/Face/ContinueButton");
  // One frame after the press the closing animation is still running, so the screen must still be
  // active.
  EXPECT_TRUE(Shown("WinScreen")) << "closing";
  loop.RunFrames(30);
  EXPECT_FALSE(Shown("WinScreen"));
  // On the way into the next level the level map shows; a tap skips it.
  EXPECT_TRUE(Shown("LevelMapScreen"));
  // The continuation is held back until the map is gone, so the next level does not start behind
  // it.
  EXPECT_EQ(next, 0);
  Tap("LevelMapScreen/LevelMapSkip");
  EXPECT_FALSE(Shown("LevelMapScreen"));
  EXPECT_EQ(next, 1);
  EXPECT_TRUE(Shown("GameCanvas"));
  // Back on screen, the counter counts up to the new balance.
  EXPECT_LT(std::stoi(Label("GameCanvas/SafeArea/Coins/Amount")), 40 + reward);
  loop.RunFrames(48);
  EXPECT_EQ(Label("GameCanvas/SafeArea/Coins/Amount"), std::to_string(40 + reward));
  // The map is announced before the win screen is reported hidden, so the game's interface does
  // not come back between the two.
  EXPECT_EQ(signals, (std::vector<std::string>{"shown WinScreen", "shown LevelMapScreen", "hidden WinScreen",
                                               "hidden LevelMapScreen"}));
}

TEST_F(GameUiTest, WithRewardedOffersTheWinScreenShowsItsOfferButtonAndACompletedOfferPaysAgain) {
  struct StandIn final : Core::UI::IRewardedOffers {
    int shown = 0;
    void ShowOffer(std::function<void()> completed) override {
      ++shown;
      // Completes within the call, so the second payment can be checked right after the tap.
      completed();  // the player watched it through
    }
  } offers;
  // The offers are set on the concrete class. Casting a reference throws if the interface is some
  // other type, which fails the test at this line. The local name hides the fixture's pointer, but
  // Find and Tap still use the fixture's.
  auto& ui = dynamic_cast<Tarvix::TarvixInterLevelUI&>(*interLevel);
  ui.SetRewardedOffers(&offers);
  interLevel->PlayerInterLevelSequence(true, 0, nullptr, nullptr);
  const int reward = rule->CoinsForWin;
  loop.RunFrames(30);
  ASSERT_TRUE(Shown("WinScreen/Panel/Face/RewardedButton"));
  EXPECT_EQ(Label("WinScreen/Panel/Face/RewardedButton/Label"), "X2");
  Tap("WinScreen/Panel/Face/RewardedButton");
  EXPECT_EQ(offers.shown, 1);
  // The offer pays the same reward once more: with a reward of 25 the balance goes from 40 to 65
  // and then to 90.
  EXPECT_EQ(coins.CoinsCount(), 40 + 2 * reward);
  EXPECT_TRUE(Shown("WinScreen")) << "the screen stays open";
  ui.SetRewardedOffers(nullptr);
  EXPECT_FALSE(Shown("WinScreen/Panel/Face/RewardedButton"));
}

TEST_F(GameUiTest, TheLoseScreenShowsPlusZeroAndItsRestartButtonReplaysTheLevel) {
  int restarts = 0, skips = 0;
  // Separate counters for the two callbacks show that the restart button runs the first and leaves
  // the second alone.
  interLevel->PlayerInterLevelSequence(false, 1, engine::Action([&] { ++restarts; }), engine::Action([&] { ++skips; }));
  EXPECT_EQ(Label("LoseScreen/Panel/Face/Ribbon/Title"), "LEVEL 2");
  EXPECT_EQ(Label("LoseScreen/Panel/Face/Reward/Amount"), "+0");
  EXPECT_EQ(coins.CoinsCount(), 40);
  loop.RunFrames(30);
  EXPECT_EQ(Played(), std::vector<std::string>{"lose_0"});
  Screenshot("lose_screen.png");

  Tap("LoseScreen/Panel/Face/RestartButton");
  loop.RunFrames(30);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(skips, 0);
  EXPECT_TRUE(Shown("GameCanvas"));
  // A restart goes straight back to the level: no map appears in the list, unlike after a win.
  EXPECT_EQ(signals, (std::vector<std::string>{"shown LoseScreen", "hidden LoseScreen"}));

  // Shown again for the next loss, it opens whole (not stuck at the end of its close).
  interLevel->PlayerInterLevelSequence(false, 1, nullptr, nullptr);
  loop.RunFrames(30);
  // The panel's scale must be back at 1 after the second opening.
  EXPECT_NEAR(Find("LoseScreen/Panel").GetTransform().LocalScale().x, 1.0f, 1e-3f);
}

TEST_F(GameUiTest, TheFirstAimTakesTheTutorialsHandAwayAndTheShotFadesTheRestOutAndItDimsNothing) {
  tutorial->TryPlayTutorial(4);
  loop.RunFrames(2);
  // Nothing of the overlay lies over the game's interface but its caption and close button.
  EXPECT_EQ(ui->FindChild("Tutorial/Dim"), nullptr);
  // Sampled with the overlay up and compared with the same point once it has gone, so any tint
  // over the gear would show as a difference.
  const std::uint32_t gear = Pixel(Find("SettingsCanvas/SafeArea/PauseButton").GetComponent<engine::RectTransform>()->ScreenRect().Center());
  auto alpha = [this] { return Find("Tutorial").GetComponent<engine::CanvasGroup>()->alpha; };

  // A press that aims takes the hand away (it would hide the target); the caption stays.
  switcher->Signals().AimStarted();
  EXPECT_FALSE(Shown("Tutorial/Level4/Hand"));
  EXPECT_TRUE(Shown("Tutorial/Level4/Caption"));
  EXPECT_EQ(alpha(), 1.0f);
  switcher->Signals().Shot(1);
  EXPECT_FALSE(Shown("Tutorial/Level4/Hand")) << "the hand must not hide the bullet";
  EXPECT_TRUE(Shown("Tutorial/Level4/Caption"));
  // Eight frames land inside the fade, so alpha must be strictly between 0 and 1; eight more take
  // it past the end.
  loop.RunFrames(8);
  EXPECT_TRUE(Shown("Tutorial"));
  EXPECT_GT(alpha(), 0.0f);
  EXPECT_LT(alpha(), 1.0f);
  loop.RunFrames(8);  // a quarter of a second after the shot
  EXPECT_FALSE(Shown("Tutorial"));
  EXPECT_EQ(Pixel(Find("SettingsCanvas/SafeArea/PauseButton").GetComponent<engine::RectTransform>()->ScreenRect().Center()), gear)
      << "the gear looked the same under the overlay";

  // Played again (a restart), it shows whole; a shot with no tutorial shown changes nothing.
  tutorial->TryPlayTutorial(4);
  EXPECT_TRUE(Shown("Tutorial/Level4/Hand"));
  EXPECT_EQ(alpha(), 1.0f);
  Tap("Tutorial/SafeArea/CloseButton");
  // The overlay was closed by hand, so this shot must not bring it back or start a fade.
  switcher->Signals().Shot(0);
  EXPECT_FALSE(Shown("Tutorial"));
}

TEST_F(GameUiTest, EachOfTheFirstSixLevelsHasItsOwnMovingTutorialThatItsCloseButtonHides) {
  // The overlay shows the way without taking the game's presses.
  int replays = 0;
  // Counts presses that reach the button beneath the overlay while the tutorial is showing.
  Find("GameCanvas/SafeArea/ReplayButton").GetComponent<engine::Button>()->onClick.Add([&] { ++replays; });
  tutorial->TryPlayTutorial(1);
  Tap("GameCanvas/SafeArea/ReplayButton");
  EXPECT_EQ(replays, 1);
  Tap("Tutorial/SafeArea/CloseButton");

  for (int level = 1; level <= 6; ++level) {
    tutorial->TryPlayTutorial(level);
    ASSERT_TRUE(Shown("Tutorial")) << level;
    // Exactly one level's group may be active, so the previous level's must be switched off when
    // the next one plays.
    for (int other = 1; other <= 6; ++other) EXPECT_EQ(Shown("Tutorial/Level" + std::to_string(other)), other == level);
    auto& hand = *Find("Tutorial/Level" + std::to_string(level) + "/Hand").GetComponent<engine::SkeletonGraphic>();
    loop.RunFrames(20);
    const engine::Vec2 pressed = hand.GetSkeleton().FindBone("hand")->WorldPosition();
    loop.RunFrames(40);  // half way through the drag
    const engine::Vec2 dragged = hand.GetSkeleton().FindBone("hand")->WorldPosition();
    // Adds the horizontal and vertical travel of the hand's bone between frames 20 and 60: 30
    // across and 30 down makes 60 and passes. A hand that stayed still would give 0.
    EXPECT_GT(std::abs(dragged.x - pressed.x) + std::abs(dragged.y - pressed.y), 50.0f) << level;
    if (level == 1) Screenshot("tutorial.png");
    Tap("Tutorial/SafeArea/CloseButton");
    EXPECT_FALSE(Shown("Tutorial")) << level;
  }
  // Past the sixth level there is nothing to play, and the call must leave the overlay hidden.
  tutorial->TryPlayTutorial(7);
  EXPECT_FALSE(Shown("Tutorial"));
}

}  // namespace
