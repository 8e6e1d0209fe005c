#pragma once
// The records the two save files hold: GameData (the progress file, with its
// TarvixData) and SettingsData (the settings file).
//
// Ownership: records live behind std::shared_ptr. SaveLoadService owns the
// live ones; SessionProgressService hands out copies and takes back the very
// object a client writes. Clone is shallow, member by member, so a copied
// GameData shares its TarvixData with the source (hand out TarvixData's own
// Clone when a private copy is wanted).
//
// SetDefault is the hook the save reader runs on a record it is about to fill
// from a file, before any stored member is assigned: a member the file lacks
// keeps the value SetDefault gave it.

#include <cstdint>
#include <memory>

namespace Core {

// Base of every record a save file can hold.
class SaveRecord {
 public:
  virtual ~SaveRecord() = default;
  virtual void SetDefault() = 0;
  // A shallow copy of the same dynamic type.
  virtual std::shared_ptr<SaveRecord> CloneRecord() const = 0;
};

// The abstract progress record of one minigame.
class MinigameData : public SaveRecord {
 public:
  std::int32_t LevelsCompleted = 0;            // levels won so far; the index of the current level
  std::int32_t PrePaywallLevelsCompleted = 0;  // stored; every default path sets it to 0

  virtual void Initialize() {
    LevelsCompleted = 0;
    PrePaywallLevelsCompleted = 0;
  }
  void SetDefault() override { Initialize(); }

 protected:
  MinigameData() = default;
};

class TarvixData final : public MinigameData {
 public:
  TarvixData() = default;
  std::shared_ptr<TarvixData> Clone() const { return std::make_shared<TarvixData>(*this); }
  std::shared_ptr<SaveRecord> CloneRecord() const override { return Clone(); }
};

// The progress record. After construction and after loading, TarvixData is never null.
class GameData final : public SaveRecord {
 public:
  GameData() { Initialize(); }

  std::int32_t CoinsCount = 0;
  std::shared_ptr<Core::TarvixData> TarvixData;

  // Both defaults: no coins and a fresh TarvixData with both counters 0.
  void Initialize() {
    CoinsCount = 0;
    TarvixData = std::make_shared<Core::TarvixData>();
  }
  void SetDefault() override { Initialize(); }
  std::shared_ptr<GameData> Clone() const { return std::make_shared<GameData>(*this); }
  std::shared_ptr<SaveRecord> CloneRecord() const override { return Clone(); }
};

// The settings record: every switch is on by default.
class SettingsData final : public SaveRecord {
 public:
  SettingsData() = default;

  bool IsMusic = true;
  bool IsSound = true;
  bool IsVibration = true;

  void Initialize() {
    IsMusic = true;
    IsSound = true;
    IsVibration = true;
  }
  void SetDefault() override { Initialize(); }
  std::shared_ptr<SettingsData> Clone() const { return std::make_shared<SettingsData>(*this); }
  std::shared_ptr<SaveRecord> CloneRecord() const override { return Clone(); }
};

}  // namespace Core
