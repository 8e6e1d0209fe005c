// The end-of-level sequence: rewards credited as the screen opens, titles,
// sounds, the game's canvas hidden for the sequence, continuations after the
// closing animation, the rewarded-offer hooks and the exit to the hub.

#include "core/coins/coins_service.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/ui/inter_level_ui.h"
#include "tests/core/audio/audio_fixture.h"
#include "tests/core/ui/screens_fixture.h"

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Adds nothing to the base rule, so the rewards in these tests follow from the base and the bounds
// the fixture sets.
class FixedRule final : public Core::UI::ProgressionRule {};

// Scene loading that records what it was asked for and finds nothing.
class RecordingSceneLoading final : public Core::ISceneLoading {
 public:
  std::vector<std::string> asked;
  std::shared_ptr<Core::SceneLoadOperation> LoadSceneAsync(std::string_view name) override {
    // Copied into a string, because the view doesn't own its text and may not outlive the call.
    asked.emplace_back(name);
    return nullptr;
  }
};

constexpr double kClose = 0.25;                                   // seconds of each screen's closing state
// With 60 frames a second, 0.25 * 60 + 0.5 is 15.5, which the cast cuts to 15. The added half
// makes the cast round to the nearest frame instead of always down.
constexpr int kFramesToHide = static_cast<int>(kClose * 60 + 0.5);  // the trigger's frame, then the state less a frame

class InterLevelTest : public audio_fw_test::AudioFixture {
 protected:
  InterLevelTest() {
    engine::platform::Device::SetScreenSize(1920, 1080);
    AddSound(Core::GlobalSoundType::LevelWin, "win");
    AddSound(Core::GlobalSoundType::LevelLose, "lose");
    service->Initialize();
    coins.Initialize();

    // The loader must exist before the sequence object is constructed further down, where it is
    // looked up in the scene by type.
    engine::GameObject& loaderObject = scene.CreateObject("SceneLoader");
    auto& view = scene.CreateObject("LoadingView", &loaderObject).AddComponent<Core::SceneLoaderView>();
    loaderObject.AddComponent<Core::SceneLoader>().Construct(view, loading);

    canvasRoot = &scene.CreateObject("UI");
    engine::EnsureRectTransform(*canvasRoot);
    mainCanvas = &scene.CreateObject("GameCanvas", canvasRoot).AddComponent<engine::Canvas>();
    engine::EnsureRectTransform(mainCanvas->GetGameObject());

    win = &MakeEndScreen<Core::UI::WinScreen>("WinScreen");
    winCoins = &Label(*win, "Coins");
    winOffer = &Label(*win, "Offer");
    win->SetTexts(winCoins, winOffer);
    lose = &MakeEndScreen<Core::UI::LoseScreen>("LoseScreen");
    loseCoins = &Label(*lose, "Coins");
    lose->SetTexts(loseCoins);

    auto& facade = scene.CreateObject("Audio").AddComponent<Core::InterLevelAudioFacade>();
    facade.Construct(*service);
    rule = &scene.CreateObject("Rule").AddComponent<FixedRule>();
    // The upper bound isn't included: with 25 and 26 the reward can only be 25, which gives the
    // tests exact amounts to expect.
    rule->SetWinBounds(25, 26);
    ui = &scene.CreateObject("InterLevelUI").AddComponent<Core::UI::InterLevelUI>();
    ui->SetParts(win, lose, &facade, mainCanvas);
    ui->Construct(coins, *scene.FindObjectOfType<Core::SceneLoader>());
    ui->ProvideHelpers(rule, std::make_shared<Core::UI::PlainLevelTextFormatter>());
    // Comes after the parts, the services and the helpers have all been handed over.
    ui->Initialize();
    coins.OnCoinsCountUpdated.Add([this](std::int32_t balance) { announced.push_back(balance); });
  }

  // The object is made inactive before its components are added, so the screen has its animator,
  // group and header before it is first shown. The controller is built with kClose, which is why
  // kFramesToHide fits both end screens.
  template <class T>
  T& MakeEndScreen(const std::string& name) {
    engine::GameObject& o = scene.CreateObject(name, canvasRoot);
    o.SetActive(false);
    engine::EnsureRectTransform(o);
    scene.CreateObject("Panel", &o);
    auto& group = o.AddComponent<engine::CanvasGroup>();
    auto& animator = o.AddComponent<engine::Animator>();
    animator.SetController(engine::ParseAnimatorController(screens_test::ScreenController(kClose), name));
    T& screen = o.AddComponent<T>();
    screen.SetParts(&animator, &group);
    screen.SetHeader(&Label(screen, "Title"));
    return screen;
  }
  // The new object becomes a child of the screen under the given name, and Header() finds the
  // title by that name.
  engine::Text& Label(Core::UI::Screen& screen, const std::string& name) {
    engine::GameObject& o = scene.CreateObject(name, &screen.GetGameObject());
    engine::EnsureRectTransform(o);
    return o.AddComponent<engine::Text>();
  }
  std::string Header(Core::UI::Screen& screen) const {
    return screen.GetGameObject().FindChild("Title")->GetComponent<engine::Text>()->text;
  }
  bool CanvasShown() const { return mainCanvas->GetGameObject().ActiveSelf(); }
  std::int32_t StoredCoins() const {
    Core::SaveLoadService reloaded;  // reads the files again
    return reloaded.GameData->CoinsCount;
  }

