/*
 * Checks the levels of a built scene and throws engine::ContentError at the first failed check,
 * with the file and the JSON path of the object or field at fault. CheckGameScene goes through the
 * level containers, then the game installers, then the scene physics, and returns quietly when all
 * pass. Each level found under a container's holders goes through CheckLevelTree, which can also
 * be called alone for a single level with a file and pointer of the caller's choosing. The helpers
 * at the top find the levels and turn objects and components into paths.
 */
#include "game/level/level_content_check.h"

#include "core/physics/scene_physics.h"
#include "engine/data/loader.h"
#include "engine/scene/scene.h"
#include "game/level/background_image_setter.h"
#include "game/level/game_installer.h"
#include "game/level/level_container.h"
#include "game/level/level_notes.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/level/points.h"

#include <vector>

namespace Tarvix {

namespace {

// The JSON path of an object built from a scene file: roots are /objects/i,
// children /children/j. Exact for authored nodes; inside a nested template it
// still leads to the node that nested it.
std::string PointerOf(const engine::GameObject& object) {
  std::vector<const engine::GameObject*> chain;
  // Collected from the object upwards, so the root ends up last and the path is written by walking
  // the chain backwards.
  for (const engine::GameObject* o = &object; o != nullptr; o = o->Parent()) chain.push_back(o);
  std::string pointer;
  const engine::GameObject* root = chain.back();
  const auto& roots = root->GetScene().Roots();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (roots[i].get() == root) pointer = "/objects/" + std::to_string(i);
  }
  // Starts just below the root, which /objects/i already names. The second child of the first
  // child of root 2 gives /objects/2/children/0/children/1; a root adds nothing.
  for (std::size_t k = chain.size() - 1; k-- > 0;) pointer += "/children/" + std::to_string(chain[k]->SiblingIndex());
  return pointer;
}

// Adds the component's position in its owner's list, as in /objects/0/components/3, and falls back
// to the owner's own path if it is not found there.
std::string PointerOf(const engine::Component& component) {
  const engine::GameObject& owner = component.GetGameObject();
  const auto& components = owner.Components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (components[i].get() == &component) return PointerOf(owner) + "/components/" + std::to_string(i);
  }
  return PointerOf(owner);
}

// The first T on the tree's objects that are active below the root (the root's
// own flag is ignored: level templates are inactive).
template <class T>
bool HasInTree(const engine::GameObject& root) {
  if (root.GetComponent<T>() != nullptr) return true;
  for (const auto& child : root.Children()) {
    // An inactive child hides its whole subtree, including active objects inside it, so a service
    // placed there counts as missing.
    if (child->ActiveSelf() && HasInTree<T>(*child)) return true;
  }
  return false;
}

template <class T>
std::vector<T*> FindAll(const engine::Scene& scene) {
  std::vector<T*> out;
  scene.FindObjectsOfType(out, true);
  return out;
}

// Looks at direct children only and passes over those without a LevelService. A null holder gives
// an empty list, so callers can pass an unset first levels holder as it is.
std::vector<const LevelService*> LevelsOf(const engine::GameObject* holder) {
  std::vector<const LevelService*> levels;
  if (holder == nullptr) return levels;
  for (const auto& child : holder->Children()) {
    if (const auto* level = child->GetComponent<LevelService>()) levels.push_back(level);
  }
  return levels;
}

const char* BackgroundName(BackgroundType type) {
  // There is no default case, so a compiler can warn when a new background is left out here; a
  // value outside the enum reaches the return below.
  switch (type) {
    case BackgroundType::City:
      return "City";
    case BackgroundType::Desert:
      return "Desert";
    case BackgroundType::Hills:
      return "Hills";
    case BackgroundType::Harbour:
      return "Harbour";
    case BackgroundType::Snow:
      return "Snow";
  }
  return "an unnamed background";
}

}  // namespace

