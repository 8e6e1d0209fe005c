// The pet's calls for help, its fear under the aiming line and its
// reactions to the level's end, watched through the states its animation
// state machine enters; and what a struck hostage's pet no longer does.

#include "tests/game/hostages/hostage_world.h"

#include <memory>

namespace hostages_test {
namespace {

// Counts the times a state is entered.
class Entries final : public engine::StateMachineBehaviour {
 public:
  explicit Entries(std::shared_ptr<int> count) : count_(std::move(count)) {}
  void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override { ++*count_; }

 private:
  std::shared_ptr<int> count_;
};

class PetTest : public HostageWorld {
 protected:
  // Starts a level with one pet of each kind; counts each pet's calls for help.
  void Start(std::vector<HostagePointDef> points = {{-3, 0, "\"Panda\""}, {0, 0, "\"Elephant\""}, {3, 0, "\"Dog\""}}) {
    StartLevel(LevelJson(points));
    helps.clear();
    for (const auto& h : service->Hostages()) {
      helps.push_back(std::make_shared<int>(0));
      h->Pet()->Animator()->StateMachine()->AddBehaviour(0, "help", std::make_unique<Entries>(helps.back()));
    }
  }
  // Seconds of play, in frames.
  void Play(float seconds) { loop->RunFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  Tarvix::HostagePetAnimator& PetAnimator(std::size_t i) { return *Hostage(i).Pet()->Animator(); }

  std::vector<std::shared_ptr<int>> helps;
};

TEST_F(PetTest, EveryPetCallsForHelpFirstAfterItsFixedPauseThenEveryFourToEightSeconds) {
  Start();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(PetAnimator(i).InitHelpDelay(), 1.2f);
    EXPECT_TRUE(PetAnimator(i).IsHelpScheduled());
    EXPECT_EQ(PetState(Hostage(i)), "idle");
  }
  Play(1.15f);
  EXPECT_EQ(*helps[0], 0);
  Play(0.1f);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*helps[i], 1) << i;
  EXPECT_EQ(PetState(Hostage(0)), "help");
  Play(3.9f);  // 5.15 s: the second call cannot have come yet
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*helps[i], 1) << i;
  EXPECT_EQ(PetState(Hostage(0)), "idle") << "back to calm after the call";
  Play(4.2f);  // 9.35 s: it has
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*helps[i], 2) << i;
}

TEST_F(PetTest, TwoCallsToPlayIdleStartOneHelpRoutine) {
  Start({{0, 0, "\"Dog\""}});
  PetAnimator(0).PlayIdle();
  PetAnimator(0).PlayIdle();
  // One routine calls at 1.2 s and then no sooner than 5.2 s; a second one
  // would have used the random pause at once and called within 4 to 8 s.
  Play(5.15f);
  EXPECT_EQ(*helps[0], 1);
}

TEST_F(PetTest, FearRightAfterStartCancelsTheFirstCallAndCalmResumesWithARandomPause) {
  Start({{0, 0, "\"Panda\""}});
  Hostage(0).PlayFearAnimation();
  EXPECT_FALSE(PetAnimator(0).IsHelpScheduled());
  Play(2.0f);
  EXPECT_EQ(*helps[0], 0);
  EXPECT_EQ(PetState(Hostage(0)), "fear");
  Hostage(0).PlayIdleAnimation();
  Play(0.3f);
  EXPECT_EQ(PetState(Hostage(0)), "idle");
  Play(3.65f);  // 3.95 s after calm: the fixed 1.2 s pause is not used again
  EXPECT_EQ(*helps[0], 0);
  Play(4.2f);
  EXPECT_EQ(*helps[0], 1);
}

TEST_F(PetTest, AimingAcrossAndAwayFlipsBetweenFearAndCalm) {
  Start({{0, 0, "\"Elephant\""}});
  for (int i = 0; i < 3; ++i) {
    Hostage(0).PlayFearAnimation();
    Play(0.2f);
    EXPECT_EQ(PetState(Hostage(0)), "fear") << i;
    Hostage(0).PlayIdleAnimation();
    Play(0.2f);
    EXPECT_EQ(PetState(Hostage(0)), "idle") << i;
  }
  // Calm asked for twice, then fear: the stale calm request must not undo the fear.
  Hostage(0).PlayIdleAnimation();
  Hostage(0).PlayFearAnimation();
  Play(0.5f);
  EXPECT_EQ(PetState(Hostage(0)), "fear");
}

TEST_F(PetTest, AtTheLevelsEndStandingPetsReactAndStayQuietAStruckOneDoesNothing) {
  struct Case {
    const char* name;
    bool won;
    const char* reaction;
  };
  const Case cases[] = {{"won", true, "level_complet"}, {"lost", false, "level_failed"}};
  for (const Case& c : cases) {
    Start();
    Hostage(1).PlayFearAnimation();  // an afraid pet reacts like the others
    Play(0.2f);
    if (c.won) {
      level->CompleteLevel();
    } else {
      Hostage(2).Launch();  // the dog is struck: the level is lost through it
    }
    Play(0.3f);
    const std::size_t standing = c.won ? 3 : 2;
    for (std::size_t i = 0; i < standing; ++i) {
      EXPECT_EQ(PetState(Hostage(i)), c.reaction) << c.name << " " << i;
      EXPECT_FALSE(PetAnimator(i).IsHelpScheduled()) << c.name << " " << i;
    }
    if (!c.won) {
      const engine::Animator& struck = *PetAnimator(2).StateMachine();
      EXPECT_FALSE(struck.IsTriggerSet(Tarvix::HostagePetAnimator::_levelFailed)) << "the struck pet heard nothing";
      Hostage(2).PlayFearAnimation();
      Hostage(2).PlayIdleAnimation();
      EXPECT_FALSE(PetAnimator(2).IsHelpScheduled()) << "an inactive pet ignores every request";
    }
    Play(10.0f);
    for (std::size_t i = 0; i < standing; ++i) {
      EXPECT_EQ(*helps[i], 0) << c.name << " " << i << ": the help calls stay stopped";
      EXPECT_EQ(PetState(Hostage(i)), c.reaction) << c.name << " " << i;
    }
    level->GetGameObject().SetActive(false);
  }
}

}  // namespace
}  // namespace hostages_test
