// The review prompt: the start-up delay, the request and launch of the store's
// flow (the stand-in completes each a frame later, or fails when told to), and
// the two prompt components.

#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "core/review/rate_us_service.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Core::RateUsService;
using Core::ReviewErrorCode;
using engine::log::Level;

// Drives the review prompt through its flow on a clock and a frame loop that the tests control. A
// fixture test sets now, asks for a review directly or by activating a prompt component, and runs
// frames where the store has to complete its request and then its launch. Results are read from
// the captured log and from the store's counters. One service and store last for a whole test, so
// loops over several cases compare differences or a running total.
class ReviewTest : public testing::Test {
 protected:
  ReviewTest() {
    service = &scene.CreateObject("RateUs").AddComponent<RateUsService>();
    // The lambda captures this and reads now at each call, so a test can move time by plain
    // assignment after the service exists.
    service->SetClock([this] { return now; });
  }
  std::vector<std::string> Messages() const { return log.Texts(Level::Message); }
  std::vector<std::string> Warnings() const { return log.Texts(Level::Warning); }

  // Declared before the loop, so capture starts before any object is created and ends after the
  // loop is gone.
  engine::log::LogCapture log;
  engine::Registry registry;
  engine::Loop loop;
  // A reference taken from loop, which therefore has to be declared above it.
  engine::Scene& scene = loop.CreateScene("Project");
  RateUsService* service = nullptr;
  double now = 0;  // real seconds since the start, as the service reads them
};

TEST_F(ReviewTest, NoRequestBeforeTheStartUpDelay) {
  struct Case {
    double now;
    bool starts;
  };
  // 19.9 and 20.0 sit on either side of the limit: exactly 20 seconds already counts as ready.
  for (const Case c : {Case{0.0, false}, Case{19.9, false}, Case{20.0, true}, Case{95.0, true}}) {
    SCOPED_TRACE(c.now);
    log.Clear();
    now = c.now;
    const int before = service->Store().RequestCount();
    EXPECT_EQ(service->ReadyToShow(), c.starts);
    // Called even when ReadyToShow is false: the request checks the delay itself, so an early call
    // neither logs "req" nor reaches the store.
    service->RequestStoreReview();
    EXPECT_EQ(Messages(), c.starts ? std::vector<std::string>{"req"} : std::vector<std::string>{});
    EXPECT_EQ(service->Store().RequestCount() - before, c.starts ? 1 : 0);
    // Lets a started flow run out, so the 95.0 case does not begin while the routine of the 20.0
    // case is still going.
    loop.RunFrames(3);
  }
}

TEST_F(ReviewTest, ARequestLaunchesTheFlowFrameByFrame) {
  now = 20;
  service->RequestStoreReview();
  EXPECT_EQ(service->Store().LaunchCount(), 0) << "the request completes a frame later";
  loop.RunFrames(1);
  EXPECT_EQ(service->Store().LaunchCount(), 1) << "launched as soon as the request completed";
  loop.RunFrames(2);
  EXPECT_EQ(Warnings(), std::vector<std::string>{});
  EXPECT_EQ(loop.GetScheduler().RunningCount(), 0u) << "the routine ended after the launch completed";
}

// Both calls log and count as requests at once, before any frame runs. The second then takes the
// place of the first routine, so two requests end in a single launch.
TEST_F(ReviewTest, ASecondRequestAbandonsTheFirst) {
  now = 30;
  service->RequestStoreReview();
  service->RequestStoreReview();
  loop.RunFrames(3);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"req", "req"}));
  EXPECT_EQ(service->Store().RequestCount(), 2);
  EXPECT_EQ(service->Store().LaunchCount(), 1) << "only the second request went on to launch";
}