// Throws if the level lacks a part it needs or if its notes name an object it does not have.
// `file` and `pointer` serve only to say where in the error.
void CheckLevelTree(const engine::GameObject& level, std::string_view file, std::string_view pointer) {
  std::string missing;
  // Gathers everything that is absent before throwing, so one error can read "an obstacle service,
  // a CharacterPoint" and the author need not reload once per missing part.
  auto need = [&missing](bool present, const char* what) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  need(HasInTree<IEnemiesService>(level), "an enemies service");
  need(HasInTree<IObstacleService>(level), "an obstacle service");
  need(HasInTree<ICharacterService>(level), "a character service");
  need(HasInTree<IHostageService>(level), "a hostage service");
  need(HasInTree<CharacterPoint>(level), "a CharacterPoint");
  if (!missing.empty()) {
    throw engine::ContentError(std::string(file), std::string(pointer),
                               "level '" + level.Name() + "' lacks " + missing +
                                   " (every level needs the four services and a character point on active objects)");
  }
  // A path the notes name but the level lacks would only show when the
  // checker is asked for the level's needs, and a renamed object would
  // quietly drop out of what the level is shown to teach.
  if (const auto* notes = level.GetComponent<LevelNotes>()) {
    // Each list travels with its field name so that the message can say which of the two holds the
    // bad path. Pointers are kept, so the lists are not copied.
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {{"_needs", &notes->Needs()},
                                                                             {"_hinders", &notes->Hinders()}};
    for (const auto& [field, paths] : lists) {
      for (const std::string& path : *paths) {
        // Paths are looked up from the level's own object, and the first one that leads nowhere
        // ends the check.
        if (level.FindChild(path) == nullptr) {
          throw engine::ContentError(std::string(file), std::string(pointer),
                                     "level '" + level.Name() + "': the LevelNotes " + field + " name '" + path +
                                         "', which is not an object of the level");
        }
      }
    }
  }
}

void CheckGameScene(const engine::Scene& scene, std::string_view fileView, const std::filesystem::path& contentRoot) {
  const std::string file(fileView);
  for (const LevelContainer* container : FindAll<LevelContainer>(scene)) {
    const std::string at = PointerOf(*container);
    const engine::GameObject* looping = container->LoopingLevelsHolder();
    if (looping == nullptr) {
      throw engine::ContentError(file, at + "/_loopingLevelsContainer",
                                 "a LevelContainer needs a looping levels holder (levels are played from it once the "
                                 "first levels are done)");
    }
    // LevelContainer divides by the number of looping levels to pick one, and has no level to give
    // past the first ones when there are none. Children without a LevelService do not count, so a
    // holder full of other objects fails here too.
    if (LevelsOf(looping).empty()) {
      throw engine::ContentError(file, at + "/_loopingLevelsContainer",
                                 "the looping levels holder '" + looping->Name() + "' holds no level with a LevelService");
    }
    // The list type is spelled out because the two pointers differ in constness and a plain braced
    // list could not deduce one type. The first levels holder may be null, as a game can consist
    // of looping levels alone.
    for (const engine::GameObject* holder : std::initializer_list<const engine::GameObject*>{container->FirstLevelsHolder(), looping}) {
      for (const LevelService* level : LevelsOf(holder)) {
        CheckLevelTree(level->GetGameObject(), file, PointerOf(level->GetGameObject()));
      }
    }
  }
  for (const GameInstaller* installer : FindAll<GameInstaller>(scene)) {
    const std::string at = PointerOf(*installer);
    const LevelSwitcher* switcher = installer->GetLevelSwitcher();
    if (switcher == nullptr) throw engine::ContentError(file, at + "/_levelSwitcher", "the game scene needs its LevelSwitcher");
    // Looked up on the switcher's own object: a container elsewhere in the scene has its levels
    // checked above but does not satisfy this.
    const auto* container = switcher->GetGameObject().GetComponent<LevelContainer>();
    if (container == nullptr) {
      throw engine::ContentError(file, PointerOf(*switcher),
                                 "the LevelSwitcher's object '" + switcher->GetGameObject().Name() + "' needs a LevelContainer");
    }
    const BackgroundImageSetter* setter = installer->GetBackgroundImageSetter();
    if (setter == nullptr) {
      throw engine::ContentError(file, at + "/_backgroundImageSetter", "the game scene needs its BackgroundImageSetter");
    }
    for (engine::GameObject* holder : {container->FirstLevelsHolder(), container->LoopingLevelsHolder()}) {
      for (const LevelService* level : LevelsOf(holder)) {
        // Each level's background needs an image in this installer's setter. A Snow level without
        // one is reported at its LevelService's _backgroundType, while the message names the
        // setter's object, where the mapping is kept.
        if (setter->Maps(level->BackgroundType())) continue;
        throw engine::ContentError(file, PointerOf(*level) + "/_backgroundType",
                                   "level '" + level->GetGameObject().Name() + "' uses the background " +
                                       BackgroundName(level->BackgroundType()) + ", which has no image in '" +
                                       setter->GetGameObject().Name() + "'/_imageMapping");
      }
    }
  }
  for (const Core::ScenePhysics* physics : FindAll<Core::ScenePhysics>(scene)) {
    // The preset is loaded only to find out now whether it can be; nothing here keeps the result.
    // An empty path means there is no preset to try.
    if (!physics->PresetPath().empty()) Core::ScenePhysicsPreset::Load(contentRoot, physics->PresetPath());
  }
}

}  // namespace Tarvix
