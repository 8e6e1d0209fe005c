/*
 * Follows one finger, held in active_ from its press to its release, and refuses mouse events
 * meanwhile.
 */
#include "engine/platform/touch_filter.h"

namespace engine::platform {

bool TouchFilter::Accept(const RawPointer& event, bool oneTouchOnly) {
  switch (event.source) {
    case RawPointer::Source::MouseFromTouch:
      return false;
    case RawPointer::Source::Mouse:
      return !active_.has_value();
    case RawPointer::Source::Finger:
      break;
  }
  if (event.action == PointerAction::Down) {
    if (active_.has_value() && oneTouchOnly) return false;
    // With oneTouchOnly off, a second press takes over and the earlier finger's events are
    // refused.
    active_ = event.finger;
    return true;
  }
  if (!active_.has_value() || *active_ != event.finger) return false;
  if (event.action == PointerAction::Up) active_.reset();
  return true;
}

}  // namespace engine::platform
