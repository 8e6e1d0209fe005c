#pragma once
// SaveLoadSerializer turns one record into one encrypted file and back
// (the format and the atomic write are described in save_file.h). It has no
// state and never throws: a failed save logs "Failed to save data!" at error
// level, a failed load logs "Failed to load data!" at warning level and
// returns null. The key and the IV are never logged.

#include "core/persistence/records.h"

#include <memory>
#include <string>

namespace Core {

class SaveLoadSerializer {
 public:
  void Save(const SaveRecord& data, const std::string& encryptKey, const std::string& encryptIV,
            const std::string& filePath) const;

  // The record of type T read from the file, or null (a missing, unreadable
  // or damaged file, a wrong key, or a root record of another type).
  template <class T>
  std::shared_ptr<T> Load(const std::string& encryptKey, const std::string& encryptIV,
                          const std::string& filePath) const {
    auto record = std::dynamic_pointer_cast<T>(LoadRecord(encryptKey, encryptIV, filePath));
    if (!record) ReportLoadFailure();
    return record;
  }

 private:
  // Whatever record the file holds, or null; logs nothing.
  static std::shared_ptr<SaveRecord> LoadRecord(const std::string& encryptKey, const std::string& encryptIV,
                                                const std::string& filePath);
  static void ReportLoadFailure();
};

}  // namespace Core
