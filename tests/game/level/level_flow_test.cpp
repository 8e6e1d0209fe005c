// The level flow through a composed game scene: boot order, level choice,
// win, loss, skip, replay, the real-time end delay and the content checks.

#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/level/background_image_setter.h"
#include "game/level/extensions_and_utils.h"
#include "game/level/level_container.h"
#include "tests/game/level/game_scene_fixture.h"

#include <gtest/gtest.h>

namespace {

using tarvix_test::GameScene;
using tarvix_test::LevelJson;
using tarvix_test::SceneJson;
using Tarvix::LevelState;

// Frames that cover the 2.6 s end delay at 60 frames a second, with a margin.
constexpr int kEndDelayFrames = 160;

// Prepares two first levels and two looping ones. Level files are written in SetUp but the scene
// is composed only in Start, so a test can replace a level file in between.
class LevelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"F0", "F1", "L0", "L1"}) game.content.Write(std::string("levels/") + name + ".json", LevelJson(name));
  }
  // The time scale is global and would leak into the next test, notably when a failed ASSERT
  // leaves a test before its own reset.
  void TearDown() override { engine::Time::SetTimeScale(1.0f); }

  void Start(int level = 0, bool autoContinue = false) {
    game.content.Write("scenes/Tarvix.json",
                       SceneJson({"levels/F0.json", "levels/F1.json"}, {"levels/L0.json", "levels/L1.json"}, autoContinue));
    game.Start(level);
  }
  void WinLevel() {
    auto& enemies = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeEnemies>();
    // Walks a copy, because Strike erases from alive while the loop runs. The last strike
    // completes the level.
    for (engine::Vec2 at : std::vector<engine::Vec2>(enemies.alive)) enemies.Strike(at);
  }
  // Looks the character up anew on each call, since every level start creates another one.
  tarvix_test::FakeCharacter& Character() {
    return *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeCharacter>();
  }
  tarvix_test::FakeInterLevelUI& Ui() { return game.Find<tarvix_test::FakeInterLevelUI>(); }
  tarvix_test::FakeInput& Input() { return game.Find<tarvix_test::FakeInput>(); }

  GameScene game;
};

// Checks the wiring after boot without running a single frame, so whatever is expected here must
// happen inside Start.
TEST_F(LevelFlow, BootStartsTheFirstLevelAndWiresEveryCollaborator) {
  Start();
  EXPECT_EQ(game.LevelName(), "F0");
  EXPECT_EQ(game.Level().State(), LevelState::Playing);
  // The tutorial is given the one-based level number, so a saved counter of 0 arrives as 1.
  EXPECT_EQ(game.Find<tarvix_test::FakeTutorial>().played, std::vector<std::int32_t>{1});
  EXPECT_EQ(Ui().initialized, 1);
  EXPECT_TRUE(Ui().gotRule);
  EXPECT_EQ(game.Find<tarvix_test::FakePool>().initialized, 1);
  EXPECT_EQ(Input().initialized, 1);
  EXPECT_EQ(Input().character, static_cast<Tarvix::ICharacter*>(&Character()));
  EXPECT_EQ(Character().bullets, 2);
  EXPECT_EQ(game.Find<Tarvix::BackgroundImageSetter>().GetGameObject().GetComponent<engine::Image>()->sprite, "city");
  // The level's parts started in order, and the templates stayed inactive.
  const auto& hostages = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeHostages>();
  EXPECT_EQ(hostages.calls, (std::vector<std::string>{"Initialize", "ConstructOld"}));
  auto& container = *game.Switcher().GetLevelContainer();
  // Places 0 and 1 are the first levels, 2 and 3 the looping ones. The level in play is a separate
  // instance, so its template stays inactive and can be started again.
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_FALSE(container.GetLevel(i)->GetGameObject().ActiveSelf());
  // Compares the full list, so an extra event at boot fails the test as surely as a missing one.
  // The scene is reported before its level.
  EXPECT_EQ(game.EventLines(), (std::vector<std::string>{R"({"frame":0,"event":"scene_loaded","scene":"Tarvix"})",
                                                          R"({"frame":0,"event":"level_started","level":1})"}));
}

