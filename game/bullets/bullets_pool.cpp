/*
 * Makes bullets through the game factory and lists each one besides queueing it, so that a recall
 * also reaches those in flight. The weapon given later is stored for bullets a growth makes and
 * passed to those already queued. Separately, the free functions at the end walk the level files'
 * JSON to find the largest bullet budget and reject a pool capacity below it.
 */
#include "game/bullets/bullets_pool.h"

#include "core/runtime/game_factory.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "game/bullets/bullet_audio_facade.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>

namespace Tarvix {

void BulletsPool::Describe(engine::TypeBuilder<BulletsPool>& t) {
  // The cast picks the overload that takes the factory for injection; the overload taking a weapon
  // is an ordinary call made later.
  t.Inherit<Core::ObjectsPool<Bullet>>()
      .Field("_audioFacade", &BulletsPool::_audioFacade)
      .Construct(static_cast<void (BulletsPool::*)(Core::GameFactory&)>(&BulletsPool::Construct));
}

void BulletsPool::Construct(Core::GameFactory& gameFactory) { _gameFactory = &gameFactory; }

void BulletsPool::Initialize() {
  // Must come before the base fill, because CreateInstance appends to this list while that fill
  // runs.
  _allBullets.clear();
  ObjectsPool::Initialize();  // each bullet is listed as it is made
}

Bullet& BulletsPool::CreateInstance(const Bullet& original, engine::GameObject& parent) {
  Core::GameFactory* factory = _gameFactory.Get();
  if (factory == nullptr) {
    throw std::logic_error("BulletsPool on '" + GetGameObject().Path() + "' has no GameFactory: it was never injected");
  }
  Bullet& made = factory->Create(original, &parent);
  _allBullets.emplace_back(&made);
  // During a first fill without a weapon the bullets stay unwired until Construct(weapon) walks
  // the queue.
  if (IBulletOwner* weapon = _weapon.Get()) made.Construct(weapon, _audioFacade.Get());
  return made;
}

void BulletsPool::Construct(IBulletOwner& weapon) {
  _weapon = &weapon;
  // Only queued bullets are rewired here; one in flight keeps the owner it had. PushAllBullets
  // puts every live bullet back in the queue.
  for (const engine::Ref<Bullet>& ref : _pooledObjects) {
    if (Bullet* bullet = ref.Get()) bullet->Construct(&weapon, _audioFacade.Get());
  }
}

void BulletsPool::PushAllBullets() {
  // Push changes the idle queue and not this list, so the loop's iterators stay valid. Bullets
  // already queued keep their place; the others join at the back in creation order.
  for (const engine::Ref<Bullet>& ref : _allBullets) {
    if (Bullet* bullet = ref.Get()) {
      bullet->CancelLifetime();
      Push(*bullet);
    }
  }
}

namespace {

// The largest _bulletsForLevel of any LevelService in a level file's object tree.
void CollectBudgets(const nlohmann::json& object, std::int32_t& largest) {
  if (!object.is_object()) return;
  if (auto components = object.find("components"); components != object.end() && components->is_array()) {
    for (const nlohmann::json& c : *components) {
      if (!c.is_object() || c.value("type", std::string()) != "LevelService") continue;
      std::int32_t budget = 5;  // LevelService's default
      // A value that is not a JSON integer counts as left out: 7 gives 7, but 7.0 or "7" leaves
      // the budget at 5.
      if (auto b = c.find("_bulletsForLevel"); b != c.end() && b->is_number_integer()) {
        budget = b->get<std::int32_t>();
      }
      largest = std::max(largest, budget);
    }
  }
  // Services may sit at any depth, so the same running maximum is passed down the tree.
  if (auto children = object.find("children"); children != object.end() && children->is_array()) {
    for (const nlohmann::json& child : *children) CollectBudgets(child, largest);
  }
}

}  // namespace

std::int32_t LargestBulletBudget(const std::filesystem::path& levelsFolder, std::string* levelFile) {
  std::int32_t largest = 0;
  std::error_code ec;
  // The error_code overload reports a missing folder as false instead of throwing.
  if (!std::filesystem::is_directory(levelsFolder, ec)) return 0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(levelsFolder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified. Sorting makes the reported level the same on every run: with
  // equal budgets the strict comparison below keeps the first name.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    // Named as the content check names files: "levels/level03.json".
    const std::string name = (levelsFolder.filename() / file.filename()).generic_string();
    std::ifstream in(file);
    // With exceptions switched off, bad JSON comes back as a discarded value, and so does a file
    // that could not be opened; both become a ContentError carrying the file's name.
    nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded()) throw engine::ContentError(name, "", "a level file that is valid JSON");
    std::int32_t own = 0;
    CollectBudgets(root, own);
    if (own > largest) {
      largest = own;
      if (levelFile != nullptr) *levelFile = name;
    }
  }
  return largest;
}

void CheckBulletPoolCapacity(std::int32_t capacity, std::string_view poolFile, std::string_view poolPointer,
                             const std::filesystem::path& levelsFolder) {
  const std::string at = std::string(poolPointer) + "/_capacity";
  // Tested before the folder is read, so a capacity of 0 fails even when there are no levels.
  if (capacity < 1) {
    throw engine::ContentError(std::string(poolFile), at,
                               "a bullet pool capacity of at least 1, not " + std::to_string(capacity));
  }
  std::string level;
  const std::int32_t largest = LargestBulletBudget(levelsFolder, &level);
  // With level budgets of 5 and 8, a capacity of 7 throws and names the level that has 8; a
  // capacity of 8 passes.
  if (capacity < largest) {
    throw engine::ContentError(std::string(poolFile), at,
                               "a bullet pool capacity of at least " + std::to_string(largest) + " (the budget of " +
                                   level + "), not " + std::to_string(capacity));
  }
}

}  // namespace Tarvix
