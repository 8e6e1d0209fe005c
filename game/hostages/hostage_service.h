#pragma once
// HostageService: the level's keeper of hostages (pets that must not be
// struck). It implements the level flow's IHostageService: the level starts
// it, hands itself over (ConstructOld) and reports its end through Win/Lose.
//
// Who owns what: hostages are spawned under the service's own node and leave
// with the level; the service keeps weak references only.

#include "core/persistence/initializable.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/level_collaborators.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

class LevelService;

class HostageService final : public engine::Component, public IHostageService {
 public:
  static void Describe(engine::TypeBuilder<HostageService>& t);

  void Initialize() override;
  void ConstructOld(LevelService& level) override;  // keeps the level, spawns the hostages
  void Win() override;
  void Lose() override;
  // A hostage was struck: the level is lost (ignored unless still played).
  void KillHostage();

 private:
  engine::Ref<LevelService> _levelService;
};

}  // namespace Tarvix
