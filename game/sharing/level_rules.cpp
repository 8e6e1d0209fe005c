/*
 * Runs the level rules in turn and gathers their failures as text. A ContentError ends only the
 * rule that threw it, so one pass can report several problems; other exceptions reach the caller.
 */
#include "game/sharing/level_rules.h"

#include "engine/data/loader.h"
#include "engine/scene/game_object.h"
#include "game/enemies/enemies.h"
#include "game/enemies/enemy_animation.h"
#include "game/level/level_content_check.h"
#include "game/level/level_service.h"

namespace Tarvix {

void CheckLevelRules(const engine::GameObject& level, const std::string& file, std::vector<std::string>& errors) {
  const auto check = [&](auto&& rule) {
    try {
      rule();
    } catch (const engine::ContentError& e) {
      errors.push_back(e.what());
    }
  };
  if (level.GetComponent<LevelService>() == nullptr) {
    // Built only for its text, never thrown; the tree check is skipped.
    errors.push_back(engine::ContentError(file, "/components", "a level's root needs a LevelService").what());
  } else {
    check([&] { CheckLevelTree(level, file, ""); });
  }
  check([&] { CheckEnemyPoints(level, file); });
  check([&] { CheckAnimationNames(level, file); });
}

}  // namespace Tarvix
