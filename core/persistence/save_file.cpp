/*
 * Turns a save record into an encrypted file and back. Writing goes from record to object
 * document, byte stream, ciphertext and atomic file replacement; loading runs the same steps
 * backwards and ends in a fresh record filled member by member. Nothing is shared between calls:
 * settings, path and error text are passed in. Each step stops at its first fault and gives a
 * reason, and Load sorts those faults into outcomes that tell the caller whether the file was
 * unreadable or its content bad.
 */
#include "core/persistence/save_file.h"

#include "core/persistence/nrbf.h"
#include "engine/platform/file_access.h"

#include <openssl/evp.h>

#include <algorithm>

namespace Core::save_file {
namespace {

using nrbf::BinaryType;
using nrbf::ClassObject;
using nrbf::Member;
using nrbf::PrimitiveType;
using nrbf::Value;

// The library and the ids the standard writer hands out: root 1, then the
// library 2, then the referenced record 3.
constexpr const char* kLibraryName = "Core, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::int32_t kNestedId = 3;

// Encode writes these names and the Build functions match them exactly, so they are part of the
// file format. Changing a class name makes existing saves load as Corrupt; changing a member name
// is quieter, since the stored member is then skipped and the default stays.
constexpr const char* kGameDataClass = "Core.GameData";
constexpr const char* kTarvixDataClass = "Core.TarvixData";
constexpr const char* kSettingsDataClass = "Core.SettingsData";

// Properties are stored under their compiler-made backing field names; the
// inherited public counters under their plain names.
constexpr const char* kCoinsCount = "<CoinsCount>k__BackingField";
constexpr const char* kTarvixDataMember = "<TarvixData>k__BackingField";
constexpr const char* kLevelsCompleted = "LevelsCompleted";
constexpr const char* kPrePaywallLevelsCompleted = "PrePaywallLevelsCompleted";
constexpr const char* kIsMusic = "<IsMusic>k__BackingField";
constexpr const char* kIsSound = "<IsSound>k__BackingField";
constexpr const char* kIsVibration = "<IsVibration>k__BackingField";

// Always returns false, so bool functions can return its result directly; those returning pointers
// or optionals call it and then return empty. A null `error` drops the text.
bool Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return false;
}

// Fields are filled by position, in the order Member declares them. The class name and library id
// stay empty and 0 because they apply only to class-typed members.
Member IntMember(const char* name, std::int32_t value) {
  return {name, BinaryType::Primitive, PrimitiveType::Int32, {}, 0, Value::Int(value)};
}
Member BoolMember(const char* name, bool value) {
  return {name, BinaryType::Primitive, PrimitiveType::Boolean, {}, 0, Value::Bool(value)};
}

// The id is a parameter because the same object is the root (1) when saved alone and the nested
// record (3) inside GameData. The order of the two members here is their order in the stream.
ClassObject MinigameObject(std::int32_t id, const MinigameData& data) {
  return {id, kTarvixDataClass, kLibraryId,
          {IntMember(kLevelsCompleted, data.LevelsCompleted),
           IntMember(kPrePaywallLevelsCompleted, data.PrePaywallLevelsCompleted)}};
}

// Keeps `order` and `objects` in step, since the writer walks `order`. Ids must be distinct: a
// repeated one would be listed twice while emplace kept the first object.
void Add(nrbf::Document& doc, ClassObject object) {
  doc.order.push_back(object.id);
  doc.objects.emplace(object.id, std::move(object));
}

// ---- reading: members are assigned by name; unknown ones are skipped.

bool TakeInt(const Member& m, std::int32_t& out, std::string* error) {
  // A wrong type fails the whole record instead of falling back to the default; `out` is untouched
  // in that case.
  if (m.value.kind != Value::Kind::Int32) return Fail(error, "member " + m.name + " is not an Int32");
  out = m.value.int32;
  return true;
}
bool TakeBool(const Member& m, bool& out, std::string* error) {
  if (m.value.kind != Value::Kind::Boolean) return Fail(error, "member " + m.name + " is not a Boolean");
  out = m.value.boolean;
  return true;
}

bool InCoreLibrary(const nrbf::Document& doc, const ClassObject& object, std::string* error) {
  const auto it = doc.libraries.find(object.libraryId);
  if (it == doc.libraries.end() || nrbf::SimpleLibraryName(it->second) != "Core") {
    return Fail(error, "class " + object.name + " is not in the library Core");
  }
  return true;
}

// Serves both a TarvixData root and the one nested in GameData, so it checks class and library
// itself. A counter missing from the stream keeps the 0 from SetDefault.
std::shared_ptr<TarvixData> BuildTarvixData(const nrbf::Document& doc, const ClassObject& object,
                                            std::string* error) {
  if (object.name != kTarvixDataClass) {
    Fail(error, "expected " + std::string(kTarvixDataClass) + ", found " + object.name);
    return nullptr;
  }
  if (!InCoreLibrary(doc, object, error)) return nullptr;
  auto data = std::make_shared<TarvixData>();
  data->SetDefault();
  for (const Member& m : object.members) {
    if (m.name == kLevelsCompleted) {
      if (!TakeInt(m, data->LevelsCompleted, error)) return nullptr;
    } else if (m.name == kPrePaywallLevelsCompleted) {
      if (!TakeInt(m, data->PrePaywallLevelsCompleted, error)) return nullptr;
    }
  }
  return data;
}

std::shared_ptr<GameData> BuildGameData(const nrbf::Document& doc, const ClassObject& object, std::string* error,
                                        bool* nullTarvixData) {
  auto data = std::make_shared<GameData>();
  data->SetDefault();
  for (const Member& m : object.members) {
    if (m.name == kCoinsCount) {
      if (!TakeInt(m, data->CoinsCount, error)) return nullptr;
    } else if (m.name == kTarvixDataMember) {
      if (m.value.kind == Value::Kind::Null) {
        // A peer may store no TarvixData; the fresh one SetDefault made stays,
        // so the record is never null after loading.
        if (nullTarvixData != nullptr) *nullTarvixData = true;
        continue;
      }
      if (m.value.kind != Value::Kind::Reference) {
        Fail(error, "member " + m.name + " is not an object");
        return nullptr;
      }
      // For a Reference, `int32` holds an object id, not a number: a stored 3 means the class
      // object with id 3. Only class objects are in the map, so an id of anything else ends here.
      const auto target = doc.objects.find(m.value.int32);
      if (target == doc.objects.end()) {
        Fail(error, "member " + m.name + " refers to something that is not a record");
        return nullptr;
      }
      // This replaces the default object even when building fails, so the null check must follow
      // at once; the whole GameData is then given up rather than returned with a null TarvixData.
      data->TarvixData = BuildTarvixData(doc, target->second, error);
      if (!data->TarvixData) return nullptr;
    }
  }
  return data;
}

// Checks neither class nor library; Decode must have done both before calling.
std::shared_ptr<SettingsData> BuildSettingsData(const ClassObject& object, std::string* error) {
  auto data = std::make_shared<SettingsData>();
  data->SetDefault();
  for (const Member& m : object.members) {
    // Stays true for a member with an unknown name, which is how extras are skipped.
    bool ok = true;
    if (m.name == kIsMusic) {
      ok = TakeBool(m, data->IsMusic, error);
    } else if (m.name == kIsSound) {
      ok = TakeBool(m, data->IsSound, error);
    } else if (m.name == kIsVibration) {
      ok = TakeBool(m, data->IsVibration, error);
    }
    if (!ok) return nullptr;
  }
  return data;
}

// ---- cipher

const EVP_CIPHER* CipherFor(const SaveCipherSettings& cipher, std::string* error) {
  // The cast matters where char is signed: byte 0xC3 would be -61 there, pass as below 0x80 and be
  // accepted as ASCII.
  const auto ascii = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (!ascii(cipher.encryptKey) || !ascii(cipher.encryptIV)) {
    Fail(error, "the save key and IV must be ASCII text");
    return nullptr;
  }
  if (cipher.encryptIV.size() != 16) {
    Fail(error, "the save IV must be 16 characters long");
    return nullptr;
  }
  // The key length alone picks the cipher: 16 bytes give AES-128, 24 AES-192 and 32 AES-256. Any
  // other length has no cipher.
  switch (cipher.encryptKey.size()) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: Fail(error, "the save key must be 16, 24 or 32 characters long"); return nullptr;
  }
}

