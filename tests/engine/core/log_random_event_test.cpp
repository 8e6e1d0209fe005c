// The log's capture, the random source's ranges and determinism, and
// engine::Event's ordering and mutation-during-raise rules.

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using engine::log::Level;

// Two captures are open at once. The inner one holds just the two texts logged during its own
// life, while the outer one also receives those two, so its four entries are "hello", the warning,
// the error and "after". Texts filters by level, which is why it gives two of the four.
TEST(Log, CaptureSeesExactTextsAndLevelsAndNests) {
  engine::log::LogCapture outer;
  engine::log::Message("hello");
  {
    engine::log::LogCapture inner;
    engine::log::Warning("Failed to load data!");
    // The arguments after the text fill its {} before it is captured, so Contains has to be asked
    // for the finished "Can't add -5 coins".
    engine::log::Error("Can't add {} coins", -5);
    EXPECT_EQ(inner.Entries().size(), 2u);
    EXPECT_TRUE(inner.Contains(Level::Warning, "Failed to load data!"));
    EXPECT_TRUE(inner.Contains(Level::Error, "Can't add -5 coins"));
    EXPECT_FALSE(inner.Contains(Level::Message, "hello"));
  }
  engine::log::Message("after");
  EXPECT_EQ(outer.Texts(Level::Message), (std::vector<std::string>{"hello", "after"}));
  EXPECT_EQ(outer.Entries().size(), 4u);
}

TEST(Random, IntegerRangeIsHalfOpenAndEmptyRangesGiveMin) {
  engine::random::Seed(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = engine::random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  // The five values are -2 to 2. With 2000 draws, missing one by chance is practically impossible,
  // and the fixed seed makes each run draw the same numbers.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(engine::random::Range(4, 4), 4);
  EXPECT_EQ(engine::random::Range(9, 2), 9);
  // The full 32-bit span must not overflow.
  const int wide = engine::random::Range(INT32_MIN, INT32_MAX);
  EXPECT_LT(wide, INT32_MAX);
}

TEST(Random, FloatRangeIsClosedAndSeedReproducesTheSequence) {
  engine::random::Seed(42);
  std::vector<float> first;
  for (int i = 0; i < 100; ++i) {
    const float v = engine::random::Range(1.5f, 2.5f);
    ASSERT_GE(v, 1.5f);
    ASSERT_LE(v, 2.5f);
    first.push_back(v);
  }
  EXPECT_EQ(engine::random::Range(3.0f, 3.0f), 3.0f);
  // Seeding again restarts the sequence, so the extra draw from the 3.0 to 3.0 range just before
  // cannot shift the values compared below, which must match exactly.
  engine::random::Seed(42);
  for (float expected : first) EXPECT_EQ(engine::random::Range(1.5f, 2.5f), expected);
}

struct Listener {
  std::vector<std::string>* trace;
  std::string name;
  void OnRaise(int v) { trace->push_back(name + std::to_string(v)); }
};

TEST(Event, ListenersRunInOrderAndRemoveByIdOrIdentity) {
  std::vector<std::string> trace;
  engine::Event<int> event;
  Listener a{&trace, "a"}, b{&trace, "b"};
  // A lambda cannot be named again for removal, so the id from Add is kept. The member listeners
  // are removed by object and method instead.
  const auto lambda = event.Add([&](int v) { trace.push_back("l" + std::to_string(v)); });
  event.Add(&a, &Listener::OnRaise);
  event.Add(&b, &Listener::OnRaise);
  event.Raise(1);
  event.Remove(&a, &Listener::OnRaise);
  event.Remove(lambda);
  event.Remove(lambda);                   // not there any more: nothing happens
  event.Remove(&a, &Listener::OnRaise);  // same
  event.Raise(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"l1", "a1", "b1", "b2"}));
}

TEST(Event, ChangesDuringARaiseApplyFromTheNextRaise) {
  std::vector<std::string> trace;
  engine::Event<> event;
  engine::ListenerId second = 0;
  event.Add([&] {
    trace.push_back("first");
    // The id is captured by reference: it is still 0 when this listener is added and has its real
    // value by the first Raise. The second Raise adds one more "added" listener, which would first
    // run in a third.
    event.Remove(second);
    event.Add([&] { trace.push_back("added"); });
  });
  second = event.Add([&] { trace.push_back("second"); });
  event.Raise();
  event.Raise();
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "second", "first", "added"}));
}

}  // namespace
