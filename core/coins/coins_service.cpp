#include "core/coins/coins_service.h"

#include "core/coins/argument_exception.h"
#include "engine/core/log.h"

#include <fmt/format.h>

#include <limits>

namespace Core {

void CoinsService::Initialize() { _coinsCount = _sessionProgressService.CoinsCount(); }

void CoinsService::AddCoins(std::int32_t amount) {
  if (amount < 0) throw ArgumentException(fmt::format("Can't add {} coins, must be non-negative!", amount));
  // The sum is taken in 64 bits: a signed 32-bit overflow is undefined, and a
  // balance that wrapped negative would be corrupted data. The stored balance
  // may itself be negative (an edited file), which this also handles. A sum
  // past the largest balance stops there: the reward is credited inside the
  // end-of-level sequence, which must always reach its screen.
  std::int64_t sum = std::int64_t{_coinsCount} + amount;
  if (sum > std::numeric_limits<std::int32_t>::max()) {
    engine::log::Warning("Can't add {} coins, the balance would overflow! It stays at the largest balance, {}",
                         amount, std::numeric_limits<std::int32_t>::max());
    sum = std::numeric_limits<std::int32_t>::max();
  }
  _coinsCount = static_cast<std::int32_t>(sum);
  InvokeEventIfAmountNotZero(amount);
  SaveCoinCount();
}

void CoinsService::SubtractCoins(std::int32_t amount) {
  if (amount < 0) throw ArgumentException(fmt::format("Can't subtract {} coins, must be non-negative!", amount));
  if (amount > _coinsCount) {
    throw ArgumentException(fmt::format("Can't subtract more coins than you have ({} available, subtracting {}",
                                        _coinsCount, amount));
  }
  _coinsCount -= amount;
  InvokeEventIfAmountNotZero(amount);
  SaveCoinCount();
}

bool CoinsService::TryBuy(std::int32_t price) {
  if (_coinsCount < price) return false;
  SubtractCoins(price);
  return true;
}

void CoinsService::SaveCoinCount() { _sessionProgressService.SetCoinsCount(_coinsCount); }

void CoinsService::InvokeEventIfAmountNotZero(std::int32_t amount) {
  if (amount != 0 && !OnCoinsCountUpdated.Empty()) OnCoinsCountUpdated.Raise(_coinsCount);
}

}  // namespace Core