// Runs both directions; `encrypt` selects which. The size limit checked below also keeps the later
// cast of the length to int within range.
std::optional<std::vector<std::uint8_t>> RunCipher(std::span<const std::uint8_t> in, const SaveCipherSettings& cipher,
                                                   bool encrypt, std::string* error) {
  const EVP_CIPHER* type = CipherFor(cipher, error);
  if (type == nullptr) return std::nullopt;
  if (in.size() > kMaxFileBytes) {
    Fail(error, "data too large");
    return std::nullopt;
  }
  // The context is freed on every return path through the deleter.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) {
    Fail(error, "cannot create a cipher");
    return std::nullopt;
  }
  // OpenSSL takes bare pointers here and reads as many bytes as the cipher needs, so the lengths
  // CipherFor checked are what keep these reads inside the strings.
  const auto* key = reinterpret_cast<const unsigned char*>(cipher.encryptKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(cipher.encryptIV.data());
  if (EVP_CipherInit_ex(ctx.get(), type, nullptr, key, iv, encrypt ? 1 : 0) != 1) {
    Fail(error, "cannot set up the cipher");
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes, so one extra block is enough. Encrypting 100 bytes gives 112:
  // Update writes 96, Final the last 16, and the 116-byte buffer is then cut to 112.
  std::vector<std::uint8_t> out(in.size() + 16);
  int written = 0;
  int last = 0;
  // Final checks the padding when decrypting, which is where a wrong key usually shows. Bytes that
  // happen to end in valid padding get through and are left for Decode to judge.
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    Fail(error, encrypt ? "encryption failed" : "cannot decrypt: wrong key or IV, or a damaged file");
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Encode(const SaveRecord& record, std::string* error) {
  nrbf::Document doc;
  doc.rootId = kRootId;
  doc.libraries[kLibraryId] = kLibraryName;
  if (const auto* game = dynamic_cast<const GameData*>(&record)) {
    const bool hasTarvix = game->TarvixData != nullptr;
    // The root goes first and points to id 3, which is added after it. Without a TarvixData the
    // member keeps its class type and only its value becomes null.
    Add(doc, {kRootId, kGameDataClass, kLibraryId,
              {IntMember(kCoinsCount, game->CoinsCount),
               {kTarvixDataMember, BinaryType::Class, PrimitiveType::None, kTarvixDataClass, kLibraryId,
                hasTarvix ? Value::Ref(kNestedId) : Value::Null()}}});
    if (hasTarvix) Add(doc, MinigameObject(kNestedId, *game->TarvixData));
  } else if (const auto* minigame = dynamic_cast<const TarvixData*>(&record)) {
    Add(doc, MinigameObject(kRootId, *minigame));
  } else if (const auto* settings = dynamic_cast<const SettingsData*>(&record)) {
    Add(doc, {kRootId, kSettingsDataClass, kLibraryId,
              {BoolMember(kIsMusic, settings->IsMusic), BoolMember(kIsSound, settings->IsSound),
               BoolMember(kIsVibration, settings->IsVibration)}});
  } else {
    Fail(error, "not a save record type");
    return std::nullopt;
  }
  return nrbf::Write(doc);
}

std::shared_ptr<SaveRecord> Decode(std::span<const std::uint8_t> stream, std::string* error, bool* nullTarvixData) {
  // Cleared first, so the caller's flag is false even when decoding stops before a GameData is
  // built.
  if (nullTarvixData != nullptr) *nullTarvixData = false;
  std::string why;
  const std::optional<nrbf::Document> doc = nrbf::Read(stream, &why);
  if (!doc) {
    Fail(error, "malformed data: " + why);
    return nullptr;
  }
  const ClassObject& root = doc->objects.at(doc->rootId);  // the reader checked it is there
  if (root.name == kTarvixDataClass) return BuildTarvixData(*doc, root, error);
  if (root.name != kGameDataClass && root.name != kSettingsDataClass) {
    Fail(error, "unknown record class " + root.name);
    return nullptr;
  }
  // Must come before both builders below, as neither checks the root's library. A TarvixData root
  // has already returned through its own check.
  if (!InCoreLibrary(*doc, root, error)) return nullptr;
  if (root.name == kGameDataClass) return BuildGameData(*doc, root, error, nullTarvixData);
  return BuildSettingsData(root, error);
}

std::optional<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> plain, const SaveCipherSettings& cipher,
                                                 std::string* error) {
  return RunCipher(plain, cipher, true, error);
}

std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> encrypted,
                                                 const SaveCipherSettings& cipher, std::string* error) {
  // Padded ciphertext is never empty: even zero bytes of input encrypt to one 16-byte block. A
  // file of 100 bytes leaves a remainder of 4 and is refused before any cipher work.
  if (encrypted.empty() || encrypted.size() % 16 != 0) {
    Fail(error, "the file is not a whole number of cipher blocks");
    return std::nullopt;
  }
  return RunCipher(encrypted, cipher, false, error);
}

