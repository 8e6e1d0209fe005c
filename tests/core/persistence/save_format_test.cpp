// The save-file format: the reference vectors round-trip byte for byte, and
// damaged or crafted input of every kind is refused without harm.

#include "core/persistence/nrbf.h"
#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Core::GameData;
using Core::SaveCipherSettings;
using Core::SaveRecord;
using Core::SettingsData;
using Core::TarvixData;
namespace save_file = Core::save_file;
namespace nrbf = Core::nrbf;
using Bytes = std::vector<std::uint8_t>;
using tarvix_test::ReadBytes;
using tarvix_test::VectorFile;

// Two digits make one byte: "0aff" gives 0x0a, 0xff. Testing i + 1 against the size drops an odd
// last digit and gives no bytes for an empty string.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Each entry is a vector's file name and its unencrypted bytes in hex, separated by white space. A
// file that cannot be opened gives an empty map, which the count check in the reference-vector
// test catches.
std::map<std::string, Bytes> Plaintexts() {
  std::map<std::string, Bytes> out;
  std::ifstream in(VectorFile("plaintext.tsv"));
  std::string name, hex;
  while (in >> name >> hex) out[name] = FromHex(hex);
  return out;
}

// Relies on a new GameData already owning a TarvixData, whose fields are set without a null check.
std::shared_ptr<GameData> Progress(std::int32_t coins, std::int32_t levels, std::int32_t prepaywall) {
  auto data = std::make_shared<GameData>();
  data->CoinsCount = coins;
  data->TarvixData->LevelsCompleted = levels;
  data->TarvixData->PrePaywallLevelsCompleted = prepaywall;
  return data;
}

// Puts the type and the values into one string, so a single comparison covers both and a refused
// record shows as "null" instead of being dereferenced. The settings digits stand for music, sound
// and vibration in that order: "SettingsData 101" has only the sound off.
std::string Describe(const SaveRecord* record) {
  if (record == nullptr) return "null";
  if (const auto* g = dynamic_cast<const GameData*>(record)) {
    return "GameData " + std::to_string(g->CoinsCount) + " " +
           (g->TarvixData ? std::to_string(g->TarvixData->LevelsCompleted) + " " +
                                std::to_string(g->TarvixData->PrePaywallLevelsCompleted)
                          : "null");
  }
  if (const auto* s = dynamic_cast<const SettingsData*>(record)) {
    return std::string("SettingsData ") + (s->IsMusic ? "1" : "0") + (s->IsSound ? "1" : "0") +
           (s->IsVibration ? "1" : "0");
  }
  if (const auto* t = dynamic_cast<const TarvixData*>(record)) {
    return "TarvixData " + std::to_string(t->LevelsCompleted) + " " + std::to_string(t->PrePaywallLevelsCompleted);
  }
  return "other";
}

struct VectorCase {
  const char* file;
  // What is encoded to reproduce the file. It differs from `loaded` where a null member is stored,
  // as loading replaces the null.
  std::shared_ptr<SaveRecord> values;
  const char* loaded;  // what loading gives, after the null-member rule
  bool nullTarvix;
};

std::vector<VectorCase> VectorCases() {
  // The null is set after building, so encoding has to store a null member: the values describe as
  // "GameData 42 null", yet the file loads as "GameData 42 0 0".
  auto nullTarvix = Progress(42, 0, 0);
  nullTarvix->TarvixData = nullptr;
  return {
      {"progress_0_0_0.gd", Progress(0, 0, 0), "GameData 0 0 0", false},
      {"progress_42_nulltarvix.gd", nullTarvix, "GameData 42 0 0", true},
      {"settings_true_true_true.gd", std::make_shared<SettingsData>(), "SettingsData 111", false},
  };
}

