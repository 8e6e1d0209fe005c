// The numbers a designer may give the game's tuning fields, as every module
// registers them: each range is readable from the registry (what an inspector
// shows) and the loader takes both ends and refuses a step beyond either,
// naming the file, the JSON pointer and the range.

#include "app/application.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace {

// One expected range. The defaulted flags let most rows stop after max, which makes both ends
// inclusive.
struct RangeRow {
  const char* type;
  const char* field;
  double min, max;
  // True when the minimum itself is refused, as for a mass or radius of 0.
  bool aboveMin = false;
  bool vector = false;  // a 2-vector field: both axes are bounded
};

// Seventeen significant digits let a double survive the trip through text. Value(20, false) gives
// "20", and Value(21, true) gives "[21, 21]", with both axes at the same number.
std::string Value(double v, bool vector) {
  std::ostringstream text;
  text << std::setprecision(17) << v;  // 20 stays 20: an integer field takes it
  const std::string n = text.str();
  return vector ? "[" + n + ", " + n + "]" : n;
}

// Each row is checked twice: against the registered range, then by loading four small templates,
// two that must be taken and two that must be refused.
TEST(ContentRanges, EveryTuningFieldTakesItsRangeAndRefusesBeyondIt) {
  const RangeRow rows[] = {
      {"WoodLogic", "_bulletDurabilityDecrease", 0, 20},
      {"DynamiteLogic", "_bulletDurabilityDecrease", 0, 20},
      {"RollingShape", "_bulletDurabilityDecrease", 0, 20},
      {"RagdollEnemy", "_bulletDurabilityDecrease", 0, 20},
      {"DynamiteInspector", "_force", 5, 50},
      {"DynamiteInspector", "_radius", 1, 20},
      {"DynamiteInspector", "_explosiveDelayDivider", 10, 50},
      {"Bullet", "_bulletSpeed", 10, 50},
      {"MovingPlatform", "_speed", 0, 3},
      {"MovingPlatform", "_delayOnPoint", 0, 5},
      {"MovingPoint", "_gizmosRadius", 0, 1},
      {"EnemyAnimator", "_minAnimationInterval", 3, 5},
      {"EnemyAnimator", "_maxAnimationInterval", 5, 10},
      {"LevelService", "_bulletsForLevel", 1, 100},
      {"LevelService", "_firstDelay", 0, 60},
      {"BulletsPool", "_capacity", 0, 1000},
      {"BoxCollider2D", "size", 0, engine::kWorldBound, true, true},
      {"CapsuleCollider2D", "size", 0, engine::kWorldBound, true, true},
      {"CircleCollider2D", "radius", 0, engine::kWorldBound, true},
      {"BoxCollider2D", "offset", -engine::kWorldBound, engine::kWorldBound, false, true},
      {"Rigidbody2D", "mass", 0, engine::kNumberLimit, true},
  };
  engine::Registry registry;
  app::Application::RegisterComponents(registry);
  engine::Loop loop;
  engine::TemplateLibrary library(registry, loop);
  // Counts across all rows, so every load has a path of its own and cannot meet an earlier
  // template under the same name.
  int file = 0;
  for (const RangeRow& row : rows) {
    SCOPED_TRACE(std::string(row.type) + "." + row.field);
    const engine::TypeInfo* info = registry.Find(row.type);
    // The pointers are dereferenced next, so a missing type or field ends the whole test, leaving
    // later rows unchecked.
    ASSERT_NE(info, nullptr);
    const engine::FieldInfo* field = info->FindField(row.field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->range.has_value()) << "no range registered";
    EXPECT_EQ(field->range->min, row.min);
    EXPECT_EQ(field->range->max, row.max);
    EXPECT_EQ(field->range->aboveMin, row.aboveMin);

    // Builds a template with one component and one field, such as {"components": [{"type":
    // "Bullet", "_bulletSpeed": 10}]}. A refusal leaves as a ContentError for the caller to catch.
    auto load = [&](double v) {
      const std::string path = "prefabs/range_" + std::to_string(file++) + ".json";
      library.LoadText(path, std::string(R"({"components": [{"type": ")") + row.type + "\", \"" + row.field +
                                 "\": " + Value(v, row.vector) + "}]}");
      return path;
    };
    // A whole step keeps integer fields integral, so a refusal is about the range and not the
    // number's type. Narrow ranges use a quarter: _gizmosRadius, 0 to 1, must take 0 and 1 and
    // refuse -0.25 and 1.25.
    const double step = row.max - row.min >= 2 ? 1 : 0.25;
    for (double ok : {row.aboveMin ? row.min + step : row.min, row.max}) {
      EXPECT_NO_THROW(load(ok)) << ok;
    }
    // With an exclusive minimum the bound itself is the bad value, so 0 is tried instead of a
    // number below it.
    for (double bad : {row.aboveMin ? row.min : row.min - step, row.max + step}) {
      try {
        load(bad);
        ADD_FAILURE() << bad << " was taken";
      } catch (const engine::ContentError& e) {
        // Both axes of a vector are out of range, and the error must point at the first, as in
        // /components/0/size/0. A scalar's pointer ends at the field name.
        EXPECT_EQ(e.JsonPath(), std::string("/components/0/") + row.field + (row.vector ? "/0" : ""));
        EXPECT_NE(e.Detail().find(field->range->Text()), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
