#pragma once
// BulletsPool: the game scene's pool of bullets. It fills once per scene
// load (the game scene's entry runs Initialize), wires the bullets it holds
// to the weapon of each new character, and takes every bullet back at the
// start of each level so that shots still flying from the last one vanish.
//
// Who owns what: the bullets are children of the pool's object and live as
// long as the scene; _allBullets lists every bullet the pool made, in
// creation order. Content keeps _capacity at least the largest bullet budget
// of any level (CheckBulletPoolCapacity), so play should never grow the pool;
// if it does (a Pop on an empty queue), the new bullets are listed too and
// wired at once to the weapon of the current character, so that they die back
// into the pool and a level start takes them back like the others.
//
// Lifecycle: Construct (injected), Initialize once; then Construct(weapon)
// per character, Pop/Push per shot, PushAllBullets per level start.

#include "game/bullets/bullet.h"
#include "game/bullets/objects_pool.h"
#include "game/level/level_collaborators.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace Core {
class GameFactory;
}

namespace Tarvix {

class BulletAudioFacade;

class BulletsPool final : public Core::ObjectsPool<Bullet>, public IBulletsPool {
 public:
  static void Describe(engine::TypeBuilder<BulletsPool>& t);

  void Construct(Core::GameFactory& gameFactory);
  // The first fill; its bullets, in creation (and queue) order, become _allBullets.
  void Initialize() override;
  // Every bullet now idle in the queue, and every bullet made later, reports
  // its death to `weapon`.
  void Construct(IBulletOwner& weapon) override;
  Bullet* Pop() override { return ObjectsPool::Pop(); }
  void Push(Bullet& bullet) override { ObjectsPool::Push(bullet); }
  // Every bullet the pool made back in the queue, once each, with its
  // pending lifetime call cancelled.
  void PushAllBullets() override;

  const std::vector<engine::Ref<Bullet>>& AllBullets() const { return _allBullets; }
  BulletAudioFacade* AudioFacade() const { return _audioFacade.Get(); }

 protected:
  Bullet& CreateInstance(const Bullet& original, engine::GameObject& parent) override;

 private:
  engine::Ref<BulletAudioFacade> _audioFacade;
  std::vector<engine::Ref<Bullet>> _allBullets;
  engine::Ref<IBulletOwner> _weapon;  // of the current character: wires bullets a growth makes
  engine::Ref<Core::GameFactory> _gameFactory;
};

// Content check: the pool grows only between levels if `capacity` is at
// least 1 and at least the largest bullet budget (_bulletsForLevel of a
// LevelService, 5 when left out) of any level file in `levelsFolder`
// (*.json). Throws engine::ContentError at `poolFile`: `poolPointer`
// (the pool component's JSON pointer there) + "/_capacity", naming the
// level that needs more; a missing folder has no levels and passes.
void CheckBulletPoolCapacity(std::int32_t capacity, std::string_view poolFile, std::string_view poolPointer,
                             const std::filesystem::path& levelsFolder);
// The largest bullet budget of the level files in `levelsFolder` (0 without any).
std::int32_t LargestBulletBudget(const std::filesystem::path& levelsFolder, std::string* levelFile = nullptr);

}  // namespace Tarvix
