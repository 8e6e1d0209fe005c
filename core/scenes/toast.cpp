/*
 * Shows a message by activating the toast's object, then counts unscaled time in OnUpdate until
 * the object is switched off.
 */
#include "core/scenes/toast.h"

#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

#include <algorithm>

namespace Core {

void Toast::Describe(engine::TypeBuilder<Toast>& t) {
  t.Field("_text", &Toast::_text)
      .Field("_seconds", &Toast::_seconds)
      .Range(0.1, 60)
      .Field("_fadeSeconds", &Toast::_fadeSeconds)
      .Range(0, 60);
}

void Toast::Show(const std::string& text) {
  text_ = text;
  if (engine::Text* label = _text.Get()) label->text = text;
  elapsed_ = 0.0f;
  // An earlier showing may have ended nearly transparent, so full opacity is restored.
  SetAlpha(1.0f);
  GetGameObject().SetActive(true);
}

bool Toast::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

void Toast::OnUpdate() {
  elapsed_ += engine::Time::UnscaledDeltaTime();
  const float left = _seconds - elapsed_;
  if (left <= 0.0f) {
    GetGameObject().SetActive(false);
    return;
  }
  // With the defaults 2.0 and 0.4, 1.8 seconds in leaves 0.2, giving alpha 0.5; a fade of zero
  // skips the division.
  SetAlpha(_fadeSeconds > 0.0f ? std::min(1.0f, left / _fadeSeconds) : 1.0f);
}

void Toast::SetAlpha(float alpha) {
  if (auto* group = GetGameObject().GetComponent<engine::CanvasGroup>()) group->alpha = alpha;
}

}  // namespace Core
