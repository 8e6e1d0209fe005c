#pragma once
// CoinsService: the coin balance, live and validated. It reads the stored
// balance once (Initialize), and every change announces the new balance to
// OnCoinsCountUpdated and then saves it through SessionProgressService.
//
// Rules: an amount is never negative; a subtraction never goes below zero; an
// addition never overflows the 32-bit balance: it saturates at the largest
// balance with the warning "Can't add N coins, the balance would overflow!"
// in the log, and is announced and saved as any other. A rejected change
// throws ArgumentException with its message and changes nothing (balance,
// listeners, file). An amount of 0 raises no event but still saves.
//
// Lifecycle: one per run, created by the project-wide installer over the
// run's SessionProgressService (which must outlive it); Initialize once before
// any client reads the balance. Main thread only; events are raised
// synchronously inside the changing call.

#include "core/persistence/session_progress_service.h"
#include "core/runtime/initializable.h"
#include "engine/core/event.h"

#include <cstdint>

namespace Core {

class CoinsService final : public IInitializable {
 public:
  explicit CoinsService(SessionProgressService& sessionProgressService)
      : _sessionProgressService(sessionProgressService) {}
  CoinsService(const CoinsService&) = delete;
  CoinsService& operator=(const CoinsService&) = delete;

  // The balance after a change; listeners run in the order they subscribed.
  engine::Event<std::int32_t> OnCoinsCountUpdated;

  // CoinsCount := the stored balance.
  void Initialize() override;

  std::int32_t CoinsCount() const { return _coinsCount; }

  void AddCoins(std::int32_t amount);
  void SubtractCoins(std::int32_t amount);
  bool CanBuy(std::int32_t price) const { return _coinsCount >= price; }
  // False, with nothing changed, when the balance is below `price`; else
  // SubtractCoins(price) and true.
  bool TryBuy(std::int32_t price);
  // Writes the balance to the stored progress, which saves the progress file.
  void SaveCoinCount();
  // Raises OnCoinsCountUpdated with the balance when `amount` is not 0.
  void InvokeEventIfAmountNotZero(std::int32_t amount);

 private:
  SessionProgressService& _sessionProgressService;
  std::int32_t _coinsCount = 0;
};

}  // namespace Core
