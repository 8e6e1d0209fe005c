#pragma once
// ProgressBar: a slider with a percent label, for loading views that show
// progress. SetValue clamps to 0..100 and shows the value with the percent
// sign first ("%50"). Nothing in the loading path drives one: a view may.
//
// Fields are set in the template; either may be left empty, and that part
// simply shows nothing.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <string>

namespace engine {
class Slider;
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

class ProgressBar final : public engine::Component {
 public:
  static constexpr float _maxValue = 100.0f;
  static void Describe(engine::TypeBuilder<ProgressBar>& t);

  // `value` in percent; outside 0..100 it is clamped (and NaN counts as 0).
  void SetValue(float value);
  // "%" followed by the value in its shortest decimal form: 50 -> "%50", 12.5 -> "%12.5".
  static std::string FormatPercent(float clampedValue);

 private:
  engine::Ref<engine::Slider> _slider;
  engine::Ref<engine::Text> _text;
};

}  // namespace Core::UI
