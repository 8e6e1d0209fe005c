/*
 * Settles each operation's outcome at the call: the code and result go into the ReviewOperation,
 * and only IsDone looks at the frame counter afterwards. A launch must pass the ReviewInfo of an
 * earlier successful request.
 */
#include "core/review/review_manager.h"

#include "engine/time/time.h"

namespace Core {

std::string_view ToString(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError: return "NoError";
    case ReviewErrorCode::ErrorUnknown: return "ErrorUnknown";
    case ReviewErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
    case ReviewErrorCode::NoActiveReviewFlow: return "NoActiveReviewFlow";
    case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
  }
  return "ErrorUnknown";
}

bool ReviewOperation::IsDone() const { return engine::Time::FrameCount() > madeInFrame_; }

std::shared_ptr<ReviewOperation> ReviewManager::RequestReviewFlow() {
  ++requests_;
  ReviewInfo info;
  if (requestError_ == ReviewErrorCode::NoError) info.id = ++lastInfo_;
  return std::make_shared<ReviewOperation>(engine::Time::FrameCount(), requestError_, info);
}

std::shared_ptr<ReviewOperation> ReviewManager::LaunchReviewFlow(const ReviewInfo& info) {
  ReviewErrorCode error = launchError_;
  // Ids are handed out from 1 up to lastInfo_: after two successful requests 1 and 2 are accepted,
  // 0 and 3 are not. InvalidRequest replaces a code set by FailLaunchesWith.
  if (info.id == 0 || info.id > lastInfo_) error = ReviewErrorCode::InvalidRequest;
  if (error == ReviewErrorCode::NoError) ++launches_;
  return std::make_shared<ReviewOperation>(engine::Time::FrameCount(), error, ReviewInfo{});
}

}  // namespace Core
