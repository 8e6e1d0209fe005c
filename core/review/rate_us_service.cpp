/*
 * Asks the store for a review in two waits, first for the review information and then for the
 * launch that uses it. Two small components trigger this, one on creation and one on enabling, and
 * both go through RequestStoreReview, which applies the start-up delay and keeps one request
 * running at a time.
 */
#include "core/review/rate_us_service.h"

#include "core/install/project_installers.h"
#include "core/persistence/session_progress_service.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/platform/device.h"

namespace Core {

void RateUsService::Describe(engine::TypeBuilder<RateUsService>& t) { t.Field("_initDelay", &RateUsService::_initDelay); }

double RateUsService::Now() const { return clock_ ? clock_() : engine::platform::Device::RealtimeSinceStartup(); }

bool RateUsService::ReadyToShow() const { return Now() >= static_cast<double>(_initDelay); }

void RateUsService::RequestStoreReview() {
  // A request made too early is dropped, not queued; the caller has to ask again.
  if (!ReadyToShow()) return;
  StopAllRoutines();
  StartRoutine(RequestFlowOperationRoutine());
}

engine::Routine RateUsService::RequestFlowOperationRoutine() {
  engine::log::Message("req");
  const std::shared_ptr<ReviewOperation> request = _reviewManager->RequestReviewFlow();
  // The wait is a named local, not a temporary of the co_await: see engine/time/routine.h.
  auto requested = engine::WaitUntil([request] { return request->IsDone(); });
  co_await requested;
  if (request->Error() != ReviewErrorCode::NoError) {
    engine::log::Warning("review info error: {}", ToString(request->Error()));
    co_return;
  }
  // GetResult is read only after the error check above, so a failed request never reaches the
  // launch.
  const std::shared_ptr<ReviewOperation> launch = _reviewManager->LaunchReviewFlow(request->GetResult());
  auto launched = engine::WaitUntil([launch] { return launch->IsDone(); });
  co_await launched;
  if (launch->Error() != ReviewErrorCode::NoError) {
    engine::log::Warning("review launch error: {}", ToString(launch->Error()));
  }
}

void ShowRateUsOnAwake::Describe(engine::TypeBuilder<ShowRateUsOnAwake>& t) {
  t.Construct(&ShowRateUsOnAwake::Construct);
}

void ShowRateUsOnAwake::OnCreate() {
  // The pointer is null until Construct has run, and the component then does nothing.
  if (_rateUsService != nullptr) _rateUsService->RequestStoreReview();
}

void ShowRateUsOnEnable::Describe(engine::TypeBuilder<ShowRateUsOnEnable>& t) {
  t.Field("_minLevelsCompleted", &ShowRateUsOnEnable::_minLevelsCompleted).Construct(&ShowRateUsOnEnable::Construct);
}

void ShowRateUsOnEnable::Construct(engine::Context& context) {
  Provide(context.TryResolve<RateUsService>(), context.TryResolve<SessionProgressService>());
}

void ShowRateUsOnEnable::OnEnable() {
  if (_rateUsService == nullptr || _progress == nullptr) return;
  // TarvixData() clones the live record, so this reads the count at the moment of enabling. With
  // the default minimum of 3, two completed levels ask for nothing and three do.
  if (_progress->TarvixData()->LevelsCompleted >= _minLevelsCompleted) _rateUsService->RequestStoreReview();
}

void RegisterReviewComponents(engine::Registry& registry) {
  registry.Register<RateUsService>("RateUsService");
  registry.Register<ShowRateUsOnAwake>("ShowRateUsOnAwake");
  registry.Register<ShowRateUsOnEnable>("ShowRateUsOnEnable");
  RateUsInstaller::UseService<RateUsService>();
}

}  // namespace Core