TEST_F(LevelFlow, AGuestLevelPlaysUnderItsNameAndItsWinLeavesTheCounterAndContinuesAtIt) {
  Start();
  auto& container = *game.Switcher().GetLevelContainer();
  // A template from outside the set: here, the looping group's first one.
  container.StartGuest(*container.GetLevel(2), "castle");
  // Starts the guest in place of the saved level; StartGuest alone has only chosen it.
  game.Switcher().StartLevel(false);
  EXPECT_EQ(game.LevelName(), "L0");
  EXPECT_EQ(container.CurrentTitle(), "CASTLE");
  // The place still follows the saved counter of 0, although the template being played sits at
  // place 2.
  EXPECT_EQ(container.CurrentPlace(), 0);
  auto& enemies = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeEnemies>();
  for (engine::Vec2 at : std::vector<engine::Vec2>(enemies.alive)) enemies.Strike(at);
  EXPECT_EQ(GameScene::SavedCounter(), 0) << "a guest's win raises no counter";
  // 160 frames are about 2.67 s, just past the 2.6 s end delay, so the end screen has been
  // requested.
  game.loop->RunFrames(160);
  auto& ui = game.Find<tarvix_test::FakeInterLevelUI>();
  ASSERT_EQ(ui.sequences.size(), 1u);
  // Continue ends the guest's turn. The counter is still 0, so the saved level is F0, not the one
  // after L0.
  ui.sequences[0].callback();
  EXPECT_EQ(game.LevelName(), "F0") << "then the saved level";
  EXPECT_FALSE(container.IsGuest());
  EXPECT_EQ(container.CurrentTitle(), "LEVEL 1");
}

// The counter first walks the first levels, and what remains wraps around the looping ones. Level
// 1000 is counter 999; less 2 first levels that is 997, and 997 modulo 2 is 1, so L1. In the plain
// cases only F1 remains as a first level, so level 2 is counter 1, less 1 gives 0, and L0 plays.
TEST(LevelChoice, CounterPicksFirstLevelsThenLoopsForEver) {
  struct Case {
    std::vector<std::string> first, looping;
    int level;  // one-based; the counter is level - 1
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"F0", "F1"}, {"L0", "L1"}, 1, "F0"},  {{"F0", "F1"}, {"L0", "L1"}, 2, "F1"},
      {{"F0", "F1"}, {"L0", "L1"}, 3, "L0"},  {{"F0", "F1"}, {"L0", "L1"}, 4, "L1"},
      {{"F0", "F1"}, {"L0", "L1"}, 5, "L0"},  {{"F0", "F1"}, {"L0", "L1"}, 1000, "L1"},
      {{}, {"L0", "L1"}, 1, "L0"},             // no first levels: the loop from the start
      {{"plain", "F1"}, {"L0", "plain", "L1"}, 2, "L0"},  // children without a level close up
      {{"plain", "F1"}, {"L0", "plain", "L1"}, 3, "L1"},
  };
  for (const Case& c : cases) {
    // A new scene for each case brings its own folders, so neither files nor a saved counter carry
    // over.
    GameScene game;
    auto files = [&game](const std::vector<std::string>& names) {
      std::vector<std::string> out;
      for (const std::string& n : names) {
        // A plain child has no template, so no file is written and the marker itself is passed on
        // to SceneJson.
        if (n != "plain") game.content.Write("levels/" + n + ".json", LevelJson(n));
        out.push_back(n == "plain" ? n : "levels/" + n + ".json");
      }
      return out;
    };
    game.content.Write("scenes/Tarvix.json", SceneJson(files(c.first), files(c.looping)));
    game.Start(c.level);
    EXPECT_EQ(game.LevelName(), c.expected) << "level " << c.level << " of " << c.first.size() << " + " << c.looping.size();
  }
}

