#pragma once
// BackgroundImageSetter: the picture behind the level. It sits on an object
// with a UI Image and shows the sprite mapped to the live level's background
// type. The mapping is authored on the component; a later entry for a type
// replaces an earlier one. Every type a level uses must be mapped (the game
// scene's content check says so at load); at play time a missing type keeps
// the current picture and logs an error.
//
// Lifecycle: Initialize once (the game scene's entry), then SetImageByType at
// each level start.

#include "core/runtime/initializable.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/level_types.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class Image;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

struct BackgroundImageMap {
  BackgroundType Type = BackgroundType::City;
  std::string Sprite;  // sprite name in the sprite sheets
  static void Describe(engine::TypeBuilder<BackgroundImageMap>& t);
};

class BackgroundImageSetter final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<BackgroundImageSetter>& t);

  void Initialize() override;
  void SetImageByType(BackgroundType type);

  // True when the mapping (as authored) has an entry for `type`.
  bool Maps(BackgroundType type) const;

 private:
  std::vector<BackgroundImageMap> _imageMapping;
  engine::Ref<engine::Image> _image;
  std::map<BackgroundType, std::string> _imageDictionary;
};

}  // namespace Tarvix
