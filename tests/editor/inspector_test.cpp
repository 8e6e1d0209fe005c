// The inspector on levels built as the editor builds them: the registry's
// fields with their values, defaults and ranges; a refused value carries
// exactly the message --check-content prints for the same value in the
// file, and changes nothing; a nested template's fields come from its file
// and an edit becomes the node's override, undone as one step.

#include "editor/inspector.h"

#include "app/application.h"
#include "app/content_check.h"
#include "engine/data/registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using editor::InspectorField;
using editor::Json;
using editor::LevelDocument;

// The tests build their levels in memory under this name; it opens each refusal message, so Apply
// and CheckLevelText must be given the same one for their texts to be equal.
constexpr const char* kFile = "levels/inspected.json";

// Registers the application's components before each test and looks fields up through an inspector
// over the real content folder. The registry is declared first, so it is destroyed after the
// inspector that was built from it.
struct InspectorTest : ::testing::Test {
  engine::Registry registry;
  std::unique_ptr<editor::Inspector> inspector;
  void SetUp() override {
    app::Application::RegisterComponents(registry);
    inspector = std::make_unique<editor::Inspector>(registry, TARVIX_CONTENT_DIR);
  }
  InspectorField Field(const LevelDocument& doc, const std::string& node, const std::string& component,
                       const std::string& name) {
    // A missing field fails the test with its place named, yet the caller still gets an empty
    // field, so the checks after it run on without reading an absent optional.
    const auto field = inspector->Find(doc.Level(), node, component, name);
    EXPECT_TRUE(field.has_value()) << component << "." << name << " at " << node;
    return field.value_or(InspectorField{});
  }
};

const editor::PaletteEntry& Entry(const std::string& label) {
  const auto& palette = editor::Palette();
  const auto it = std::find_if(palette.begin(), palette.end(), [&](const auto& e) { return e.label == label; });
  EXPECT_NE(it, palette.end()) << label;
  return *it;
}

TEST_F(InspectorTest, ShowsTheRegisteredFieldsWithValuesDefaultsAndRanges) {
  const LevelDocument doc = LevelDocument::NewLevel("Inspected");
  const auto components = inspector->Inspect(doc.Level(), "");
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].type, "LevelService");
  EXPECT_FALSE(components[0].fromTemplate);

  const InspectorField grace = Field(doc, "", "LevelService", "_firstDelay");
  EXPECT_EQ(grace.value, 1.5);
  // `own` tells a value written in the node from one filled in: the new level writes 1.5 for this
  // field, while `_par` below is absent and reads as its default of 0.
  EXPECT_TRUE(grace.own);
  EXPECT_EQ(grace.RangeText(), "from 0 to 60");
  EXPECT_EQ(grace.pointer, "/components/0/_firstDelay");
  const InspectorField par = Field(doc, "", "LevelService", "_par");
  EXPECT_FALSE(par.own) << "the new level leaves its par to the default";
  EXPECT_EQ(par.value, 0);
  const InspectorField backdrop = Field(doc, "", "LevelService", "_backgroundType");
  EXPECT_EQ(backdrop.choices, (std::vector<std::string>{"City", "Desert", "Hills", "Harbour", "Snow"}));
  EXPECT_EQ(editor::Inspector::Show(backdrop), "City");

  // A reference field is shown but not edited here.
  const InspectorField audio = Field(doc, "/children/2", "ObstacleService", "_audioFacade");
  EXPECT_FALSE(audio.editable);
  EXPECT_TRUE(inspector->Inspect(doc.Level(), "/children/99").empty());
}

// Each refusal is the loader's own message for the value at its place in the
// file, the same text as --check-content prints for a file holding it.
TEST_F(InspectorTest, RefusesValuesTheLoaderRefusesWithItsMessage) {
  LevelDocument doc = LevelDocument::NewLevel("Inspected");
  const std::string enemy = doc.Place(Entry("Red enemy"), 4.5, -4.5);
  // The `_firstDelay` values lie on both sides of its range of 0 to 60; the rest are too small,
  // fractional, or a name that is not among the choices.
  const struct {
    std::string node, component, field;
    Json value;
  } refused[] = {
      {"", "LevelService", "_firstDelay", 700},
      {"", "LevelService", "_firstDelay", -0.5},
      {"", "LevelService", "_bulletsForLevel", 0},
      {"", "LevelService", "_bulletsForLevel", 2.5},
      {"", "LevelService", "_backgroundType", "Moon"},
      {enemy, "EnemyPoint", "_enemyType", "Blue"},
  };
  for (const auto& c : refused) {
    const InspectorField field = Field(doc, c.node, c.component, c.field);
    const std::uint64_t revision = doc.Revision();
    const std::string message = inspector->Apply(doc, kFile, field, c.value);
    EXPECT_EQ(doc.Revision(), revision) << "a refused value changes nothing";

    // Set takes the value that Apply refused, so a copy can hold it for the checker while `doc`
    // stays as it was for the next case.
    LevelDocument written = doc;
    ASSERT_TRUE(written.Set(field.pointer, c.value));
    const std::vector<std::string> check = app::CheckLevelText(registry, TARVIX_CONTENT_DIR, kFile, written.Write());
    ASSERT_FALSE(check.empty()) << c.field;
    EXPECT_EQ(message, check.front());
  }
  const InspectorField grace = Field(doc, "", "LevelService", "_firstDelay");
  // An empty message means the value was taken, and one undo brings the old one back.
  EXPECT_EQ(inspector->Apply(doc, kFile, grace, 2.5), "");
  EXPECT_EQ(doc.Level()["components"][0]["_firstDelay"], 2.5);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.Level()["components"][0]["_firstDelay"], 1.5);
}

