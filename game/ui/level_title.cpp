/*
 * Writes the title of the level in play to a text, each time the object is enabled and each time
 * the switcher signals a started level, and titles level numbers for other code through the
 * formatter. Both get their titles from the switcher's level container.
 */
#include "game/ui/level_title.h"

#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "game/level/level_container.h"
#include "game/level/level_switcher.h"

namespace Tarvix {

void LevelTitle::Describe(engine::TypeBuilder<LevelTitle>& t) { t.Field("_text", &LevelTitle::_text); }

void LevelTitle::OnCreate() {
  if (!_text) _text = GetGameObject().GetComponent<engine::Text>();
  _levelSwitcher = GetGameObject().GetScene().FindObjectOfType<LevelSwitcher>(true);
  if (LevelSwitcher* switcher = _levelSwitcher.Get()) {
    _listener = switcher->Signals().LevelStarted.Add([this](std::int32_t) { Refresh(); });
  }
}

void LevelTitle::OnEnable() { Refresh(); }

void LevelTitle::OnDestroy() {
  if (LevelSwitcher* switcher = _levelSwitcher.Get(); switcher != nullptr && _listener != 0) {
    switcher->Signals().LevelStarted.Remove(_listener);
  }
  _listener = 0;
}

void LevelTitle::Refresh() {
  engine::Text* text = _text.Get();
  LevelSwitcher* switcher = _levelSwitcher.Get();
  LevelContainer* container = switcher != nullptr ? switcher->GetLevelContainer() : nullptr;
  // A guest level has a title even when the level set is empty; without either, the text stays as
  // it was.
  if (text == nullptr || container == nullptr || (container->PlaceCount() == 0 && !container->IsGuest())) return;
  text->text = container->CurrentTitle();
}

std::string LevelTitleFormatter::Format(std::int32_t levelNumber) const {
  LevelSwitcher* switcher = _levelSwitcher.Get();
  const LevelContainer* container = switcher != nullptr ? switcher->GetLevelContainer() : nullptr;
  // The same test as in LevelTitle::Refresh, but here the number falls back to the plain format.
  if (container == nullptr || (container->PlaceCount() == 0 && !container->IsGuest())) return _plain.Format(levelNumber);
  return container->TitleOf(levelNumber);
}

}  // namespace Tarvix
