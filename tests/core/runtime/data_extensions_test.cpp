// DataExtensions: squared distances, and records through JSON text and back
// (every value form, defaults kept for missing fields, clear errors).

#include "core/runtime/data_extensions.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using CodeBase::Data::DataExtensions;

// Checks that described records survive conversion to JSON text and back, and that bad text is
// reported by field. Inner and Record list their members in Describe, which ties each JSON name to
// a member pointer. One test changes a record, writes it, reads it back and compares the two as a
// whole. Others read partial or wrong text and check the kept defaults or the exact error message.
enum class Kind : std::int32_t { Plain = 0, Heavy = 1 };

// Count starts at 3, not 0, so a default that was kept can be told from a value that was merely
// zeroed.
struct Inner {
  std::int32_t Count = 3;
  std::vector<float> Weights;
  static void Describe(engine::TypeBuilder<Inner>& t) { t.Field("Count", &Inner::Count).Field("Weights", &Inner::Weights); }
  bool operator==(const Inner&) const = default;
};

struct Record {
  bool On = true;
  // Above 2147483647, the largest signed 32-bit value, so it comes back intact only if it is
  // handled as unsigned.
  std::uint32_t Big = 4000000000u;
  double Precise = 0.1;
  std::string Name = "pet";
  engine::Vec3 Where{1, 2, 3};
  engine::Vec2i Cell{4, 5};
  engine::Color Tint{0.5f, 0.25f, 1, 1};
  Kind Type = Kind::Heavy;
  std::array<std::int32_t, 2> Pair{7, 8};
  std::vector<Inner> Items{Inner{1, {0.5f}}, Inner{}};
  // The order of the Field calls is the order in the written text, which the round-trip test
  // checks for the first three.
  static void Describe(engine::TypeBuilder<Record>& t) {
    t.Field("On", &Record::On)
        .Field("Big", &Record::Big)
        .Field("Precise", &Record::Precise)
        .Field("Name", &Record::Name)
        .Field("Where", &Record::Where)
        .Field("Cell", &Record::Cell)
        .Field("Tint", &Record::Tint)
        .Field("Type", &Record::Type)
        .Field("Pair", &Record::Pair)
        .Field("Items", &Record::Items);
  }
  bool operator==(const Record&) const = default;
};

TEST(DataExtensions, SqrMagnitudeIsTheSquaredDistance) {
  // The differences are 3, 4 and 12, so the result is 169 with no square root taken.
  EXPECT_FLOAT_EQ(DataExtensions::SqrMagnitudeTo({1, 2, 3}, {4, 6, 15}), 9 + 16 + 144);
  EXPECT_FLOAT_EQ(DataExtensions::SqrMagnitudeTo({-1, 0, 0}, {-1, 0, 0}), 0);
}

TEST(DataExtensions, ARecordGoesToJsonAndBackWhole) {
  Record r;
  // The values set here differ from the defaults, so a field lost on the way would come back as
  // its default and break the comparison.
  r.On = false;
  // The inner quotes have to be escaped in the text and restored on reading.
  r.Name = "dog \"Rex\"";
  r.Type = Kind::Plain;
  r.Items[1].Weights = {1, 2};
  const std::string json = DataExtensions::ToJson(r);
  // The first 42 characters fix the field order, the lack of spaces, the unsigned number and the
  // short form 0.1.
  EXPECT_EQ(json.substr(0, 42), R"({"On":false,"Big":4000000000,"Precise":0.1)");
  EXPECT_EQ(DataExtensions::ToDeserialized<Record>(json), r);
}

TEST(DataExtensions, MissingFieldsKeepTheirDefaultsAndBadTextIsAClearError) {
  // A list in the text replaces the default list: Items shrinks from two elements to one, whose
  // missing Weights stays empty.
  const Record partial = DataExtensions::ToDeserialized<Record>(R"({"Name": "cat", "Items": [{"Count": 9}]})");
  EXPECT_EQ(partial.Name, "cat");
  EXPECT_EQ(partial.Where, (engine::Vec3{1, 2, 3}));
  ASSERT_EQ(partial.Items.size(), 1u);
  EXPECT_EQ(partial.Items[0], (Inner{9, {}}));

  // Each message starts with the path to the bad value, with list positions counted from 0:
  // /Items/0/Weights/1 is the second weight of the first item. The root is a lone slash. Numbers
  // such as 1e308 are valid doubles but still fall outside the accepted range.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"Nope": 1})", "/Nope: unknown field 'Nope'"},
      {R"({"Big": -1})", "/Big: expected unsigned 32-bit integer, found a number out of range"},
      {R"({"Items": [{"Count": "many"}]})", "/Items/0/Count: expected 32-bit integer, found string"},
      {R"({"Where": [1, 2]})", "/Where: expected 3-vector [x, y, z], found array"},
      {R"({"Pair": [1]})", "/Pair: expected list of 2 x 32-bit integer, found 1 elements"},
      {R"([1, 2])", "/: expected an object of the record's fields, found array"},
      {R"({"Precise": 1e308})", "/Precise: expected a number from -1000000 to 1000000, found 1e+308"},
      {R"({"Items": [{"Weights": [1, -1e39]}]})", "/Items/0/Weights/1: expected a number from -1000000 to 1000000, found -1e+39"},
  };
  for (const auto& [text, message] : bad) {
    try {
      DataExtensions::ToDeserialized<Record>(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const engine::RecordJsonError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // Here the text itself cannot be parsed or the number exceeds a double, so just the error type
  // is checked, not its wording.
  EXPECT_THROW(DataExtensions::ToDeserialized<Record>("{oops"), engine::RecordJsonError);
  EXPECT_THROW(DataExtensions::ToDeserialized<Record>(R"({"Precise": 1e999})"), engine::RecordJsonError);
}

}  // namespace
