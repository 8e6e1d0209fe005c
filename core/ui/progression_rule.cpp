#include "core/ui/progression_rule.h"

#include "engine/core/random.h"
#include "engine/data/registry.h"

#include <fmt/format.h>


namespace Core::UI {

void ProgressionRule::Describe(engine::TypeBuilder<ProgressionRule>& t) {
  t.Field("_minCoinsForWin", &ProgressionRule::_minCoinsForWin)
      .Field("_maxCoinsForWin", &ProgressionRule::_maxCoinsForWin)
      .Field("_levelMapType", &ProgressionRule::_levelMapType);
}

void ProgressionRule::Initialize() {
  CoinsForWin = engine::random::Range(_minCoinsForWin, _maxCoinsForWin);
  CoinsForLose = 0;
}

std::string ProgressionRule::RewardedAdText() const { return FormatRewardMultiplier(CoinsForRewardedAd(), CoinsForWin); }

std::string FormatRewardMultiplier(std::int32_t coinsForRewardedAd, std::int32_t coinsForWin) {
  const float total = static_cast<float>(coinsForRewardedAd) + static_cast<float>(coinsForWin);
  if (coinsForWin == 0) {
    // 0 / 0 is not a number; anything else over 0 is infinite. Spelled out
    // rather than divided, so that no build traps on a division by zero.
    if (total == 0.0f) return "XNaN";
    return total > 0.0f ? "XInfinity" : "X-Infinity";
  }
  const float multiplier = total / static_cast<float>(coinsForWin);
  return "X" + fmt::format("{}", multiplier);  // shortest form that reads back the same float
}

std::string PlainLevelTextFormatter::FormatLevelNumber(std::int32_t levelNumber) const {
  return std::to_string(static_cast<std::int64_t>(levelNumber) + 1);
}

}  // namespace Core::UI
