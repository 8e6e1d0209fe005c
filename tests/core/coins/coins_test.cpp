// CoinsService's rules, events and saves, and CoinsView following the balance.

#include "core/coins/argument_exception.h"
#include "core/coins/coins_service.h"
#include "core/coins/coins_view.h"
#include "engine/core/log.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::ArgumentException;
using Core::CoinsService;
using Core::GameData;

// Checks the coin rules against a real progress file and the coin label against a running loop.
// The Coins fixture writes a starting balance to disk, lets the services load it, then records
// each announced balance with what the file held at that moment. A change is announced first and
// saved second, and a rejected one does neither. The view follows the same event: it shows nothing
// before its first frame, and with a count-up time set it spreads a rise over frames. kMax,
// 2,147,483,647, is the ceiling at which a balance saturates.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A coin service over a fresh data folder whose stored balance is `balance`.
struct Coins {
  // Seeding happens in the initializer list because the file must exist before the services are
  // built and load it. The listener is added after Initialize, so events holds only later changes.
  // It captures this, so the fixture must stay where it was built.
  explicit Coins(std::int32_t balance) : seeded(Seed(balance)) {
    coins.Initialize();
    coins.OnCoinsCountUpdated.Add([this](std::int32_t count) {
      events.push_back(count);
      storedAtEvent = Stored();
    });
  }
  // The balance in the progress file, if there is one.
  std::optional<std::int32_t> Stored() const {
    // The cast gives null both when nothing was read and when the data is of another type; either
    // way there is no balance.
    const auto data = std::dynamic_pointer_cast<GameData>(Core::save_file::Read({}, folder.Progress()));
    return data ? std::optional(data->CoinsCount) : std::nullopt;
  }
  // The stored balance, written before the services load it.
  bool Seed(std::int32_t balance) const {
    GameData stored;
    stored.CoinsCount = balance;
    return Core::save_file::Write(stored, {}, folder.Progress());
  }

  // Declaration order matters: members are built from top to bottom, so the folder exists before
  // seeded writes into it, and the file is written before saveLoad is built.
  tarvix_test::TempDataFolder folder;
  bool seeded;
  Core::SaveLoadService saveLoad;
  Core::SessionProgressService progress{saveLoad};
  CoinsService coins{progress};
  std::vector<std::int32_t> events;
  // Empty until the first event, then the balance on disk during the latest one.
  std::optional<std::int32_t> storedAtEvent;
};

struct Change {
  const char* what;
  std::int32_t balance;
  std::function<void(CoinsService&)> call;
  std::int32_t after;                 // the balance afterwards
  std::vector<std::int32_t> events;   // what listeners received
  bool saved;
  // Null means the call must not throw.
  const char* error = nullptr;        // the argument error's exact message
  // Null means that no warning at all may be logged.
  const char* warning = nullptr;      // the start of the one warning logged
};

