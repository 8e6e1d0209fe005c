#pragma once
// The progression rule and the level text formatters: what the end-of-level
// screens ask about rewards and titles.
//
// ProgressionRule is a scene component (a minigame places its concrete rule
// in its scene) that draws the coin reward of each end-of-level sequence and
// says which kind of level map the minigame uses. Initialize draws afresh:
// CoinsForWin uniformly from [_minCoinsForWin, _maxCoinsForWin) (equal bounds
// give the minimum), CoinsForLose = 0. Both keep the last drawn values until
// the next Initialize; before the first one they are 0. The bounds must be
// non-negative, since the coin service refuses a negative amount.
//
// The rewarded offer after a win pays CoinsForRewardedAd (the base: the win
// reward again, doubling it) and its button reads RewardedAdText: "X" and the
// multiplier (CoinsForRewardedAd + CoinsForWin) / CoinsForWin, computed in
// single precision and written in the shortest general form ("X2", "X1.5").
// A win reward of 0 leaves the multiplier undefined and the text "XNaN".
//
// LevelTextFormatter turns the level number handed around by the level flow
// (0-based: the count of levels completed before it) into a title: "LEVEL "
// followed by FormatLevelNumber, which the base leaves empty and the plain
// formatter writes as number + 1. A minigame whose titles are not "LEVEL"
// and a number throughout (a looping group under its own name, a level of
// the player's own) overrides Format as a whole. Formatters are plain
// objects, shared by whoever holds them.

#include "engine/scene/component.h"

#include <cstdint>
#include <string>

namespace engine {
class Registry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

enum class LevelMapType : std::int32_t { ThreeLevels = 0, SevenLevels = 1, Weapons = 2 };

class ProgressionRule : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ProgressionRule>& t);

  std::int32_t CoinsForWin = 0;   // win reward of the current sequence
  std::int32_t CoinsForLose = 0;  // lose reward of the current sequence

  virtual std::int32_t CoinsForRewardedAd() const { return CoinsForWin; }
  virtual std::string RewardedAdText() const;
  // Draws CoinsForWin and resets CoinsForLose (see the header's essay).
  virtual void Initialize();
  LevelMapType GetLevelMapType() const { return _levelMapType; }

  // For rules built in code; templates set the fields.
  void SetWinBounds(std::int32_t minInclusive, std::int32_t maxExclusive) {
    _minCoinsForWin = minInclusive;
    _maxCoinsForWin = maxExclusive;
  }
  void SetLevelMapType(LevelMapType type) { _levelMapType = type; }

 protected:
  ProgressionRule() = default;

 private:
  // Rewards
  std::int32_t _minCoinsForWin = 0;  // coins, inclusive
  std::int32_t _maxCoinsForWin = 0;  // coins, exclusive
  LevelMapType _levelMapType = LevelMapType::ThreeLevels;
};

class LevelTextFormatter {
 public:
  static constexpr const char* _prefix = "LEVEL ";

  virtual ~LevelTextFormatter() = default;
  virtual std::string Format(std::int32_t levelNumber) const { return _prefix + FormatLevelNumber(levelNumber); }
  virtual std::string FormatLevelNumber(std::int32_t /*levelNumber*/) const { return {}; }
};

class PlainLevelTextFormatter final : public LevelTextFormatter {
 public:
  // levelNumber + 1 in decimal (the first level, 0, reads "1").
  std::string FormatLevelNumber(std::int32_t levelNumber) const override;
};

// "X" and the multiplier for these rewards, as RewardedAdText writes it.
std::string FormatRewardMultiplier(std::int32_t coinsForRewardedAd, std::int32_t coinsForWin);

}  // namespace Core::UI
