#pragma once
// The review prompt: RateUsService asks the store's in-app review flow to show
// its rating dialog, never during the first `_initDelay` seconds of real time
// after the app started; ShowRateUsOnAwake asks for it whenever its object is
// created, and ShowRateUsOnEnable each time its object is shown once the
// player has won enough levels (the win screen carries one).
//
// Who owns what: RateUsService is a component on the project context's object
// (content/context/ProjectContext.json), bound as a single service by the
// RateUsInstaller; it owns its ReviewManager (the store client, a stand-in on
// this platform, core/review/review_manager.h) for its lifetime. The routine
// of a request runs on the service's own object, which lives for the run.
//
// A request (RequestFlowOperationRoutine): writes "req" to the log; requests a
// review flow and waits frame by frame until it completes; an error other
// than success writes "review info error: <code>" and ends; otherwise it
// launches the flow with the information and waits again; a launch error
// writes "review launch error: <code>". A new request abandons one still
// waiting (every routine on the service is stopped first). Errors are only
// logged (warning level); the game goes on.
//
// Lifecycle: the prompt components get the service through injection
// (Construct); main thread only.

#include "core/review/review_manager.h"
#include "engine/scene/component.h"
#include "engine/time/routine.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {
class Context;
class Registry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class SessionProgressService;

class RateUsService final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<RateUsService>& t);

  // The real time since the app's start is at least `_initDelay`.
  bool ReadyToShow() const;
  // When ReadyToShow: stops every routine on this component and starts a new
  // request; otherwise does nothing.
  void RequestStoreReview();

  // The store client (tests tell the stand-in to fail).
  ReviewManager& Store() { return *_reviewManager; }
  // Where real seconds since the start are read; empty restores the device's
  // clock. For tests that need an exact instant.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  void SetInitDelay(float seconds) { _initDelay = seconds; }

 private:
  engine::Routine RequestFlowOperationRoutine();
  double Now() const;

  float _initDelay = 20.0f;  // seconds of real time after the start in which no review is asked for
  std::unique_ptr<ReviewManager> _reviewManager = std::make_unique<ReviewManager>();
  std::function<double()> clock_;
};

// Asks for a review when its object is created (each entry into a scene that
// holds one, once the start-up delay has passed).
class ShowRateUsOnAwake final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ShowRateUsOnAwake>& t);
  void Construct(RateUsService& rateUsService) { _rateUsService = &rateUsService; }

 protected:
  void OnCreate() override;

 private:
  RateUsService* _rateUsService = nullptr;
};

// Asks for a review each time its object is enabled, once the saved progress
// counts at least `_minLevelsCompleted` won levels (3: from the win of the
// third level on, when a player has seen enough of the game to rate it). A
// scene without a review service or saves (a test of the screens alone)
// leaves it idle: it looks both services up in its context rather than
// requiring them.
class ShowRateUsOnEnable final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ShowRateUsOnEnable>& t);
  // Injected: whichever of the two services the context binds.
  void Construct(engine::Context& context);
  void Provide(RateUsService* rateUsService, SessionProgressService* progress) {
    _rateUsService = rateUsService;
    _progress = progress;
  }

 protected:
  void OnEnable() override;

 private:
  std::int32_t _minLevelsCompleted = 3;
  RateUsService* _rateUsService = nullptr;
  SessionProgressService* _progress = nullptr;
};

// Registers RateUsService, ShowRateUsOnAwake and ShowRateUsOnEnable, and names
// RateUsService as the service the project's RateUsInstaller binds.
void RegisterReviewComponents(engine::Registry& registry);

}  // namespace Core