TEST(CoinsService, ChangesValidateAnnounceAndSave) {
  // Some limits worth knowing: kMax - 5 plus 6 saturates at kMax with a warning but is still
  // announced and saved, even if the balance was kMax already. The sum decides, not the amount: -5
  // plus kMax gives kMax - 5 without a warning. An unaffordable TryBuy returns false and writes
  // nothing, whereas a negative price passes the balance check and fails in the subtraction.
  const std::vector<Change> cases = {
      {"add", 10, [](CoinsService& c) { c.AddCoins(5); }, 15, {15}, true},
      {"add 0: no event, still saved", 10, [](CoinsService& c) { c.AddCoins(0); }, 10, {}, true},
      {"add a negative amount", 10, [](CoinsService& c) { c.AddCoins(-1); }, 10, {}, false,
       "Can't add -1 coins, must be non-negative!"},
      {"add up to the largest balance", kMax - 5, [](CoinsService& c) { c.AddCoins(5); }, kMax, {kMax}, true},
      {"add past the largest balance: it saturates", kMax - 5, [](CoinsService& c) { c.AddCoins(6); }, kMax, {kMax},
       true, nullptr, "Can't add 6 coins, the balance would overflow!"},
      {"add to the largest balance", kMax, [](CoinsService& c) { c.AddCoins(kMax); }, kMax, {kMax}, true, nullptr,
       "Can't add 2147483647 coins, the balance would overflow!"},
      {"add the largest amount to a negative stored balance", -5, [](CoinsService& c) { c.AddCoins(kMax); },
       kMax - 5, {kMax - 5}, true},
      {"subtract", 10, [](CoinsService& c) { c.SubtractCoins(4); }, 6, {6}, true},
      {"subtract the whole balance", 10, [](CoinsService& c) { c.SubtractCoins(10); }, 0, {0}, true},
      {"subtract 0: no event, still saved", 10, [](CoinsService& c) { c.SubtractCoins(0); }, 10, {}, true},
      {"subtract a negative amount", 10, [](CoinsService& c) { c.SubtractCoins(-3); }, 10, {}, false,
       "Can't subtract -3 coins, must be non-negative!"},
      {"subtract more than the balance", 3, [](CoinsService& c) { c.SubtractCoins(5); }, 3, {}, false,
       "Can't subtract more coins than you have (3 available, subtracting 5"},
      {"buy at the balance", 7, [](CoinsService& c) { EXPECT_TRUE(c.TryBuy(7)); }, 0, {0}, true},
      {"buy above the balance", 7, [](CoinsService& c) { EXPECT_FALSE(c.TryBuy(8)); }, 7, {}, false},
      {"buy at a negative price", 7, [](CoinsService& c) { c.TryBuy(-1); }, 7, {}, false,
       "Can't subtract -1 coins, must be non-negative!"},
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(c.what);
    Coins fixture(c.balance);
    ASSERT_TRUE(fixture.seeded);
    ASSERT_EQ(fixture.coins.CoinsCount(), c.balance);
    // The seeded file would otherwise make an unsaved call look saved.
    std::filesystem::remove(fixture.folder.Progress());
    // Created after the fixture, so warnings from its setup are not counted.
    engine::log::LogCapture log;
    if (c.error != nullptr) {
      try {
        c.call(fixture.coins);
        ADD_FAILURE() << "no argument error";
      } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    } else {
      c.call(fixture.coins);
    }
    EXPECT_EQ(fixture.coins.CoinsCount(), c.after);
    EXPECT_EQ(fixture.events, c.events);
    const auto warnings = log.Texts(engine::log::Level::Warning);
    // An ASSERT, since warnings[0] is read below.
    ASSERT_EQ(warnings.size(), c.warning != nullptr ? 1u : 0u);
    if (c.warning != nullptr) {
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
    }
    // The test removed the file: it is there again only if the call saved.
    EXPECT_EQ(std::filesystem::exists(fixture.folder.Progress()), c.saved);
    // Without a save there is no file and Stored() would be empty, so the value is compared only
    // here.
    if (c.saved) {
      EXPECT_EQ(fixture.Stored(), c.after);
    }
  }
}

TEST(CoinsService, ListenersHearTheNewBalanceInOrderBeforeItIsSaved) {
  Coins fixture(10);
  std::vector<std::string> order;
  fixture.coins.OnCoinsCountUpdated.Add([&](std::int32_t n) { order.push_back("second " + std::to_string(n)); });
  fixture.coins.AddCoins(5);
  // The file still holds the seeded 10 while listeners are told 15, so a listener that needs the
  // new balance must use its argument and not the file.
  EXPECT_EQ(fixture.storedAtEvent, 10) << "the event comes before the save";
  EXPECT_EQ(fixture.Stored(), 15);
  EXPECT_EQ(order, std::vector<std::string>{"second 15"});
  // A price equal to the balance is affordable; one coin more is not.
  EXPECT_TRUE(fixture.coins.CanBuy(15));
  EXPECT_FALSE(fixture.coins.CanBuy(16));
  // The balance survives a restart.
  Core::SaveLoadService again;
  EXPECT_EQ(again.GameData->CoinsCount, 15);
}

