#pragma once
// Aspect-ratio adaptation of a scene laid out for one screen shape.
//
// Who owns what: a RatioHandler in the scene watches the screen's width to
// height ratio and, when it changes by more than a hundredth, passes every
// ratio component it collected the coefficient current ratio / the ratio the
// scene was laid out for (1 on the layout's own screen, below 1 on narrower
// screens, above 1 on wider ones). The handler owns only the list; the
// components live on their objects like any other, and a destroyed one simply
// drops out of the updates.
//
// A ratio component records the state it was authored in when the handler
// initialises it, and from then on only maps a coefficient to a state: the
// same coefficient always gives the same result, so updating one twice is
// harmless.

#include "core/runtime/initializable.h"
#include "engine/scene/component.h"

namespace Core {

// What reacts to the screen's shape.
class IRatio {
 public:
  virtual ~IRatio() = default;
  // coefficient: the current ratio divided by the layout's ratio.
  virtual void UpdateState(float coefficient) = 0;
};

// Base of the scene components a RatioHandler drives. Initialize records the
// authored state (run by the handler before the first UpdateState).
class RatioComponent : public engine::Component, public IInitializable, public IRatio {
 public:
  void Initialize() override = 0;
  void UpdateState(float coefficient) override = 0;
};

}  // namespace Core
