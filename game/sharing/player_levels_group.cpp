/*
 * Offers the player's stored levels in the level select and starts the one chosen. Construct hooks
 * into the screen's CollectGroups event, which calls Group to build the places from the store, the
 * saved stars and the verdict of Passes. Passes remembers each verdict together with the text it
 * was reached on, and Play asks it again before leaving the request and loading the scene.
 */
#include "game/sharing/player_levels_group.h"

#include "core/scenes/loadable_scene.h"
#include "core/scenes/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "game/level/level_service.h"
#include "game/level/level_stars.h"
#include "game/level/level_switcher.h"
#include "game/sharing/player_levels.h"
#include "game/ui/level_select.h"

namespace Tarvix {

// Defined here because the header only declares TemplateLibrary, and the unique_ptr needs the
// whole type to destroy it.
PlayerLevelsGroup::PlayerLevelsGroup() = default;
PlayerLevelsGroup::~PlayerLevelsGroup() = default;

void PlayerLevelsGroup::Describe(engine::TypeBuilder<PlayerLevelsGroup>& t) {
  t.Field("_screen", &PlayerLevelsGroup::_screen)
      .Field("_heading", &PlayerLevelsGroup::_heading)
      .Construct(&PlayerLevelsGroup::Construct);
}

void PlayerLevelsGroup::Construct(Core::SceneLoader& loader, engine::Context& context) {
  _loader = &loader;
  _registry = &context.GetRegistry();
  // The zero test keeps a second Construct from adding the group twice. The listener holds `this`,
  // so OnDestroy must remove it.
  if (LevelSelectScreen* screen = _screen.Get(); screen != nullptr && _listener == 0) {
    _listener = screen->CollectGroups.Add([this](std::vector<LevelSelectGroup>& groups) {
      LevelSelectGroup group = Group();
      if (!group.places.empty()) groups.push_back(std::move(group));
    });
  }
}

void PlayerLevelsGroup::OnDestroy() {
  if (LevelSelectScreen* screen = _screen.Get(); screen != nullptr && _listener != 0) {
    screen->CollectGroups.Remove(_listener);
  }
  _listener = 0;
  _library.reset();
}

bool PlayerLevelsGroup::Passes(const std::string& name) {
  const PlayerLevelStore store;
  std::string text, error;
  if (!store.Read(name, text, error)) {
    engine::log::Warning("Your level '{}' is not offered: {}", name, error);
    return false;
  }
  auto it = _checked.find(name);
  // A failed verdict is kept too, so a bad level's errors are logged once per version of its text,
  // not at each showing.
  if (it != _checked.end() && it->second.text == text) return it->second.passes;
  if (_registry == nullptr) return false;
  if (!_library) _library = std::make_unique<engine::TemplateLibrary>(*_registry, GetLoop());
  const std::vector<std::string> errors = CheckPlayerLevel(*_library, name, text, store.PathOf(name));
  for (const std::string& line : errors) engine::log::Warning("Your level '{}' is not offered: {}", name, line);
  _checked[name] = Checked{std::move(text), errors.empty()};
  return errors.empty();
}

LevelSelectGroup PlayerLevelsGroup::Group() {
  LevelSelectGroup group;
  group.heading = _heading;
  PlayerLevelStars stars;
  stars.Load();
  for (const std::string& name : PlayerLevelStore().List()) {
    LevelSelectPlace place;
    place.name = "YourLevel_" + name;
    place.number = name;
    place.stars = stars.Get(name);
    // A level that fails keeps the place's default state and gets no play action.
    if (Passes(name)) {
      place.state = place.stars > 0 ? LevelSelectPlace::State::Won : LevelSelectPlace::State::Playable;
      place.play = [this, name] { Play(name); };
    }
    group.places.push_back(std::move(place));
  }
  return group;
}

bool PlayerLevelsGroup::Play(const std::string& name) {
  // Checked again because the file may have changed or gone since the group was shown.
  if (_loader == nullptr || !Passes(name)) return false;
  GetLoop().System<GuestLevelRequest>().name = name;
  _loader->Load(Core::LoadableScene::Tarvix);
  return true;
}

void RegisterSharingComponents(engine::Registry& registry) {
  registry.Register<PlayerLevelsGroup>("PlayerLevelsGroup");
}

}  // namespace Tarvix
