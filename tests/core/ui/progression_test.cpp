// The progression rule's rewards and offer text, level titles, the level map
// screen and the tutorial overlay.

#include "core/ui/level_map.h"
#include "core/ui/progression_rule.h"
#include "core/ui/tutorial.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/ui/selectable.h"
#include "tests/core/ui/screens_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

// The tests put rules, a level map and a tutorial overlay into the fixture's scene and drive them
// by direct calls, so no frame is run. A rule draws its rewards in Initialize and builds its offer
// text from CoinsForWin and the virtual CoinsForRewardedAd. The level map reads the view type from
// the rule handed to ConstructLocal. The map and the tutorial need their mappings before
// Initialize, which switches the mapped objects off until one is asked for.
class Rule final : public Core::UI::ProgressionRule {};

// A rule whose offer pays half the win reward.
class HalfOfferRule final : public Core::UI::ProgressionRule {
 public:
  // Integer division drops the remainder: a win of 3 offers 1, so the text is (3 + 1) / 3, while a
  // win of 20 offers 10 and gives exactly 1.5.
  std::int32_t CoinsForRewardedAd() const override { return CoinsForWin / 2; }
};

using ProgressionTest = screens_test::ScreensFixture;

TEST_F(ProgressionTest, WinRewardsAreDrawnFromTheMinimumUpToButNotIncludingTheMaximum) {
  struct Case {
    int min, max;
    std::set<int> expected;  // every value that must come up, and nothing else
  };
  Rule& rule = scene.CreateObject("Rule").AddComponent<Rule>();
  // A fixed seed repeats the same 500 draws in each run, so a range of ten values cannot miss one
  // by chance in one run and not in another.
  engine::random::Seed(3);
  // The upper bound is left out, so 10..11 can only give 10. The empty range 5..5 still gives its
  // minimum.
  for (const Case& c : {Case{10, 11, {10}}, Case{10, 20, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}, Case{5, 5, {5}}}) {
    rule.SetWinBounds(c.min, c.max);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
      // A non-zero value is planted before each draw, so the zero checked below must have been
      // written by Initialize.
      rule.CoinsForLose = 9;
      rule.Initialize();
      seen.insert(rule.CoinsForWin);
      ASSERT_EQ(rule.CoinsForLose, 0);
    }
    // Comparing whole sets catches a value outside the bounds as well as one that never came up.
    EXPECT_EQ(seen, c.expected) << c.min << ".." << c.max;
  }
}

TEST_F(ProgressionTest, TheOfferTextIsTheMultiplierInItsShortestForm) {
  Rule& base = scene.CreateObject("Base").AddComponent<Rule>();
  HalfOfferRule& half = scene.CreateObject("Half").AddComponent<HalfOfferRule>();
  struct Case {
    // Held as the base type, so the text has to reach HalfOfferRule's offer through the virtual
    // call.
    Core::UI::ProgressionRule* rule;
    int win;
    const char* text;
  };
  // The multiplier is the win plus the offer, divided by the win: 25 and 25 give 2, 20 and 10 give
  // 1.5. A win of 0 divides zero by zero, hence NaN. 1.3333334 is the shortest text that still
  // identifies 4/3 as a 32-bit float.
  for (const Case& c : {Case{&base, 25, "X2"}, Case{&base, 1, "X2"}, Case{&half, 20, "X1.5"}, Case{&half, 3, "X1.3333334"},
                        Case{&base, 0, "XNaN"}}) {
    c.rule->CoinsForWin = c.win;
    EXPECT_EQ(c.rule->RewardedAdText(), c.text) << c.win;
  }
  // Relies on the last case having left the win reward of the base rule at 0.
  EXPECT_EQ(base.CoinsForRewardedAd(), 0) << "the base offer is the win reward again";
}

TEST(LevelTextFormatter, TitlesReadLevelAndTheOneBasedNumber) {
  const Core::UI::LevelTextFormatter base;
  const Core::UI::PlainLevelTextFormatter plain;
  // The base formatter gives the bare prefix, trailing space included, and ignores the index; the
  // plain one appends index + 1.
  EXPECT_EQ(base.Format(3), "LEVEL ");
  EXPECT_EQ(plain.Format(0), "LEVEL 1");
  EXPECT_EQ(plain.Format(9), "LEVEL 10");
  EXPECT_EQ(plain.Format(INT_MAX), "LEVEL 2147483648") << "no wrap-around past the last 32-bit number";
}