TEST_F(LevelFlow, NegativeSavedCounterPlaysTheFirstLevel) {
  {
    // The inner scope ends this service before the game starts, so the game reads the negative
    // counter from disk and not from a shared object.
    Core::SaveLoadService save;
    save.GameData->TarvixData->LevelsCompleted = -7;
    save.SaveProgress();
  }
  Start();
  EXPECT_EQ(game.LevelName(), "F0");
  // The correction is written back during boot, before anything is won, so later counting starts
  // from 0.
  EXPECT_EQ(GameScene::SavedCounter(), 0) << "the clamp is saved";
  EXPECT_EQ(game.Find<tarvix_test::FakeTutorial>().played, std::vector<std::int32_t>{1});
  WinLevel();
  EXPECT_EQ(GameScene::SavedCounter(), 1);  // counted from 0, not from -7
}

// The delay must run on real time. With a scaled clock, 2.6 s at scale 0.25 would take 624 frames,
// and at scale 0 the screens would never open.
TEST_F(LevelFlow, WinSavesAtOnceAndOpensTheScreensAfterRealTimeWhateverTheTimeScale) {
  for (float scale : {1.0f, 0.25f, 0.0f}) {
    // Each scale plays its own scene, because a win raises the saved counter and the next round
    // must start at F0 again. The fixture's own game is not started in this test.
    GameScene g;
    for (const char* name : {"F0", "F1", "L0", "L1"}) g.content.Write(std::string("levels/") + name + ".json", LevelJson(name));
    g.content.Write("scenes/Tarvix.json", SceneJson({"levels/F0.json", "levels/F1.json"}, {"levels/L0.json", "levels/L1.json"}));
    g.Start();
    engine::Time::SetTimeScale(scale);
    auto& enemies = *g.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeEnemies>();
    for (engine::Vec2 at : std::vector<engine::Vec2>(enemies.alive)) enemies.Strike(at);
    EXPECT_EQ(g.Level().State(), LevelState::Win);
    EXPECT_EQ(GameScene::SavedCounter(), 1) << "saved at the moment of the win";
    auto& input = g.Find<tarvix_test::FakeInput>();
    EXPECT_EQ(input.State(), Tarvix::InputState::Disable);
    auto& ui = g.Find<tarvix_test::FakeInterLevelUI>();
    // 150 frames are 2.5 s, still short of 2.6 s. The 10 further frames bring it to about 2.67 s,
    // so the two checks enclose the delay from both sides.
    g.loop->RunFrames(150);  // 2.5 s
    EXPECT_TRUE(ui.sequences.empty()) << "scale " << scale;
    g.loop->RunFrames(10);
    ASSERT_EQ(ui.sequences.size(), 1u) << "scale " << scale;
    EXPECT_TRUE(ui.sequences[0].hasWon);
    EXPECT_EQ(ui.sequences[0].levelNumber, 0) << "the count from before the win";
    // Continue reads the counter raised at the win, so the second level starts and the tutorial
    // receives 2.
    ui.sequences[0].callback();
    EXPECT_EQ(g.LevelName(), "F1");
    EXPECT_EQ(g.Find<tarvix_test::FakeTutorial>().played, (std::vector<std::int32_t>{1, 2}));
    // Back to normal speed before the next round composes its scene.
    engine::Time::SetTimeScale(1.0f);
  }
}