TEST_F(ReviewTest, StoreErrorsAreLoggedAndTheGameGoesOn) {
  struct Case {
    ReviewErrorCode request, launch;
    const char* warning;
    // Expected rise in LaunchCount. It is 0 in the second row too, because a launch that fails is
    // not counted.
    int launches;
  };
  const Case cases[] = {
      {ReviewErrorCode::PlayStoreNotFound, ReviewErrorCode::NoError, "review info error: PlayStoreNotFound", 0},
      {ReviewErrorCode::NoError, ReviewErrorCode::ErrorUnknown, "review launch error: ErrorUnknown", 0},
  };
  now = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    log.Clear();
    // Both outcomes are set for each row, since the store is shared: the second row's NoError has
    // to replace the first row's PlayStoreNotFound, or the flow would stop before its launch.
    service->Store().FailRequestsWith(c.request);
    service->Store().FailLaunchesWith(c.launch);
    const int launches = service->Store().LaunchCount();
    service->RequestStoreReview();
    loop.RunFrames(3);
    EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
    EXPECT_EQ(service->Store().LaunchCount() - launches, c.launches);
  }
}

// A default ReviewInfo did not come from a request. The refusal arrives like a normal completion,
// one frame later, so IsDone has to be true before Error is read.
TEST(ReviewManagerTest, ALaunchWithoutARequestsInformationIsInvalid) {
  engine::Loop loop;
  Core::ReviewManager store;
  const auto launch = store.LaunchReviewFlow(Core::ReviewInfo{});
  EXPECT_FALSE(launch->IsDone());
  loop.RunFrames(1);
  ASSERT_TRUE(launch->IsDone());
  EXPECT_EQ(launch->Error(), ReviewErrorCode::InvalidRequest);
  EXPECT_EQ(store.LaunchCount(), 0);
}

TEST_F(ReviewTest, ShowRateUsOnAwakeAsksWhenCreated) {
  now = 21;
  engine::GameObject& prompt = scene.CreateObject("Prompt");
  // The object is inactive before the component is added, which holds back its creation step until
  // Construct has supplied the service.
  prompt.SetActive(false);
  prompt.AddComponent<Core::ShowRateUsOnAwake>().Construct(*service);
  EXPECT_EQ(service->Store().RequestCount(), 0);
  prompt.SetActive(true);
  EXPECT_EQ(Messages(), std::vector<std::string>{"req"});
  // Switching off and on again enables the object a second time but does not create it again, so
  // the count stays at 1.
  prompt.SetActive(false);
  prompt.SetActive(true);
  EXPECT_EQ(service->Store().RequestCount(), 1) << "created once";
}

// The component looks at the progress each time it is enabled. With 1 and 2 levels won the total
// stays 0, the third win makes it 1 and the fourth makes it 2, so it asks again on later wins.
TEST_F(ReviewTest, ShowRateUsOnEnableWaitsForTheThirdWin) {
  // Declared before the save service, so the folder exists first and is removed last.
  tarvix_test::TempDataFolder folder;
  Core::SaveLoadService saves;
  Core::SessionProgressService progress(saves);
  now = 60;
  engine::GameObject& winScreen = scene.CreateObject("WinScreen");
  winScreen.SetActive(false);
  winScreen.AddComponent<Core::ShowRateUsOnEnable>().Provide(service, &progress);

  int expected = 0;
  for (int won : {1, 2, 3, 4}) {
    SCOPED_TRACE(won);
    auto data = progress.TarvixData();
    data->LevelsCompleted = won;
    // Stored before the screen is activated, because the decision is made during activation.
    progress.SetTarvixData(data);
    winScreen.SetActive(true);
    if (won >= 3) ++expected;
    EXPECT_EQ(service->Store().RequestCount(), expected);
    winScreen.SetActive(false);
  }

  // A scene whose context binds neither service (a test of the screens alone).
  engine::Context bare(registry, scene);
  engine::GameObject& idle = scene.CreateObject("NoServices");
  idle.SetActive(false);
  // Finding neither service must not throw, and the activation below must then ask for nothing:
  // the total stays at 2.
  idle.AddComponent<Core::ShowRateUsOnEnable>().Construct(bare);
  idle.SetActive(true);
  EXPECT_EQ(service->Store().RequestCount(), expected);
}

}  // namespace