  // Built on the base fixture's progress service, which exists before this member is initialized.
  Core::CoinsService coins{progress};
  RecordingSceneLoading loading;
  engine::GameObject* canvasRoot = nullptr;
  engine::Canvas* mainCanvas = nullptr;
  Core::UI::WinScreen* win = nullptr;
  Core::UI::LoseScreen* lose = nullptr;
  engine::Text* winCoins = nullptr;
  engine::Text* winOffer = nullptr;
  engine::Text* loseCoins = nullptr;
  FixedRule* rule = nullptr;
  Core::UI::InterLevelUI* ui = nullptr;
  std::vector<std::int32_t> announced;
};

TEST_F(InterLevelTest, AWinCreditsAtOnceShowsTitleRewardAndSoundThenContinuesAndBringsTheCanvasBack) {
  std::vector<std::string> order;
  // The callback notes the canvas state at the moment it runs, because afterwards the canvas is
  // back and the order could no longer be seen.
  ui->PlayerInterLevelSequence(true, 0, engine::Action([&] { order.push_back(CanvasShown() ? "next, canvas" : "next, no canvas"); }),
                               engine::Action([&] { order.push_back("skip"); }));
  EXPECT_TRUE(win->IsShown());
  EXPECT_FALSE(lose->IsShown());
  EXPECT_FALSE(CanvasShown());
  // The sequence is given the level's index, counted from 0, while the title counts from 1.
  EXPECT_EQ(Header(*win), "LEVEL 1");
  EXPECT_EQ(winCoins->text, "+25");
  EXPECT_EQ(winOffer->text, "X2");
  // Credited before the screen is closed, announced and on disk.
  EXPECT_EQ(coins.CoinsCount(), 25);
  EXPECT_EQ(announced, std::vector<std::int32_t>{25});
  EXPECT_EQ(StoredCoins(), 25);
  loop.RunFrames(2);
  EXPECT_EQ(Played(), std::vector<std::string>{"win_0"});

  win->OnNextButtonPressed();
  // Runs 14 of the 15 frames. The single frame after the check is the one that must hide the
  // screen and run the callback.
  loop.RunFrames(kFramesToHide - 1);
  EXPECT_TRUE(order.empty()) << "nothing runs while the closing animation plays";
  loop.RunFrames(1);
  EXPECT_EQ(order, std::vector<std::string>{"next, no canvas"});
  EXPECT_FALSE(win->IsShown());
  // The callback saw no canvas, so the canvas returns after it, though within the same frame.
  EXPECT_TRUE(CanvasShown());
  EXPECT_EQ(ui->GetCurrentViewLevelNumber(), 0);
}

TEST_F(InterLevelTest, ALossCreditsNothingAnnouncesNothingShowsPlusZeroAndRestarts) {
  coins.AddCoins(7);
  // Adding the 7 coins announced a balance already; without this, the check for silence below
  // would fail.
  announced.clear();
  int restarts = 0, skips = 0;
  ui->PlayerInterLevelSequence(false, 4, engine::Action([&] { ++restarts; }), engine::Action([&] { ++skips; }));
  EXPECT_TRUE(lose->IsShown());
  EXPECT_FALSE(CanvasShown());
  EXPECT_EQ(Header(*lose), "LEVEL 5");
  EXPECT_EQ(loseCoins->text, "+0");
  EXPECT_EQ(coins.CoinsCount(), 7);
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(StoredCoins(), 7);
  loop.RunFrames(1);
  EXPECT_EQ(Played(), std::vector<std::string>{"lose_0"});

  lose->OnRestartButtonPressed();
  loop.RunFrames(kFramesToHide);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(skips, 0);
  EXPECT_TRUE(CanvasShown());
}

TEST_F(InterLevelTest, TheWinOfferPaysAgainEachTimeAndLeavesTheScreenOpen) {
  ui->PlayerInterLevelSequence(true, 2, nullptr, nullptr);
  win->CompleteRewarded();
  win->CompleteRewarded();
  // 25 credited when the screen opened, plus 25 for each of the two completed offers.
  EXPECT_EQ(coins.CoinsCount(), 75);
  // Four times the 15 frames that closing takes, so a closing started by the offer would be over
  // by now.
  loop.RunFrames(60);
  EXPECT_TRUE(win->IsShown());
}