TEST_F(LevelFlow, LossAfterTheLastBulletRestartsTheSameLevelAndSkipMovesOn) {
  Start();
  // The point (9, 9) is over 10 m from the nearest enemy at (2, 1), far outside the 0.5 m hit
  // distance.
  Character().Shoot({9, 9, 0});
  Character().Shoot({9, 9, 0});  // the last bullet, a miss: the 1 s wait begins
  // 50 frames are about 0.83 s, inside the 1 s wait; 20 more make about 1.17 s, and the loss has
  // come.
  game.loop->RunFrames(50);
  EXPECT_EQ(game.Level().State(), LevelState::Playing);
  game.loop->RunFrames(20);
  EXPECT_EQ(game.Level().State(), LevelState::Lose);
  EXPECT_EQ(GameScene::SavedCounter(), 0);
  EXPECT_EQ(game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeHostages>()->calls.back(), "Lose");
  game.loop->RunFrames(kEndDelayFrames);
  ASSERT_EQ(Ui().sequences.size(), 1u);
  EXPECT_FALSE(Ui().sequences[0].hasWon);
  EXPECT_EQ(Ui().sequences[0].levelNumber, 0);

  // Kept only to compare addresses with the next level; it must not be read through once continue
  // has run.
  const Tarvix::LevelService* lost = &game.Level();
  Ui().sequences[0].callback();  // continue: the same level again, a new instance
  EXPECT_EQ(game.LevelName(), "F0");
  EXPECT_NE(&game.Level(), lost);
  EXPECT_EQ(game.Level().State(), LevelState::Playing);

  // Lose again and take the skip: counter raised and saved, next level at once.
  Character().Shoot({9, 9, 0});
  Character().Shoot({9, 9, 0});
  // The second loss needs the 1 s wait and the 2.6 s delay, 216 frames together. 70 + 160 = 230
  // frames cover both.
  game.loop->RunFrames(70 + kEndDelayFrames);
  // The end screens belong to the scene and not to a level, so their list goes on growing across
  // level starts; the new request is entry 1.
  ASSERT_EQ(Ui().sequences.size(), 2u);
  Ui().sequences[1].loseRewarded();
  EXPECT_EQ(game.LevelName(), "F1");
  EXPECT_EQ(GameScene::SavedCounter(), 1);
  // Taking the skip counts as a win for the switcher, although the level itself was lost.
  EXPECT_TRUE(game.Switcher().IsWin());
  // The three starts are the boot, the continue after the first loss and the skip.
  EXPECT_EQ(game.Find<tarvix_test::FakePool>().pushed, 3) << "bullets return at every level start";
}

TEST_F(LevelFlow, ReplayDuringTheWinDelayStartsTheNextLevelAndTheScreensStillOpen) {
  Start();
  WinLevel();
  // 30 frames are 0.5 s, well inside the end delay, so the replay press arrives while the screens
  // are still pending.
  game.loop->RunFrames(30);
  game.Find<engine::Button>().Press();
  EXPECT_EQ(game.LevelName(), "F1") << "the counter was already raised";
  game.loop->RunFrames(kEndDelayFrames);
  // The delay begun by the first level's win survives the change of level and reports that win
  // exactly once.
  ASSERT_EQ(Ui().sequences.size(), 1u);
  EXPECT_TRUE(Ui().sequences[0].hasWon);
}

TEST_F(LevelFlow, ReplayDuringTheLastBulletWaitCancelsThePendingLoss) {
  Start();
  Character().Shoot({9, 9, 0});
  Character().Shoot({9, 9, 0});
  // Half of the 1 s wait has passed when replay is pressed.
  game.loop->RunFrames(30);
  game.Find<engine::Button>().Press();
  // A loss left pending would come after 0.5 s and its screens 2.6 s later, 186 frames in all. 200
  // frames are enough to show that neither happens.
  game.loop->RunFrames(200);
  EXPECT_EQ(game.LevelName(), "F0");
  EXPECT_EQ(game.Level().State(), LevelState::Playing);
  EXPECT_TRUE(Ui().sequences.empty());
  // The event lines are checked too, so a loss that was reported and then replaced by a new level
  // would still be caught.
  for (const std::string& line : game.EventLines()) EXPECT_EQ(line.find("level_lost"), std::string::npos) << line;
}

