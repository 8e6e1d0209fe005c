/*
 * Passes reads and writes through to the live records in SaveLoadService and holds no data of its
 * own. Reads of whole records return clones; an accepted write changes the live record first and
 * then saves the file it belongs to.
 */
#include "core/persistence/session_progress_service.h"

#include "engine/core/log.h"

namespace Core {

std::shared_ptr<SettingsData> SessionProgressService::SettingsLocalData() const {
  return _saveLoadService.SettingsData->Clone();
}

void SessionProgressService::SetSettingsLocalData(std::shared_ptr<Core::SettingsData> settings) {
  if (!settings) {
    engine::log::Error("SessionProgressService: a null settings record was not written");
    return;
  }
  // Only the pointer moves, so a caller that kept another one to this object now shares the live
  // record.
  _saveLoadService.SettingsData = std::move(settings);
  _saveLoadService.SaveSettings();
}

std::int32_t SessionProgressService::CoinsCount() const { return _saveLoadService.GameData->CoinsCount; }

void SessionProgressService::SetCoinsCount(std::int32_t coinsCount) {
  _saveLoadService.GameData->CoinsCount = coinsCount;
  _saveLoadService.SaveProgress();
}

std::shared_ptr<TarvixData> SessionProgressService::TarvixData() const {
  return _saveLoadService.GameData->TarvixData->Clone();
}

void SessionProgressService::SetTarvixData(std::shared_ptr<Core::TarvixData> data) {
  // TarvixData() dereferences the stored pointer without a check, so a null must not get in.
  if (!data) {
    engine::log::Error("SessionProgressService: a null TarvixData was not written");
    return;
  }
  _saveLoadService.GameData->TarvixData = std::move(data);
  _saveLoadService.SaveProgress();
}

}  // namespace Core
