// Analytics: the dependency check on the SDK's worker thread (its outcome
// reaches the main thread through the frame), and events as JSON lines in the
// data folder.

#include "core/analytics/analytics_sdk.h"
#include "core/analytics/analytics_service.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Core::AnalyticsBackend;
using Core::DependencyStatus;
using engine::log::Level;

// Drives an AnalyticsBackend through its event calls and its dependency check, then reads back
// what reached the events file, the log and App(). Events are written by the calling code without
// Initialize, so those tests need neither a wait nor a frame. The check is started by Initialize
// with the status set beforehand, and an unavailable outcome is logged only when the loop runs a
// frame. Lines reads a file into a vector, giving an empty one if it can't be opened.
std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class AnalyticsTest : public testing::Test {
 protected:
  // The status is set through a static function and outlives the test, so it is put back here;
  // otherwise an unavailable status would leak into whichever test runs next.
  ~AnalyticsTest() override { Core::AnalyticsSdk::SetDependencyStatus(DependencyStatus::Available); }

  tarvix_test::TempDataFolder folder;
  engine::log::LogCapture log;
  engine::Loop loop;
};

TEST_F(AnalyticsTest, EventsAreAppendedAsJsonLines) {
  AnalyticsBackend backend;
  backend.LevelComplete("Tarvix", 12);
  EXPECT_EQ(Lines(folder.Path() + "/analytics.jsonl"),
            std::vector<std::string>{R"({"event":"level_completed","params":{"Tarvix":12}})"});

  backend.RegisterSimpleEvent("settings_opened");
  // 4,000,000,000 is above 2,147,483,647, so a signed 32-bit parameter could not carry it.
  backend.LevelComplete("Tarvix", 4'000'000'000);  // the value is 64-bit
  backend.LevelComplete("quote\"name", 1);
  // The whole file is compared, so this also shows that the first line survives later writes and
  // that an event without parameters has no "params" key.
  EXPECT_EQ(Lines(folder.Path() + "/analytics.jsonl"),
            (std::vector<std::string>{R"({"event":"level_completed","params":{"Tarvix":12}})",
                                      R"({"event":"settings_opened"})",
                                      R"({"event":"level_completed","params":{"Tarvix":4000000000}})",
                                      R"({"event":"level_completed","params":{"quote\"name":1}})"}));
}

TEST_F(AnalyticsTest, AnUnwritableEventsFileDropsTheEventWithAWarning) {
  std::filesystem::create_directory(folder.Path() + "/analytics.jsonl");  // a folder where the file should be
  AnalyticsBackend backend;
  backend.RegisterSimpleEvent("lost");
  EXPECT_EQ(log.Texts(Level::Warning).size(), 1u);
}

TEST_F(AnalyticsTest, AnAvailableCheckStoresTheApplication) {
  Analytics::AnalyticsService service;
  EXPECT_EQ(service.Backend(), nullptr);
  service.Initialize();
  ASSERT_NE(service.Backend(), nullptr);
  // The check runs on another thread, so App() is read only after this wait.
  service.Backend()->WaitForDependencyCheck();
  EXPECT_EQ(service.Backend()->App(), &Core::AnalyticsApp::DefaultInstance());
  // A failure would be logged from a frame, so the empty error list means something only after
  // frames have run.
  loop.RunFrames(2);
  EXPECT_TRUE(log.Texts(Level::Error).empty());
}

TEST_F(AnalyticsTest, MissingDependenciesAreLoggedOnTheMainThreadOnce) {
  // Must come before Initialize, which starts the check that reads this status.
  Core::AnalyticsSdk::SetDependencyStatus(DependencyStatus::UnavailableMissing);
  AnalyticsBackend backend;
  backend.Initialize();
  // The completion runs on the SDK's thread; the log is only written in a frame.
  while (!backend.DependencyCheckEnded()) std::this_thread::yield();
  EXPECT_TRUE(log.Texts(Level::Error).empty()) << "nothing is logged from the worker thread";
  loop.RunFrames(1);
  EXPECT_EQ(log.Texts(Level::Error),
            std::vector<std::string>{"Could not resolve all analytics dependencies: UnavailableMissing"});
  backend.WaitForDependencyCheck();
  loop.RunFrames(1);
  EXPECT_EQ(log.Texts(Level::Error).size(), 1u) << "reported once";
  EXPECT_EQ(backend.App(), nullptr);

  backend.Initialize();
  EXPECT_EQ(log.Texts(Level::Warning).size(), 1u) << "a second start is refused";
}

TEST_F(AnalyticsTest, ABackendGoneBeforeItsCheckEndedLeavesNothingDangling) {
  Core::AnalyticsSdk::SetDependencyStatus(DependencyStatus::UnavailableUpdating);
  {
    AnalyticsBackend backend;
    backend.Initialize();
  }  // joined here; the frame's reporter still holds the shared record
  // The backend is already destroyed, yet its outcome must still be reported, which is why the
  // record is shared and not owned by the backend alone.
  loop.RunFrames(1);
  EXPECT_EQ(log.Texts(Level::Error),
            std::vector<std::string>{"Could not resolve all analytics dependencies: UnavailableUpdating"});
}

}  // namespace