// Checks each layer by itself and then the whole path: file to record, plaintext to record, record
// to plaintext, plaintext to ciphertext, record to file. The check that fails tells whether the
// encoding, the cipher or the file handling changed.
TEST(SaveFormat, ReferenceVectorsLoadAndWritingTheirValuesGivesTheSameBytes) {
  const auto plaintexts = Plaintexts();
  // Stops here if the table is missing or incomplete, before at() below would throw for an absent
  // name.
  ASSERT_EQ(plaintexts.size(), 3u);
  // The IV is part of the settings and not drawn anew for each save, which is what lets the
  // encrypted bytes be compared with a stored file.
  const SaveCipherSettings defaults;
  for (const VectorCase& c : VectorCases()) {
    SCOPED_TRACE(c.file);
    const Bytes file = ReadBytes(VectorFile(c.file));
    const Bytes& plain = plaintexts.at(c.file);

    std::string error;
    bool nullTarvix = false;
    const auto loaded = save_file::Read(defaults, VectorFile(c.file), &error, &nullTarvix);
    EXPECT_EQ(Describe(loaded.get()), c.loaded) << error;
    EXPECT_EQ(nullTarvix, c.nullTarvix);
    EXPECT_EQ(Describe(save_file::Decode(plain).get()), c.loaded);

    // value() throws if encoding failed, so a failure cannot pass for an empty result.
    EXPECT_EQ(save_file::Encode(*c.values).value(), plain);
    EXPECT_EQ(save_file::Encrypt(plain, defaults).value(), file);
    tarvix_test::TempDataFolder folder;
    ASSERT_TRUE(save_file::Write(*c.values, defaults, folder.Progress(), &error)) << error;
    EXPECT_EQ(ReadBytes(folder.Progress()), file);
  }
}

TEST(SaveFormat, ValuesRoundTripAtTheirLimits) {
  // Covers both ends of Int32, negative numbers, flags that differ from their defaults
  // ("SettingsData 010") and a TarvixData that is itself the root.
  const std::vector<std::shared_ptr<SaveRecord>> records = {
      Progress(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), -1),
      Progress(-7, 123456, 99),
      [] {
        auto s = std::make_shared<SettingsData>();
        s->IsMusic = false;
        s->IsVibration = false;
        return s;
      }(),
      std::make_shared<TarvixData>(),
  };
  for (const auto& record : records) {
    const auto back = save_file::Decode(save_file::Encode(*record).value());
    EXPECT_EQ(Describe(back.get()), Describe(record.get()));
  }
}

// A stream built member by member, for records a peer might write.
nrbf::Document SettingsDocument(std::vector<nrbf::Member> members) {
  // Library 2 and root object 1 are fixed here, so a member of a class type has to name library 2,
  // as the Skin member below does.
  nrbf::Document doc;
  doc.libraries[2] = "Core, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  doc.objects[1] = {1, "Core.SettingsData", 2, std::move(members)};
  doc.order = {1};
  return doc;
}
nrbf::Member BoolMember(const char* name, bool value) {
  // The empty class name and library 0 are placeholders: a primitive member refers to neither.
  return {name, nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Boolean, {}, 0, nrbf::Value::Bool(value)};
}

TEST(SaveFormat, MembersAreAssignedByNameAndType) {
  // Only IsSound is stored: the other two keep SetDefault's true.
  auto onlySound = SettingsDocument({BoolMember("<IsSound>k__BackingField", false)});
  EXPECT_EQ(Describe(save_file::Decode(nrbf::Write(onlySound)).get()), "SettingsData 101");

  // A peer's extra members of other types, before and after ours, are read past.
  auto extra = SettingsDocument({
      {"<Volume>k__BackingField", nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32, {}, 0, nrbf::Value::Int(7)},
      BoolMember("<IsMusic>k__BackingField", false),
      {"<Skin>k__BackingField", nrbf::BinaryType::Class, nrbf::PrimitiveType::None, "Core.Skin", 2,
       nrbf::Value::Null()},
  });
  EXPECT_EQ(Describe(save_file::Decode(nrbf::Write(extra)).get()), "SettingsData 011");

  // A GameData without its TarvixData member gets a fresh one.
  nrbf::Document coinsOnly;
  // The version differs from the one in SettingsDocument and the record still loads, so a peer's
  // version number must not matter. The simple name before the comma does, as the crafted streams
  // show.
  coinsOnly.libraries[2] = "Core, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";
  coinsOnly.objects[1] = {1, "Core.GameData", 2,
                          {{"<CoinsCount>k__BackingField", nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32,
                            {}, 0, nrbf::Value::Int(9)}}};
  coinsOnly.order = {1};
  EXPECT_EQ(Describe(save_file::Decode(nrbf::Write(coinsOnly)).get()), "GameData 9 0 0");

  // A known member stored with another type is a damaged record, not a default.
  auto intMusic = SettingsDocument({{"<IsMusic>k__BackingField", nrbf::BinaryType::Primitive,
                                     nrbf::PrimitiveType::Int32, {}, 0, nrbf::Value::Int(0)}});
  // The stored Int32 is 0, which could pass for false. It must be refused rather than converted,
  // and the error must name the member.
  std::string error;
  EXPECT_EQ(save_file::Decode(nrbf::Write(intMusic), &error), nullptr);
  EXPECT_NE(error.find("<IsMusic>k__BackingField is not a Boolean"), std::string::npos) << error;
}