// The complete ciphertext is built in memory before the path is touched, so a failure in encoding
// or encryption leaves the existing file as it was.
bool Write(const SaveRecord& record, const SaveCipherSettings& cipher, const std::string& path, std::string* error) {
  if (!cipher.problem.empty()) return Fail(error, cipher.problem);
  const auto plain = Encode(record, error);
  if (!plain) return false;
  const auto encrypted = Encrypt(*plain, cipher, error);
  if (!encrypted) return false;
  return engine::platform::WriteFileAtomically(path, *encrypted, error);
}

LoadResult Load(const SaveCipherSettings& cipher, const std::string& path) {
  LoadResult result;
  const auto fail = [&](LoadOutcome outcome, std::string reason) {
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
  };
  // Settings the game cannot trust make every file unreadable: a save under
  // another key would otherwise be taken for a damaged one.
  if (!cipher.problem.empty()) return fail(LoadOutcome::Unreadable, cipher.problem);
  std::string why;
  // Called only for its verdict. Without it, a key of bad length would first fail inside Decrypt
  // and be reported as Corrupt, although the file itself may be fine.
  if (CipherFor(cipher, &why) == nullptr) return fail(LoadOutcome::Unreadable, why);
  const engine::platform::FileRead file = engine::platform::ReadFile(path, kMaxFileBytes);
  if (!file.Ok()) return fail(OutcomeOf(file), file.reason);
  // From here on the bytes have been read in full, so every fault counts as Corrupt.
  const auto plain = Decrypt(file.bytes, cipher, &why);
  if (!plain) return fail(LoadOutcome::Corrupt, why);
  result.record = Decode(*plain, &why, &result.nullTarvixData);
  if (!result.record) return fail(LoadOutcome::Corrupt, why);
  // Has to be set explicitly, because a new LoadResult starts as Unreadable.
  result.outcome = LoadOutcome::Loaded;
  return result;
}

// Drops the outcome, so callers that must tell a missing file from a corrupt one need Load.
// `error` is written only on failure.
std::shared_ptr<SaveRecord> Read(const SaveCipherSettings& cipher, const std::string& path, std::string* error,
                                 bool* nullTarvixData) {
  LoadResult result = Load(cipher, path);
  if (nullTarvixData != nullptr) *nullTarvixData = result.nullTarvixData;
  if (!result.record && error != nullptr) *error = result.reason;
  return std::move(result.record);
}

}  // namespace Core::save_file
