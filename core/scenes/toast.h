#pragma once
// Toast: a short message on screen ("Wobrix is coming soon"). Show(text)
// puts the text on `_text` and shows the toast's object for `_seconds` of
// real time, fading out over the last `_fadeSeconds` (through the
// CanvasGroup on its object, when it has one); a new Show starts it again
// with the new text. The toast takes no presses (lay it out with
// raycastTarget off), so the screen under it stays in play.
//
// Who owns what: a component of a screen's object, which starts inactive;
// the text is a reference to a label below it. Main thread only.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <string>

namespace engine {
class CanvasGroup;
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class Toast final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Toast>& t);

  void Show(const std::string& text);
  bool IsShown() const;
  const std::string& Text() const { return text_; }

 protected:
  void OnUpdate() override;

 private:
  void SetAlpha(float alpha);

  engine::Ref<engine::Text> _text;
  float _seconds = 2.0f;
  float _fadeSeconds = 0.4f;
  float elapsed_ = 0.0f;
  std::string text_;
};

}  // namespace Core