TEST(CoinsView, ShowsTheBalanceFromItsFirstFrameUntilItIsDestroyed) {
  Coins fixture(3);
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Coins");

  // No view hears this event, so the 7 shown later (3 + 4) must be read from the service in the
  // view's first frame.
  fixture.coins.AddCoins(4);  // before any view exists
  engine::GameObject& object = scene.CreateObject("CoinsView");
  auto& label = object.AddComponent<engine::Text>();
  label.text = "-";
  auto& view = object.AddComponent<Core::CoinsView>();
  view.Construct(fixture.coins);
  view.SetLabel(&label);
  EXPECT_EQ(label.text, "-") << "nothing before its first frame";

  loop.RunFrames(1);
  EXPECT_EQ(label.text, "7");
  fixture.coins.AddCoins(10);
  // No count-up time was set, so the label changes inside AddCoins without a frame.
  EXPECT_EQ(label.text, "17");
  fixture.coins.SubtractCoins(17);
  EXPECT_EQ(label.text, "0");

  const std::size_t listeners = fixture.coins.OnCoinsCountUpdated.Count();
  engine::Destroy(object);
  // The destruction, and with it the unsubscribing, happens in this frame.
  loop.RunFrames(1);
  EXPECT_EQ(fixture.coins.OnCoinsCountUpdated.Count(), listeners - 1) << "a destroyed view unsubscribes";
  fixture.coins.AddCoins(1);  // would touch freed memory if it had not (the sanitizer build checks)
}

TEST(CoinsView, ARiseCountsUpInItsFramesWhileShownAndAFallShowsAtOnce) {
  Coins fixture(100);
  engine::Loop loop;  // headless: every frame is 1/60 s
  engine::Scene& scene = loop.CreateScene("Coins");
  engine::GameObject& object = scene.CreateObject("CoinsView");
  auto& label = object.AddComponent<engine::Text>();
  auto& view = object.AddComponent<Core::CoinsView>();
  view.Construct(fixture.coins);
  view.SetLabel(&label);
  // 0.5 s at 1/60 s per frame is 30 frames, the number the indices below rely on.
  view.SetCountUpSeconds(0.5f);
  loop.RunFrames(1);
  EXPECT_EQ(label.text, "100") << "the first showing does not count up";

  fixture.coins.AddCoins(900);
  // The rise has been announced, but the label moves only as frames run.
  EXPECT_EQ(label.text, "100");
  std::vector<std::int64_t> shown;
  // shown[i] is the label after i + 1 frames, so index 29 is the 30th frame. The 31st shows that
  // the label stays sorted and doesn't overshoot and come back.
  for (int frame = 0; frame < 31; ++frame) {
    loop.RunFrames(1);
    shown.push_back(std::stoll(label.text));
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
  EXPECT_GT(shown[0], 100);
  EXPECT_LT(shown[28], 1000) << "still on its way a frame before the half second";
  EXPECT_EQ(shown[29], 1000) << "there after 30 frames";
  // After 15 of 30 frames an even count would stand at 550; easing out means more than that has
  // been covered.
  EXPECT_GT(shown[14] - 100, 1000 - shown[14]) << "eased out: past half way at half time";

  // Hidden, it waits; shown again, it counts from where it stood.
  object.SetActive(false);
  // Arrives while the object is inactive. Ten frames pass without movement, so the 30 frames after
  // reactivation must cover the whole way from 1000 to 1060.
  fixture.coins.AddCoins(60);
  loop.RunFrames(10);
  EXPECT_EQ(label.text, "1000");
  object.SetActive(true);
  loop.RunFrames(30);
  EXPECT_EQ(label.text, "1060");

  fixture.coins.SubtractCoins(1000);
  // 1060 - 1000 is shown with no frame in between, because only rises are animated.
  EXPECT_EQ(label.text, "60");
}

}  // namespace
