#pragma once
// ReviewManager: the client of the store's in-app review flow. This platform
// has no store, so this is a stand-in of our own with the two operations the
// review prompt relies on: request a review flow (which yields the review
// information) and launch the flow with that information. Each completes with
// an error code a frame after it was asked for, as the store's asynchronous
// calls do; a launch that succeeds counts as the dialog having been shown
// (whether the player rated is never reported back, on any store).
//
// Tests tell it to fail: FailRequestsWith / FailLaunchesWith make the next
// operations end with that code until set back to NoError.
//
// Who owns what: the RateUsService owns its ReviewManager for its lifetime;
// operations are shared between the manager and whoever waits on them, so an
// abandoned request is simply dropped. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>

namespace Core {

// How a review operation ended. NoError is success.
enum class ReviewErrorCode : std::int32_t {
  NoError = 0,
  ErrorUnknown = 1,
  PlayStoreNotFound = 2,
  NoActiveReviewFlow = 3,
  InvalidRequest = 4,
};

// The code's name as the log writes it ("PlayStoreNotFound").
std::string_view ToString(ReviewErrorCode code);

// What a successful request hands to the launch.
struct ReviewInfo {
  std::uint64_t id = 0;  // 0: no information
};

// One request or launch; done from the frame after the one it was made in.
class ReviewOperation {
 public:
  ReviewOperation(std::uint64_t madeInFrame, ReviewErrorCode error, ReviewInfo result)
      : madeInFrame_(madeInFrame), error_(error), result_(result) {}

  bool IsDone() const;
  // Meaningful once done.
  ReviewErrorCode Error() const { return error_; }
  ReviewInfo GetResult() const { return result_; }

 private:
  std::uint64_t madeInFrame_;
  ReviewErrorCode error_;
  ReviewInfo result_;
};

class ReviewManager {
 public:
  std::shared_ptr<ReviewOperation> RequestReviewFlow();
  // Info that no successful request of this manager handed out ends with InvalidRequest.
  std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info);

  // --- The stand-in's controls ---
  void FailRequestsWith(ReviewErrorCode code) { requestError_ = code; }
  void FailLaunchesWith(ReviewErrorCode code) { launchError_ = code; }
  int RequestCount() const { return requests_; }
  int LaunchCount() const { return launches_; }  // launches that showed the dialog

 private:
  ReviewErrorCode requestError_ = ReviewErrorCode::NoError;
  ReviewErrorCode launchError_ = ReviewErrorCode::NoError;
  std::uint64_t lastInfo_ = 0;
  int requests_ = 0;
  int launches_ = 0;
};

}  // namespace Core