// Hand-edits of the progress vector's plaintext, each of which must be refused.
struct Crafted {
  const char* what;
  std::size_t at;       // byte offset in the progress plaintext
  Bytes replace;        // bytes written there
  // With 0 the stream keeps its length and later offsets stay put. A deletion needs an explicit
  // count: "no message end" writes nothing and erases 1.
  std::size_t erase = 0;  // bytes removed first; 0: as many as `replace` has
};

TEST(SaveFormat, CraftedStreamsAreRefused) {
  // Every case edits its own copy of these bytes, so each refusal comes from one edit alone.
  const Bytes base = Plaintexts().at("progress_0_0_0.gd");
  // Offsets in the progress plaintext: 17 library record, 18 library id,
  // 22 library name length, 82 GameData record, 83 its id, 87 class name
  // length, 101 member count, 105 first member name length, 161 member types,
  // 163 Int32 type, 164 TarvixData class name, 180 its library id,
  // 184 GameData library id, 188 coins, 192 the reference record, 193 its id,
  // 197 the TarvixData record, 198 its id, 219 its member count.
  const std::vector<Crafted> cases = {
      {"bad header version", 9, {2}},
      {"no header", 0, {5}},
      {"unknown record type", 17, {0x2a}},
      {"library name longer than the stream", 22, {0xff, 0xff, 0xff, 0xff, 0x07}, 1},
      {"length varint of six bytes", 22, {0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, 1},
      {"member count far beyond the stream", 101, {0xff, 0xff, 0xff, 0x7f}, 4},
      {"negative member count", 101, {0xff, 0xff, 0xff, 0xff}, 4},
      {"bad binary type", 161, {9}, 1},
      {"bad primitive type", 163, {4}, 1},
      {"class refers to an undeclared library", 184, {7, 0, 0, 0}, 4},
      {"member type refers to an undeclared library", 180, {7, 0, 0, 0}, 4},
      {"reference to a missing object", 193, {4, 0, 0, 0}, 4},
      {"reference to the library", 193, {2, 0, 0, 0}, 4},
      {"reference to the root itself", 193, {1, 0, 0, 0}, 4},
      {"reference to object 0", 193, {0, 0, 0, 0}, 4},
      {"duplicate object id", 198, {1, 0, 0, 0}, 4},
      {"root id of the library", 1, {2, 0, 0, 0}, 4},
      {"root id missing", 1, {9, 0, 0, 0}, 4},
      {"wrong library simple name", 23, {'X'}, 1},
      {"unknown root class", 88, {'X'}, 1},
      {"no message end", base.size() - 1, {}, 1},
      // 106 the first member name's '<', 107 its 'C'.
      {"one bit flipped in a member name (a lead byte alone)", 107, {0xc3}},
      {"an overlong form in a member name", 107, {0xc1, 0x83}},
      {"a surrogate in the class name", 88, {0xed, 0xa0, 0x80}},
      {"a code point past U+10FFFF in the library name", 23, {0xf4, 0x90, 0x80, 0x80}},
  };
  // Several edits keep the length so that only the intended check can fail. The surrogate replaces
  // three bytes of the class name with three, leaving the stored name length right. The overlong
  // library name length puts five bytes in place of one: 0xff four times and 0x07 decode to
  // 2147483647.
  for (const Crafted& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = base;
    const std::size_t erase = c.erase != 0 ? c.erase : c.replace.size();
    // Erasing past the end would be undefined, so a wrong offset in the table fails here first.
    ASSERT_LE(c.at + erase, bytes.size());
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                bytes.begin() + static_cast<std::ptrdiff_t>(c.at + erase));
    // Inserting at the offset just erased lets the replacement be longer or shorter than what it
    // replaces.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(c.at), c.replace.begin(), c.replace.end());
    std::string error;
    EXPECT_EQ(save_file::Decode(bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  // Well-formed UTF-8 in a name it does not know is a member to skip.
  Bytes accented = base;
  // 0xc3 0xa9 is one two-byte character written over two single-byte ones, so the name's byte
  // length still holds. The coins member is no longer recognised and CoinsCount keeps its default.
  accented[107] = 0xc3;
  accented[108] = 0xa9;
  std::string error;
  EXPECT_EQ(Describe(save_file::Decode(accented, &error).get()), "GameData 0 0 0") << error;
}

TEST(SaveFormat, EveryTruncationAndEveryByteFlipIsHandled) {
  // Whatever a damaged file decodes to, the reader never crashes, hangs or
  // over-reads (the sanitizer build checks the last); truncations never load.
  for (const auto& [name, plain] : Plaintexts()) {
    SCOPED_TRACE(name);
    // Starts with the empty stream and stops one byte short of the full length, at which the
    // plaintext does load.
    for (std::size_t n = 0; n < plain.size(); ++n) {
      EXPECT_EQ(save_file::Decode(std::span(plain.data(), n)), nullptr) << "length " << n;
    }
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Edge values of a byte, and of a length stored seven bits at a time: 0x7f is the largest
      // that fits one byte, 0x80 announces another. The result is not checked because some edits
      // are still valid: 0x01 at offset 188 of the progress plaintext just gives one coin. One may
      // also equal the byte already there.
      for (const std::uint8_t value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
        Bytes bytes = plain;
        bytes[i] = value;
        (void)save_file::Decode(bytes);
      }
    }
  }
}

// Builds the stream by hand as a header, a library record and 1000 objects, each opening inside
// the member of the one before. No innermost value or end record follows, so the reader has to
// give up on depth before it runs out of bytes.
TEST(SaveFormat, ObjectsNestedInlineAreBounded) {
  // A value-type member holding an object inline, nested deeper than any save.
  Bytes stream = {0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0};
  const std::string lib = "Core";
  // Record type 12 declares library 2, which every object below refers to. Without it the stream
  // would be refused for an undeclared library instead of its depth.
  stream.push_back(12);
  for (int b : {2, 0, 0, 0}) stream.push_back(static_cast<std::uint8_t>(b));
  stream.push_back(static_cast<std::uint8_t>(lib.size()));
  stream.insert(stream.end(), lib.begin(), lib.end());
  const std::string cls = "Core.Box", member = "inner";
  for (int depth = 0; depth < 1000; ++depth) {
    stream.push_back(5);
    // Ids from 10 up differ from each other and from the library's 2, so no duplicate id stops the
    // reader early.
    const std::int32_t id = depth + 10;
    // Low byte first: at depth 256 the id 266 is written as 10, 1, 0, 0.
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    // A single length byte is enough because these names are shorter than 128 bytes.
    stream.push_back(static_cast<std::uint8_t>(cls.size()));
    stream.insert(stream.end(), cls.begin(), cls.end());
    for (int b : {1, 0, 0, 0}) stream.push_back(static_cast<std::uint8_t>(b));
    stream.push_back(static_cast<std::uint8_t>(member.size()));
    stream.insert(stream.end(), member.begin(), member.end());
    stream.push_back(4);  // Class
    stream.push_back(static_cast<std::uint8_t>(cls.size()));
    stream.insert(stream.end(), cls.begin(), cls.end());
    // The first 2 is the library of the member's type, the second that of the object itself. The
    // member's value comes next, and that is the record the next pass writes.
    for (int b : {2, 0, 0, 0, 2, 0, 0, 0}) stream.push_back(static_cast<std::uint8_t>(b));
  }
  std::string error;
  EXPECT_FALSE(nrbf::Read(stream, &error).has_value());
  // The message is checked because the unfinished stream would be refused anyway once its bytes
  // ran out.
  EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
}

TEST(SaveFormat, BadCiphertextAndBadSettingsAreRefused) {
  const Bytes file = ReadBytes(VectorFile("settings_true_true_true.gd"));
  SaveCipherSettings wrongKey;
  wrongKey.encryptKey[0] = 'A';
  SaveCipherSettings wrongIv;
  wrongIv.encryptIV[0] = 'A';  // CBC: only the first block changes, which breaks the header
  SaveCipherSettings shortKey{"0123456789", SaveCipherSettings{}.encryptIV};
  SaveCipherSettings longIv{SaveCipherSettings{}.encryptKey, "WLXQZRPTYUJSKMNVX"};
  // 30 letters and a two-byte character make 32 bytes, a valid AES key size, so only the check for
  // ASCII can refuse this key.
  SaveCipherSettings nonAscii{"TQZWLRKPNMXVJSUYRZQTWKLPXMNVYJ\xc3\xa9", SaveCipherSettings{}.encryptIV};

  struct Case {
    const char* what;
    Bytes bytes;
    SaveCipherSettings cipher;
  };
  // An empty cipher means the default settings, so only the bytes are wrong in the first five
  // cases. Dropping one byte breaks the multiple of 16, while dropping a whole block keeps it and
  // has to be caught after decryption. Without its first block, the file's second is combined with
  // the IV instead of the ciphertext it was chained to, which garbles the header.
  const std::vector<Case> cases = {
      {"empty file", {}, {}},
      {"one byte short of a block", Bytes(file.begin(), file.end() - 1), {}},
      {"last block missing", Bytes(file.begin(), file.end() - 16), {}},
      {"first block missing", Bytes(file.begin() + 16, file.end()), {}},
      {"garbage", Bytes(file.size(), 0x5a), {}},
      {"wrong key", file, wrongKey},
      {"wrong IV", file, wrongIv},
      {"key of 10 characters", file, shortKey},
      {"IV of 17 characters", file, longIv},
      {"key with a non-ASCII character", file, nonAscii},
  };
  tarvix_test::TempDataFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tarvix_test::WriteBytes(folder.Settings(), c.bytes);
    std::string error;
    EXPECT_EQ(save_file::Read(c.cipher, folder.Settings(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Errors may end up in a log, so no refusal may quote the key, not even one about the key
    // itself.
    EXPECT_EQ(error.find(c.cipher.encryptKey), std::string::npos) << "the key leaked into: " << error;
  }
  // Keys of 16 and 24 characters select AES-128 and AES-192 and round-trip.
  for (const char* key : {"0123456789abcdef", "0123456789abcdef01234567"}) {
    // The IV stays the same for both keys, since the AES block is 16 bytes whatever the key size.
    const SaveCipherSettings cipher{key, SaveCipherSettings{}.encryptIV};
    ASSERT_TRUE(save_file::Write(SettingsData{}, cipher, folder.Settings()));
    EXPECT_EQ(Describe(save_file::Read(cipher, folder.Settings()).get()), "SettingsData 111");
  }
}

TEST(SaveFormat, FilesThatAreNotSavesAreNotRead) {
  tarvix_test::TempDataFolder folder;
  std::string error;
  EXPECT_EQ(save_file::Read({}, folder.Path(), &error), nullptr) << "a folder";
  // The reason is checked too, so that a folder is turned away for what it is and not through a
  // failed read or decryption.
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  // Zeros would fail to decrypt as well, so the "too large" message shows that the size is checked
  // first. It also has to replace the folder's message still held in `error`.
  tarvix_test::WriteBytes(folder.Progress(), Bytes(save_file::kMaxFileBytes + 16, 0));
  EXPECT_EQ(save_file::Read({}, folder.Progress(), &error), nullptr);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
