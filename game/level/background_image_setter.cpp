/*
 * Changes the sprite of the Image on its own object to suit a background type. Initialize finds
 * that Image and turns the authored list into a lookup map; SetImageByType relies on both, so
 * before Initialize it finds no type and only logs an error.
 */
#include "game/level/background_image_setter.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

#include <algorithm>

namespace Tarvix {

void BackgroundImageMap::Describe(engine::TypeBuilder<BackgroundImageMap>& t) {
  t.Field("Type", &BackgroundImageMap::Type).Field("Sprite", &BackgroundImageMap::Sprite);
}

void BackgroundImageSetter::Describe(engine::TypeBuilder<BackgroundImageSetter>& t) {
  t.Field("_imageMapping", &BackgroundImageSetter::_imageMapping);
}

void BackgroundImageSetter::Initialize() {
  _image = GetGameObject().GetComponent<engine::Image>();
  // Cleared first so that a repeated call rebuilds the map from the authored list alone.
  _imageDictionary.clear();
  for (const BackgroundImageMap& entry : _imageMapping) _imageDictionary[entry.Type] = entry.Sprite;
}

// Searches the authored list rather than the map, so the answer is right even before Initialize
// has run.
bool BackgroundImageSetter::Maps(BackgroundType type) const {
  return std::any_of(_imageMapping.begin(), _imageMapping.end(), [type](const BackgroundImageMap& m) { return m.Type == type; });
}

void BackgroundImageSetter::SetImageByType(BackgroundType type) {
  auto it = _imageDictionary.find(type);
  if (it == _imageDictionary.end()) {
    engine::log::Error("BackgroundImageSetter on '{}': no image for background type {}", GetGameObject().Path(),
                       static_cast<int>(type));
    return;
  }
  if (!_image) {
    engine::log::Error("BackgroundImageSetter on '{}': no Image on its object", GetGameObject().Path());
    return;
  }
  _image->sprite = it->second;
}

}  // namespace Tarvix