// Two opposite or equal results arrive in the same frame. The first must decide the state, the
// save, the end screens and what the hostages are told.
TEST_F(LevelFlow, TheFirstResultStands) {
  struct Case {
    const char* name;
    std::function<void(Tarvix::LevelService&)> first, second;
    LevelState expected;
  };
  const std::vector<Case> cases = {
      {"loss after win", [](auto& l) { l.CompleteLevel(); }, [](auto& l) { l.FailLevel(); }, LevelState::Win},
      {"win after loss", [](auto& l) { l.FailLevel(); }, [](auto& l) { l.CompleteLevel(); }, LevelState::Lose},
      {"second loss", [](auto& l) { l.FailLevel(); }, [](auto& l) { l.FailLevel(); }, LevelState::Lose},
  };
  for (const Case& c : cases) {
    GameScene g;
    // One looping level is written as well, because a looping holder without a level is refused at
    // load.
    for (const char* name : {"F0", "L0"}) g.content.Write(std::string("levels/") + name + ".json", LevelJson(name));
    g.content.Write("scenes/Tarvix.json", SceneJson({"levels/F0.json"}, {"levels/L0.json"}));
    g.Start();
    c.first(g.Level());
    c.second(g.Level());
    EXPECT_EQ(g.Level().State(), c.expected) << c.name;
    g.loop->RunFrames(kEndDelayFrames);
    // One request only: a second result must not start a second end delay.
    EXPECT_EQ(g.Find<tarvix_test::FakeInterLevelUI>().sequences.size(), 1u) << c.name;
    EXPECT_EQ(GameScene::SavedCounter(), c.expected == LevelState::Win ? 1 : 0) << c.name;
    // Three calls are Initialize, ConstructOld and a single Win or Lose, so the hostages do not
    // hear the rejected result.
    EXPECT_EQ(g.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeHostages>()->calls.size(), 3u) << c.name;
  }
}

TEST_F(LevelFlow, LastBulletThatKillsTheLastEnemyWins) {
  // Replaces the file from SetUp before the scene is composed: one bullet and a single enemy at
  // (2, 1).
  game.content.Write("levels/F0.json", LevelJson("F0", "City", 1, {{2, 1}}));
  Start();
  // The strike completes the level first, and only then does the empty gun ask for the last-bullet
  // wait. The win must stand against it.
  Character().Shoot({2, 1, 0});
  // Runs long enough for the wait and an end delay after it, so a late loss would show up in the
  // state or as a second request.
  game.loop->RunFrames(70 + kEndDelayFrames);
  EXPECT_EQ(game.Level().State(), LevelState::Win);
  ASSERT_EQ(Ui().sequences.size(), 1u);
  EXPECT_TRUE(Ui().sequences[0].hasWon);
}

