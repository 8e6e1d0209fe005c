#pragma once
// Authoring data on character templates naming where a weapon is attached
// to the character's skeleton. Nothing at run time reads it.

#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

struct WeaponSlot {
  std::string _attachment;  // a skeleton attachment's name
  std::string _bone;        // a skeleton bone's name
  static void Describe(engine::TypeBuilder<WeaponSlot>& t);
};

class WeaponSlotsFacade final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<WeaponSlotsFacade>& t);
  std::vector<WeaponSlot> _weaponSlots;
};

}  // namespace Tarvix
