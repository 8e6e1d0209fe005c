#include "core/persistence/save_load_serializer.h"

#include "core/persistence/save_file.h"
#include "engine/core/log.h"

namespace Core {

void SaveLoadSerializer::Save(const SaveRecord& data, const std::string& encryptKey, const std::string& encryptIV,
                              const std::string& filePath) const {
  if (!save_file::Write(data, {encryptKey, encryptIV}, filePath)) engine::log::Error("Failed to save data!");
}

std::shared_ptr<SaveRecord> SaveLoadSerializer::LoadRecord(const std::string& encryptKey,
                                                           const std::string& encryptIV,
                                                           const std::string& filePath) {
  return save_file::Read({encryptKey, encryptIV}, filePath);
}

void SaveLoadSerializer::ReportLoadFailure() { engine::log::Warning("Failed to load data!"); }

}  // namespace Core