// Each case breaks one rule of the content and names the exact place that must be reported. Object
// 5 is the LevelSwitcher; its child 0 is the First holder and child 1 the Looping holder, so
// /objects/5/children/1/children/1 is the second looping level.
TEST(LevelContent, ConfigurationLimitsAreContentErrorsAtLoad) {
  struct Case {
    const char* name;
    std::string level;  // levels/bad.json
    std::vector<std::string> first, looping;
    std::string pointer, detail;
    std::string mapping = "[{\"Type\": \"City\", \"Sprite\": \"city\"}]";
  };
  const std::vector<Case> cases = {
      {"empty looping holder", LevelJson("Bad"), {"levels/bad.json"}, {"plain"},
       "/objects/5/components/1/_loopingLevelsContainer", "holds no level"},
      {"no character point", LevelJson("Bad", "City", 2, {}, false), {"levels/bad.json"}, {"levels/ok.json"},
       "/objects/5/children/0/children/0", "lacks a CharacterPoint"},
      {"no obstacle service", LevelJson("Bad", "City", 2, {}, true, false), {}, {"levels/ok.json", "levels/bad.json"},
       "/objects/5/children/1/children/1", "an obstacle service"},
      {"background without image", LevelJson("Bad", "Hills"), {"levels/bad.json"}, {"levels/ok.json"},
       "/objects/5/children/0/children/0/components/0/_backgroundType", "Hills, which has no image"},
  };
  for (const Case& c : cases) {
    GameScene g;
    g.content.Write("levels/bad.json", c.level);
    // The valid level uses the City background, which the case mapping contains, so it adds no
    // error of its own.
    g.content.Write("levels/ok.json", LevelJson("Ok"));
    g.content.Write("scenes/Tarvix.json", SceneJson(c.first, c.looping, false, c.mapping));
    try {
      g.Start();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const engine::ContentError& e) {
      // The error names the scene file even when the broken text sits in levels/bad.json, and the
      // path leads to where the scene places that level.
      EXPECT_EQ(e.File(), "scenes/Tarvix.json") << c.name;
      EXPECT_EQ(e.JsonPath(), c.pointer) << c.name;
      EXPECT_NE(e.Detail().find(c.detail), std::string::npos) << c.name << ": " << e.Detail();
    }
    // The exception leaves Start halfway, so the loop is asked directly whether anything of the
    // scene remained.
    EXPECT_EQ(g.loop->FindScene("Tarvix"), nullptr) << c.name << ": a refused scene is unloaded";
  }
}

TEST(LevelUtilities, FirstGenerationChildrenAndLaterBackgroundEntriesWin) {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Test");
  engine::GameObject& parent = scene.CreateObject("Parent");
  // A pool on the parent itself must not be found, and neither must the one on the grandchild
  // added below. Only direct children count, inactive ones included, in child order.
  parent.AddComponent<tarvix_test::FakePool>();
  parent.CreateChild("A").AddComponent<tarvix_test::FakePool>();
  parent.CreateChild("NoPool");
  engine::GameObject& inactive = parent.CreateChild("Inactive");
  inactive.AddComponent<tarvix_test::FakePool>();
  inactive.SetActive(false);
  parent.Child(0).CreateChild("Grandchild").AddComponent<tarvix_test::FakePool>();
  const auto found = Tarvix::ExtensionsAndUtils::GetComponentsInFirstGenChildren<tarvix_test::FakePool>(parent);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(&found[0]->GetGameObject(), &parent.Child(0));
  EXPECT_EQ(&found[1]->GetGameObject(), &inactive);

  engine::Registry registry;
  tarvix_test::RegisterGameForTests(registry);
  engine::TemplateLibrary library(registry, loop);
  // City is mapped twice on purpose, first to "old" and last to "new", to show which entry is
  // used.
  const engine::GameObject& original = library.LoadText(
      "prefabs/background.json",
      R"({"components": [{"type": "Image"}, {"type": "BackgroundImageSetter", "_imageMapping": [
          {"Type": "City", "Sprite": "old"}, {"Type": "Desert", "Sprite": "sand"}, {"Type": "City", "Sprite": "new"}]}]})");
  engine::GameObject& copy = engine::Instantiate(registry, original, scene);
  auto& setter = *copy.GetComponent<Tarvix::BackgroundImageSetter>();
  // No installer runs for this copy, so the test initializes the setter itself before asking for a
  // picture.
  setter.Initialize();
  setter.SetImageByType(Tarvix::BackgroundType::City);
  EXPECT_EQ(copy.GetComponent<engine::Image>()->sprite, "new");
  // The capture starts after the successful City change, so the single error counted below belongs
  // to the unmapped type.
  engine::log::LogCapture log;
  setter.SetImageByType(Tarvix::BackgroundType::Hills);  // unmapped: the picture stays, an error is logged
  EXPECT_EQ(copy.GetComponent<engine::Image>()->sprite, "new");
  EXPECT_EQ(log.Texts(engine::log::Level::Error).size(), 1u);
}

}  // namespace