TEST_F(InspectorTest, ATemplatesFieldsComeFromItsFileAndEditsBecomeOverrides) {
  LevelDocument doc = LevelDocument::NewLevel("Inspected");
  const std::string plank = doc.Place(Entry("Plank"), 3, -2);
  const std::string before = doc.Write();
  const InspectorField durability = Field(doc, plank, "WoodLogic", "_bulletDurabilityDecrease");
  EXPECT_EQ(durability.value, 1) << "the template file's value";
  EXPECT_FALSE(durability.own);
  // The node has no overrides yet; the pointer already names the place where an edit would be
  // written.
  EXPECT_EQ(durability.pointer, plank + "/overrides/0/_bulletDurabilityDecrease");

  // Applying creates the overrides array with one entry that holds the component's type and the
  // changed field alone.
  EXPECT_EQ(inspector->Apply(doc, kFile, durability, 2), "");
  EXPECT_EQ(doc.Level()[Json::json_pointer(plank)]["overrides"],
            Json::parse(R"([{"type": "WoodLogic", "_bulletDurabilityDecrease": 2}])"));
  const InspectorField edited = Field(doc, plank, "WoodLogic", "_bulletDurabilityDecrease");
  EXPECT_TRUE(edited.own);
  EXPECT_EQ(edited.value, 2);
  // A field of another component of the file gets an entry of its own.
  const InspectorField size = Field(doc, plank, "BoxCollider2D", "size");
  EXPECT_EQ(size.value, Json::array({3, 0.4}));
  EXPECT_EQ(inspector->Apply(doc, kFile, size, Json::array({4, 0.4})), "");
  // WoodLogic holds entry 0, so the collider's override is entry 1.
  EXPECT_EQ(doc.Level()[Json::json_pointer(plank)]["overrides"][1]["size"], Json::array({4, 0.4}));
  EXPECT_TRUE(app::CheckLevelText(registry, TARVIX_CONTENT_DIR, kFile, doc.Write()).empty())
      << "the loader takes the overrides";
  // Refused at the override's place.
  const std::string refused = inspector->Apply(doc, kFile, Field(doc, plank, "BoxCollider2D", "size"), Json::array({0, 1}));
  // rfind from position 0 matches only at the start, so this checks the file, the override and the
  // element, here size/0 for the width of 0, and leaves the wording after it open.
  EXPECT_EQ(refused.rfind(std::string(kFile) + ": " + plank + "/overrides/1/size/0: ", 0), 0u) << refused;

  // Two undos for the two accepted edits; the refused one left no step on the stack.
  ASSERT_TRUE(doc.Undo());
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.Write(), before) << "each edit is one step, and the node is as placed";
}

TEST(InspectorStep, StepsEachKindOfValue) {
  using engine::ValueKind;
  const auto field = [](ValueKind kind, Json value, std::vector<std::string> choices = {}) {
    InspectorField f;
    f.kind = kind;
    f.value = std::move(value);
    f.choices = std::move(choices);
    return f;
  };
  const std::vector<std::string> backdrops{"City", "Desert", "Snow"};
  // Integers move by 1 and floats by 0.1, and a Vec2 moves both parts together: (3, 0.4) becomes
  // (3.1, 0.5). A bool flips, and an enum wraps at both ends. The last case gives the choice by
  // index, 1 for Desert, and the step answers with the name Snow.
  const struct {
    InspectorField field;
    int direction;
    Json expected;
  } cases[] = {
      {field(ValueKind::Int32, 3), 1, 4},
      {field(ValueKind::Int32, 3), -1, 2},
      {field(ValueKind::Float, 1.5), 1, 1.6},
      {field(ValueKind::Float, 0.1), -1, 0.0},
      {field(ValueKind::Vec2, Json::array({3, 0.4})), 1, Json::array({3.1, 0.5})},
      {field(ValueKind::Bool, true), 1, false},
      {field(ValueKind::Enum, "Snow", backdrops), 1, "City"},
      {field(ValueKind::Enum, "City", backdrops), -1, "Snow"},
      {field(ValueKind::Enum, 1, backdrops), 1, "Snow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor::Inspector::Stepped(c.field, c.direction), c.expected) << c.field.value.dump();
  }
}

}  // namespace
