/*
 * Tracks whether Initialize ran once and after its construct step, logging in debug builds only.
 */
#include "core/runtime/initializable.h"

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

#include <string>

namespace Core {
namespace {

// Empty for an object that is not a component, since it has no scene path to report.
[[maybe_unused]] std::string Where(const IInitializable& object) {
  const auto* component = dynamic_cast<const engine::Component*>(&object);
  return component != nullptr ? " on '" + component->GetGameObject().Path() + "'" : std::string();
}

}  // namespace

void IInitializable::CheckInitialize([[maybe_unused]] const char* className) {
#ifndef NDEBUG
  if (initialized_) {
    engine::log::Error("{}{}: Initialize ran twice", className, Where(*this));
  } else if (!constructed_) {
    engine::log::Error("{}{}: Initialize ran before its construct step", className, Where(*this));
  }
#endif
  // Set even after an error, because the check only reports and lets Initialize carry on.
  initialized_ = true;
}

}  // namespace Core
