#pragma once
// SessionProgressService: the rest of the game's access point to the saved
// records. Reading a record gives a copy of one's own; writing one back hands
// over that very object, which becomes the live record (no copy is taken),
// and saves its whole file at once, also when nothing changed. A client that
// changes a copy and does not write it back changes nothing.
//
// Lifecycle: one per run, over the run's SaveLoadService, which must outlive it.
// Main thread only.

#include "core/persistence/records.h"
#include "core/persistence/save_load_service.h"

#include <cstdint>
#include <memory>

namespace Core {

class SessionProgressService {
 public:
  explicit SessionProgressService(SaveLoadService& saveLoadService) : _saveLoadService(saveLoadService) {}
  SessionProgressService(const SessionProgressService&) = delete;
  SessionProgressService& operator=(const SessionProgressService&) = delete;

  // A copy of the live settings.
  std::shared_ptr<Core::SettingsData> SettingsLocalData() const;
  // Makes `settings` the live settings and saves the settings file. A null
  // record is refused with an error in the log: the live records are never null.
  void SetSettingsLocalData(std::shared_ptr<Core::SettingsData> settings);

  std::int32_t CoinsCount() const;
  // Sets the live balance and saves the progress file.
  void SetCoinsCount(std::int32_t coinsCount);

  // A copy of the live TarvixData.
  std::shared_ptr<Core::TarvixData> TarvixData() const;
  // Makes `data` the live TarvixData and saves the progress file; null is refused.
  void SetTarvixData(std::shared_ptr<Core::TarvixData> data);

 private:
  SaveLoadService& _saveLoadService;
};

}  // namespace Core
