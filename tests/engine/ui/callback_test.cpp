// engine::Callback: combining, taking apart by identity, and running while
// the field that holds it changes.

#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

struct Switcher {
  Trace* trace;
  void SwitchScene() { trace->push_back("switch"); }
  void SkipLevel() { trace->push_back("skip"); }
};

TEST(Callback, CombinesInOrderAndRemovesTheLastMatchByIdentity) {
  Trace trace;
  Switcher s{&trace};
  const engine::Action reactivate = [&] { trace.push_back("reactivate"); };
  const engine::Action switchScene = engine::Action::Of(&s, &Switcher::SwitchScene);

  // A sequence's full continuation: the level switch, then the canvas back.
  engine::Action hidden = switchScene + reactivate;
  hidden();
  EXPECT_EQ(trace, (Trace{"switch", "reactivate"}));

  // A completed offer swaps the continuation: the switch goes (named by a new
  // Of for the same object and method), the skip comes after the canvas.
  hidden -= engine::Action::Of(&s, &Switcher::SwitchScene);
  hidden += engine::Action::Of(&s, &Switcher::SkipLevel);
  trace.clear();
  hidden();
  EXPECT_EQ(trace, (Trace{"reactivate", "skip"}));

  // Removing what is not there changes nothing; a lambda matches its copies only.
  const engine::Action lookalike = [&] { trace.push_back("reactivate"); };
  EXPECT_EQ(hidden - switchScene, hidden);
  EXPECT_EQ(hidden - lookalike, hidden);
  EXPECT_EQ((hidden - reactivate).Count(), 1u);

  // A whole list is removed where it last occurs as a run; a broken run stays.
  const engine::Action ab = reactivate + switchScene;
  const engine::Action list = ab + reactivate + ab;
  EXPECT_EQ(list - ab, ab + reactivate);
  EXPECT_EQ(reactivate + lookalike + switchScene - ab, reactivate + lookalike + switchScene);
  EXPECT_FALSE(ab - ab);
  engine::Action empty;
  EXPECT_FALSE(empty);
  empty();  // does nothing
  EXPECT_EQ(empty - ab, empty);
}

TEST(Callback, RunsTheListItStartedWithWhenItsHolderChangesMeanwhile) {
  Trace trace;
  engine::Action field;
  field = engine::Action([&] {
            trace.push_back("first");
            field = [&] { trace.push_back("replacement"); };
          }) +
          engine::Action([&] { trace.push_back("second"); });
  field();
  field();
  EXPECT_EQ(trace, (Trace{"first", "second", "replacement"}));
}

}  // namespace
