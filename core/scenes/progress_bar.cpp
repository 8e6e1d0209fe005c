#include "core/scenes/progress_bar.h"

#include "engine/data/registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Core::UI {

void ProgressBar::Describe(engine::TypeBuilder<ProgressBar>& t) {
  t.Field("_slider", &ProgressBar::_slider).Field("_text", &ProgressBar::_text);
}

std::string ProgressBar::FormatPercent(float clampedValue) { return fmt::format("%{}", clampedValue); }

void ProgressBar::SetValue(float value) {
  // A NaN would survive the clamp and read "%nan" on a full-looking bar.
  const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, _maxValue);
  if (_text) _text->text = FormatPercent(clamped);
  if (_slider) _slider->SetValue(clamped);
}

}  // namespace Core::UI
