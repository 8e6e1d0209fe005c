/*
 * Keeps a column of icon objects in step with a bullet budget. SetUpPlack repaints the icons it
 * has when the count matches; otherwise it sizes the plaque and then respawns, in that order
 * because respawning measures the plaque's new height to find where the column starts. The icon
 * list ties the methods together: its size is the current count, and the index given to HideBullet
 * is a position in it, 0 being the topmost icon.
 */
#include "game/hud/bullet_plack.h"

#include "core/runtime/game_factory.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>

namespace Tarvix {

void BulletPlack::Describe(engine::TypeBuilder<BulletPlack>& t) {
  t.Field("_fullBulletSprite", &BulletPlack::_fullBulletSprite)
      .Field("_emptyBulletSprite", &BulletPlack::_emptyBulletSprite)
      .Field("_plack", &BulletPlack::_plack)
      .Field("_bulletImageTemplate", &BulletPlack::_bulletImageTemplate)
      .Construct(&BulletPlack::Construct);
}

void BulletPlack::Construct(Core::GameFactory& gameFactory) { _gameFactory = &gameFactory; }

// With no template this is 0, so the plaque keeps its full example height of 260 whatever the
// count.
float BulletPlack::BulletWidth() const {
  const engine::Image* icon = _bulletImageTemplate.Get();
  const auto* rect = icon != nullptr ? icon->GetGameObject().GetComponent<engine::RectTransform>() : nullptr;
  return rect != nullptr ? rect->Rect().height : 0.0f;
}

void BulletPlack::SetUpPlack(int numBullets) {
  // Clamping also keeps the cast below valid, since a negative int would turn into a huge unsigned
  // count.
  numBullets = std::max(numBullets, 0);
  // The list holds only icons that were really spawned, so after a failed spawn the same budget
  // does not match and the rebuild is tried again.
  if (static_cast<std::size_t>(numBullets) == _bullets.size()) {
    ResetBullets();
    return;
  }
  SetPlackWidth(numBullets);
  RespawnBullets(numBullets);
}

void BulletPlack::HideBullet(int bulletIndex) {
  if (bulletIndex < 0 || static_cast<std::size_t>(bulletIndex) >= _bullets.size()) return;
  // Only the sprite changes; the icon stays in the list, so ResetBullets can refill it later.
  if (engine::Image* icon = _bullets[static_cast<std::size_t>(bulletIndex)].Get()) icon->sprite = _emptyBulletSprite;
}

void BulletPlack::SetPlackWidth(int numBullets) {
  engine::Image* plack = _plack.Get();
  auto* rect = plack != nullptr ? plack->GetGameObject().GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr) {
    engine::log::Warning("BulletPlack on '{}' has no plaque rectangle to size", GetGameObject().Path());
    return;
  }
  // Axis 1 is the vertical one. With icons 50 high and a budget of 4 the margin is 260 - 150 =
  // 110, and the height becomes 110 + 200 = 310.
  rect->SetSizeWithCurrentAnchors(1, PlackAdditionalWidth() + BulletWidth() * static_cast<float>(numBullets));
}

void BulletPlack::RespawnBullets(int numBullets) {
  DespawnBullets();
  engine::Image* plack = _plack.Get();
  const auto* rect = plack != nullptr ? plack->GetGameObject().GetComponent<engine::RectTransform>() : nullptr;
  float y = rect != nullptr ? rect->Rect().height * 0.5f : 0.0f;
  const float width = BulletWidth();
  for (int i = 0; i < numBullets; ++i) {
    // Stepping down before spawning leaves one icon height free under the top edge: a 310 high
    // plaque with icons of 50 starts at 155 and places them at 105, 55, 5 and -45.
    y -= width;
    if (engine::Image* icon = SpawnBullet(y)) _bullets.emplace_back(icon);
  }
}

void BulletPlack::DespawnBullets() {
  for (const engine::Ref<engine::Image>& ref : _bullets) {
    if (engine::Image* icon = ref.Get()) {
      // Hidden now, freed at the end of the frame: the new icons never share a frame with the old.
      icon->GetGameObject().SetActive(false);
      engine::Destroy(icon->GetGameObject());
    }
  }
  _bullets.clear();
}

// Does not record the icon; RespawnBullets adds it to the list, which is how the hide, reset and
// despawn steps reach it.
engine::Image* BulletPlack::SpawnBullet(float yOffset) {
  engine::Image* plack = _plack.Get();
  const engine::Image* original = _bulletImageTemplate.Get();
  Core::GameFactory* factory = _gameFactory.Get();
  if (plack == nullptr || original == nullptr || factory == nullptr) {
    engine::log::Error("BulletPlack on '{}' needs its plaque, its icon template and a factory to spawn icons",
                       GetGameObject().Path());
    return nullptr;
  }
  engine::Image& icon = factory->Create(*original, &plack->GetGameObject());
  icon.GetGameObject().SetActive(true);
  if (auto* rect = icon.GetGameObject().GetComponent<engine::RectTransform>()) {
    rect->SetLocalPosition({0.0f, yOffset, 0.0f});
  } else {
    icon.GetTransform().SetLocalPosition({0.0f, yOffset, 0.0f});
  }
  icon.GetTransform().SetRotation(0.0f);  // upright whatever the plaque's turn
  // Set explicitly, so a new icon starts full whatever sprite the template shows.
  icon.sprite = _fullBulletSprite;
  return &icon;
}

void BulletPlack::ResetBullets() {
  for (const engine::Ref<engine::Image>& ref : _bullets) {
    if (engine::Image* icon = ref.Get()) icon->sprite = _fullBulletSprite;
  }
}

}  // namespace Tarvix
