#pragma once
// BulletPlack: the column of bullet icons on the game's interface. Full
// icons are bullets still to fire, empty icons bullets spent.
//
// Who owns what: the plaque is one object of the game scene's canvas and
// lives for the whole scene; it owns the icon objects it spawns (children of
// `_plack`) and rebuilds them only when a level's budget differs from the
// icon count. Every new weapon receives it through the injection container.
//
// Layout: the plaque's long axis is the vertical axis of its own rectangle
// (the "width" of the field names is the rectangle's height). The margin is
// derived from an authored example: 260 canvas units hold 3 icons, so with
// icons h high the margin is 260 - 3 h. Icon i sits at local y H/2 - (i+1) h,
// H being the plaque's height: icons 40 high and a budget of 5 give a 340
// high plaque with icons at 130, 90, 50, 10 and -30.
//
// Lifecycle: Construct (injected) before any SetUpPlack; then SetUpPlack at
// each level start and HideBullet after each shot. Main thread only.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <string>
#include <vector>

namespace Core {
class GameFactory;
}
namespace engine {
class Image;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class BulletPlack final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<BulletPlack>& t);

  static constexpr float _examplePlackWidth = 260.0f;  // canvas units holding _exampleBulletCount icons
  static constexpr float _exampleBulletCount = 3.0f;

  // The factory copies the icon template; without one no icon can be made.
  void Construct(Core::GameFactory& gameFactory);

  // A level's budget: refills the icons when the count is unchanged,
  // otherwise resizes the plaque and rebuilds them. Negative counts as 0.
  void SetUpPlack(int numBullets);
  // Empties the icon at `bulletIndex`; indices outside the icons are ignored.
  void HideBullet(int bulletIndex);
  void SetPlackWidth(int numBullets);
  void RespawnBullets(int numBullets);
  void DespawnBullets();
  engine::Image* SpawnBullet(float yOffset);
  void ResetBullets();

  // Extent of one icon along the long axis: the icon template's height (0 without one).
  float BulletWidth() const;
  float PlackAdditionalWidth() const { return _examplePlackWidth - _exampleBulletCount * BulletWidth(); }

  const std::vector<engine::Ref<engine::Image>>& Bullets() const { return _bullets; }
  const std::string& FullBulletSprite() const { return _fullBulletSprite; }
  const std::string& EmptyBulletSprite() const { return _emptyBulletSprite; }

 private:
  std::string _fullBulletSprite = "Bullet";  // sprite names in the sprite sheet
  std::string _emptyBulletSprite = "Ring";
  engine::Ref<engine::Image> _plack;
  engine::Ref<engine::Image> _bulletImageTemplate;
  std::vector<engine::Ref<engine::Image>> _bullets;
  engine::Ref<Core::GameFactory> _gameFactory;
};

}  // namespace Tarvix