TEST_F(ProgressionTest, TheLevelMapShowsTheViewOfTheRulesTypeOnly) {
  Rule& rule = scene.CreateObject("Rule").AddComponent<Rule>();
  rule.SetLevelMapType(Core::UI::LevelMapType::SevenLevels);
  auto& map = MakeScreen<Core::UI::LevelMapScreen>("LevelMap");
  auto view = [&](const char* name) -> engine::GameObject& { return scene.CreateObject(name, &map.GetGameObject()); };
  engine::GameObject &three = view("Three"), &sevenOld = view("SevenOld"), &seven = view("Seven"), &weapons = view("Weapons");
  using Core::UI::LevelMapType;
  map.SetMapping({{LevelMapType::ThreeLevels, &three},
                  {LevelMapType::SevenLevels, &sevenOld},
                  {LevelMapType::SevenLevels, &seven},  // a later pair of a type replaces the earlier one
                  {LevelMapType::Weapons, &weapons}});
  map.ConstructLocal(&rule);
  map.Initialize();
  // The replaced view must go dark too: left on, it would show beside the view that took its
  // place.
  for (engine::GameObject* v : {&three, &sevenOld, &seven, &weapons}) EXPECT_FALSE(v->ActiveSelf()) << v->Name();

  map.Activate();
  EXPECT_TRUE(map.IsShown());
  // ActiveInHierarchy needs both the map and its child view to be on. The other views are checked
  // by their own flag, which an inactive parent cannot mask.
  EXPECT_TRUE(seven.ActiveInHierarchy());
  for (engine::GameObject* v : {&three, &sevenOld, &weapons}) EXPECT_FALSE(v->ActiveSelf()) << v->Name();

  int callbacks = 0;
  map.OnDeactivationCallback = engine::Action([&] { ++callbacks; });
  map.Deactivate();
  EXPECT_FALSE(map.IsShown());
  EXPECT_FALSE(seven.ActiveSelf());
  EXPECT_EQ(callbacks, 1);

  // A type without a view is a template error: no map, one warning, no crash.
  map.SetMapping({});
  rule.SetLevelMapType(LevelMapType::Weapons);
  auto& bare = MakeScreen<Core::UI::LevelMapScreen>("Bare");
  bare.ConstructLocal(&rule);
  bare.Initialize();
  // Capturing starts after Initialize, so the single warning belongs to the two activations below:
  // the second one stays silent.
  engine::log::LogCapture log;
  bare.Activate();
  bare.Deactivate();
  bare.Activate();
  EXPECT_TRUE(bare.IsShown());
  EXPECT_EQ(log.Texts(engine::log::Level::Warning).size(), 1u);
}

// MakeTutorial builds the overlay and fills `close` and `players`, through which the tests press
// the button and inspect each level's player. It has to run before either is used.
class TutorialTest : public screens_test::ScreensFixture {
 protected:
  // A tutorial overlay mapping players to the given level numbers, initialised.
  Core::UI::Tutorial& MakeTutorial(std::initializer_list<int> levels) {
    engine::GameObject& overlay = scene.CreateObject("Tutorial", &canvasRoot);
    overlay.SetActive(false);
    engine::EnsureRectTransform(overlay);
    engine::GameObject& closeObject = scene.CreateObject("Close", &overlay);
    close = &closeObject.AddComponent<engine::Button>();
    std::vector<Core::UI::TutorialLevelPair> mapping;
    for (int level : levels) {
      engine::GameObject& p = scene.CreateObject("Level" + std::to_string(level), &overlay);
      engine::GameObject& hand = scene.CreateObject("Hand", &p);
      engine::EnsureRectTransform(hand);
      auto& graphic = hand.AddComponent<engine::SkeletonGraphic>();
      graphic.skeletonData = "tutorial_hand.skeleton.json";
      auto& player = p.AddComponent<Core::UI::TutorialPlayer>();
      // Levels outside 1 to 6 borrow "level1", so 7 gets a playable animation while 3 gets
      // "level3". When level 7 is refused, a missing animation cannot be the reason.
      player.SetAnimation(&graphic, "level" + std::to_string(level == 0 || level > 6 ? 1 : level));
      mapping.push_back({level, &player});
      players[level] = &player;
    }
    auto& tutorial = overlay.AddComponent<Core::UI::Tutorial>();
    tutorial.SetMapping(std::move(mapping));
    tutorial.SetCloseButton(close);
    overlay.SetActive(true);  // created as a scene object would be, then initialised
    tutorial.Initialize();
    return tutorial;
  }
  // Playing means that the overlay, the player and its hand graphic are all active. at() throws
  // for a level MakeTutorial was not given, where [] would insert a null player.
  bool Playing(int level) const {
    Core::UI::TutorialPlayer* p = players.at(level);
    return p->GetGameObject().ActiveInHierarchy() && p->Graphic()->GetGameObject().ActiveInHierarchy();
  }