TEST_F(InterLevelTest, TheLoseOfferClosesTheScreenAndSkipsInsteadOfRestartingAfterTheCanvasIsBack) {
  std::vector<std::string> order;
  // Both continuations are recorded, so the list shows that the restart didn't run as well. Unlike
  // the win's "next", the skip must find the canvas already shown.
  ui->PlayerInterLevelSequence(false, 1, engine::Action([&] { order.push_back("restart"); }),
                               engine::Action([&] { order.push_back(CanvasShown() ? "skip, canvas" : "skip, no canvas"); }));
  loop.RunFrames(3);
  lose->CompleteRewarded();
  EXPECT_TRUE(lose->IsShown()) << "it closes with its animation";
  loop.RunFrames(kFramesToHide);
  EXPECT_FALSE(lose->IsShown());
  EXPECT_EQ(order, std::vector<std::string>{"skip, canvas"});

  // The next lose sequence restarts again when closed by its button.
  order.clear();
  // Checks that the skip chosen in the previous sequence isn't carried over to this one.
  ui->PlayerInterLevelSequence(false, 1, engine::Action([&] { order.push_back("restart"); }), nullptr);
  lose->OnRestartButtonPressed();
  loop.RunFrames(kFramesToHide);
  EXPECT_EQ(order, std::vector<std::string>{"restart"});
}

TEST_F(InterLevelTest, ScreensOfASequenceFollowEachOtherAndTheCanvasComesBackAfterTheLast) {
  screens_test::PlainScreen& first = screens_test::MakeScreenIn<screens_test::PlainScreen>(scene, "First");
  screens_test::PlainScreen& second = screens_test::MakeScreenIn<screens_test::PlainScreen>(scene, "Second");
  int finals = 0;
  ui->PlayScreenSequence(engine::Action([&] { ++finals; }), {&first, &second});
  EXPECT_TRUE(first.IsShown());
  EXPECT_FALSE(second.IsShown());
  EXPECT_FALSE(CanvasShown());
  // These screens close without any frame being run, so the second one is already shown when the
  // call returns.
  first.Deactivate();
  EXPECT_TRUE(second.IsShown());
  EXPECT_FALSE(CanvasShown());
  EXPECT_EQ(finals, 0);
  second.Deactivate();
  EXPECT_EQ(finals, 1);
  EXPECT_TRUE(CanvasShown());

  // With two screens the valid steps are 0 and 1, so 2 is just past the end. An empty sequence
  // fails the same way, having not even a first step.
  EXPECT_THROW(ui->PlaySequenceStep(2, nullptr, {&first, &second}), std::out_of_range);
  EXPECT_THROW(ui->PlayScreenSequence(nullptr, {}), std::out_of_range);
}

TEST_F(InterLevelTest, WithoutAGameCanvasTheSequenceStillRuns) {
  // Takes away the audio facade as well as the canvas, so neither is required.
  ui->SetParts(win, lose, nullptr, nullptr);
  // A second Initialize() on the same object. The single callback and the 25 coins below show that
  // the win is still handled once, not twice.
  ui->Initialize();
  int next = 0;
  ui->PlayerInterLevelSequence(true, 0, engine::Action([&] { ++next; }), nullptr);
  win->OnNextButtonPressed();
  loop.RunFrames(kFramesToHide);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(coins.CoinsCount(), 25);
}

TEST_F(InterLevelTest, ExitOrExecuteCallbackLoadsTheHubOrRunsTheCallbackIfAny) {
  struct Case {
    bool decision;
    bool withCallback;
    int callbacks;
    std::size_t loads;
  };
  // A true decision loads the hub and leaves the callback alone even though one is given. A false
  // one loads nothing and runs the callback, or does nothing when the callback is empty.
  for (const Case c : {Case{true, true, 0, 1}, Case{false, true, 1, 0}, Case{false, false, 0, 0}}) {
    loading.asked.clear();
    int called = 0;
    engine::Action callback = c.withCallback ? engine::Action([&] { ++called; }) : engine::Action();
    ui->ExitOrExecuteCallback([&] { return c.decision; }, callback);
    EXPECT_EQ(called, c.callbacks) << c.decision << c.withCallback;
    // An assertion that stops the test, because the list is indexed below.
    ASSERT_EQ(loading.asked.size(), c.loads) << c.decision << c.withCallback;
    if (c.loads == 1) {
      EXPECT_EQ(loading.asked[0], "Reception");
    }
  }
}

}  // namespace
