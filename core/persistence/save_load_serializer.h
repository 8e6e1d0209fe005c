#pragma once
// SaveLoadSerializer turns one record into one encrypted file and back
// (the format and the atomic write are described in save_file.h). It has no
// state and never throws: a failed save logs "Failed to save data! <path>:
// <reason>" at error level; Load logs "Failed to load data! <path>:
// <reason>" at warning level and returns null. LoadWithOutcome logs nothing
// and tells the caller which of the three kinds of failure it met
// (damaged_file.h), which SaveLoadService needs to keep a file it could not
// read. The key and the IV are never logged.

#include "core/persistence/damaged_file.h"
#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"

#include <memory>
#include <string>

namespace Core {

template <class T>
struct LoadedRecord {
  std::shared_ptr<T> record;  // null unless outcome is Loaded
  LoadOutcome outcome = LoadOutcome::Unreadable;
  std::string reason;
};

class SaveLoadSerializer {
 public:
  void Save(const SaveRecord& data, const std::string& encryptKey, const std::string& encryptIV,
            const std::string& filePath) const {
    Save(data, SaveCipherSettings{encryptKey, encryptIV}, filePath);
  }
  // False when nothing was written (logged as above).
  bool Save(const SaveRecord& data, const SaveCipherSettings& cipher, const std::string& filePath) const;

  // The record of type T read from the file, or null (a missing, unreadable
  // or damaged file, a wrong key, or a root record of another type).
  template <class T>
  std::shared_ptr<T> Load(const std::string& encryptKey, const std::string& encryptIV,
                          const std::string& filePath) const {
    LoadedRecord<T> loaded = LoadWithOutcome<T>(SaveCipherSettings{encryptKey, encryptIV}, filePath);
    if (!loaded.record) ReportLoadFailure(filePath, loaded.reason);
    return std::move(loaded.record);
  }

  // A root record of another type than T is a corrupt file.
  template <class T>
  LoadedRecord<T> LoadWithOutcome(const SaveCipherSettings& cipher, const std::string& filePath) const {
    LoadedRecord<SaveRecord> any = LoadRecord(cipher, filePath);
    LoadedRecord<T> loaded{std::dynamic_pointer_cast<T>(any.record), any.outcome, std::move(any.reason)};
    if (any.record && !loaded.record) {
      loaded.outcome = LoadOutcome::Corrupt;
      loaded.reason = "it holds another kind of record";
    }
    return loaded;
  }

 private:
  // Whatever record the file holds, or why not; logs nothing.
  static LoadedRecord<SaveRecord> LoadRecord(const SaveCipherSettings& cipher, const std::string& filePath);
  static void ReportLoadFailure(const std::string& filePath, const std::string& reason);
};

}  // namespace Core