  engine::Button* close = nullptr;
  std::map<int, Core::UI::TutorialPlayer*> players;
};

TEST_F(TutorialTest, OnlyLevelsOneToSixPlayAndEachStartShowsItsTutorialAgain) {
  Core::UI::Tutorial& tutorial = MakeTutorial({0, 1, 3, 7});
  EXPECT_FALSE(tutorial.IsShown());
  for (int level : {0, 1, 3, 7}) EXPECT_FALSE(players[level]->GetGameObject().ActiveSelf()) << level;
  std::vector<int> shown;
  tutorial.TutorialShown.Add([&](std::int32_t level) { shown.push_back(level); });

  // The level flow's numbers start at 1; level 7 is past the tutorials whatever the mapping says.
  for (int level = 1; level <= 10; ++level) {
    tutorial.TryPlayTutorial(level);
    if (level == 1 || level == 3) {
      EXPECT_TRUE(tutorial.IsShown()) << level;
      EXPECT_TRUE(Playing(level));
      EXPECT_EQ(tutorial.CurrentPlayer(), players[level]);
      // Closing here lets the check after the branch hold for each level, and the next level
      // starts from a hidden overlay.
      close->Press();
      EXPECT_FALSE(tutorial.IsShown());
      EXPECT_FALSE(players[level]->GetGameObject().ActiveSelf());
    }
    EXPECT_FALSE(tutorial.IsShown()) << level;
  }
  EXPECT_FALSE(players[0]->GetGameObject().ActiveSelf());
  EXPECT_FALSE(players[7]->GetGameObject().ActiveSelf());

  // A restart of level 1 shows its tutorial again, looping on track 1.
  tutorial.TryPlayTutorial(1);
  EXPECT_TRUE(Playing(1));
  engine::TrackEntry* track = players[1]->Graphic()->GetAnimationState().GetCurrent(1);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Animation().name, "level1");
  EXPECT_TRUE(track->Loop());
  // One entry per tutorial shown, the restart included. Closing adds none, nor do the levels that
  // were turned away.
  EXPECT_EQ(shown, (std::vector<int>{1, 3, 1}));
}

// A tutorial the player leaves open goes when the next level starts: the next
// level's own tutorial shows alone, and a level without one shows none.
TEST_F(TutorialTest, ATutorialLeftOpenGoesWithItsLevel) {
  Core::UI::Tutorial& tutorial = MakeTutorial({1, 2});
  tutorial.TryPlayTutorial(1);
  // Nothing was closed in between, so this call itself has to put level 1's player away.
  tutorial.TryPlayTutorial(2);
  EXPECT_TRUE(Playing(2));
  EXPECT_FALSE(players[1]->GetGameObject().ActiveSelf());
  tutorial.TryPlayTutorial(3);
  EXPECT_FALSE(tutorial.IsShown());
  EXPECT_FALSE(players[2]->GetGameObject().ActiveSelf());
  tutorial.TryPlayTutorial(2);  // and a restart shows it again
  EXPECT_TRUE(Playing(2));
}

TEST_F(TutorialTest, AnUnknownAnimationIsReportedAndTheOverlayStillCloses) {
  Core::UI::Tutorial& tutorial = MakeTutorial({2});
  // The name is swapped after Initialize and before the log capture, so the one error counted
  // below comes from trying to play it.
  players[2]->SetAnimation(players[2]->Graphic(), "cartwheel");
  engine::log::LogCapture log;
  tutorial.TryPlayTutorial(2);
  ASSERT_EQ(log.Texts(engine::log::Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::log::Level::Error)[0].find("cartwheel"), std::string::npos);
  close->Press();
  EXPECT_FALSE(tutorial.IsShown());
}

}  // namespace
