/*
 * Connects the serializer to the save_file functions, which do the reading and writing, and turns
 * a failed save into a log line.
 */
#include "core/persistence/save_load_serializer.h"

#include "core/persistence/save_file.h"
#include "engine/core/log.h"

namespace Core {

bool SaveLoadSerializer::Save(const SaveRecord& data, const SaveCipherSettings& cipher,
                              const std::string& filePath) const {
  std::string why;
  // The reason comes back through why and is used only on failure, so a successful save logs
  // nothing here.
  if (save_file::Write(data, cipher, filePath, &why)) return true;
  engine::log::Error("Failed to save data! {}: {}", filePath, why);
  return false;
}

LoadedRecord<SaveRecord> SaveLoadSerializer::LoadRecord(const SaveCipherSettings& cipher,
                                                        const std::string& filePath) {
  save_file::LoadResult result = save_file::Load(cipher, filePath);
  return {std::move(result.record), result.outcome, std::move(result.reason)};
}

// Defined here so that the Load template in the header needs no logging include.
void SaveLoadSerializer::ReportLoadFailure(const std::string& filePath, const std::string& reason) {
  engine::log::Warning("Failed to load data! {}: {}", filePath, reason);
}

}  // namespace Core
