#pragma once
// ObjectsPool<T>: a first-in first-out pool of scene components made from
// templates, so that nothing is created or destroyed during play.
//
// Who owns what: the pooled objects are children of the pool's own object
// and live with it; the queue holds weak handles to the idle ones. A popped
// object belongs to its user until it is pushed back. T is a component that
// is Core::IInitializable and Core::IActivable.
//
// Lifecycle: Initialize once (the first fill of _capacity objects); then Pop
// and Push. An empty queue grows by _capacity at the next Pop. Copies are
// made through CreateInstance: here through the scene's injection context
// (given by Construct), in subclasses however they choose.
// Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Core {

template <class T>
class ObjectsPool : public engine::Component, public IInitializable {
  static_assert(std::is_base_of_v<IInitializable, T> && std::is_base_of_v<IActivable, T>,
                "pooled objects are initialisable and activable");

 public:
  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t) {
    t.Field("_capacity", &ObjectsPool::_capacity)
        .Range(0, 1000)  // every object is made when the pool starts
        .Field("_objectTemplates", &ObjectsPool::_objectTemplates)
        .Construct(&ObjectsPool::Construct);
  }
  void Construct(engine::Context& container) { _container = &container; }

  void Initialize() override {
    _pooledObjects.clear();
    ScaleUpPool();
  }

  // _capacity new objects, each a copy of a template picked at random.
  void ScaleUpPool() {
    if (_objectTemplates.empty() || _capacity < 1) {
      engine::log::Error("{} on '{}' cannot grow: it needs at least one template and a capacity of 1 or more",
                         TypeName(), GetGameObject().Path());
      return;
    }
    for (std::int32_t i = 0; i < _capacity; ++i) {
      const int index = engine::random::Range(0, static_cast<int>(_objectTemplates.size()));
      const T* original = _objectTemplates[static_cast<std::size_t>(index)].Get();
      if (original == nullptr) {
        engine::log::Error("{} on '{}': template {} is missing", TypeName(), GetGameObject().Path(), index);
        continue;
      }
      T& made = CreateInstance(*original, GetGameObject());
      made.Initialize();
      Push(made);
    }
  }

  // The idle object at the head of the queue, activated; null only when the
  // pool cannot grow (no templates), which is logged.
  T* Pop() {
    DropDead();
    if (_pooledObjects.empty()) ScaleUpPool();
    if (_pooledObjects.empty()) return nullptr;
    T* obj = _pooledObjects.front().Get();
    _pooledObjects.pop_front();
    obj->Activate();
    return obj;
  }

  // Deactivates the object and queues it, once.
  void Push(T& obj) {
    obj.Deactivate();
    const bool queued = std::any_of(_pooledObjects.begin(), _pooledObjects.end(),
                                    [&](const engine::Ref<T>& r) { return r.Get() == &obj; });
    if (!queued) _pooledObjects.emplace_back(&obj);
  }

  // The same objects in a fresh random order (stable for equal keys).
  void Shuffle() {
    std::vector<std::pair<float, engine::Ref<T>>> keyed;
    keyed.reserve(_pooledObjects.size());
    for (const engine::Ref<T>& r : _pooledObjects) keyed.emplace_back(engine::random::Range(0.0f, 1.0f), r);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    _pooledObjects.clear();
    for (auto& k : keyed) _pooledObjects.push_back(std::move(k.second));
  }

  std::int32_t Capacity() const { return _capacity; }
  std::size_t IdleCount() const { return _pooledObjects.size(); }
  const std::deque<engine::Ref<T>>& Queue() const { return _pooledObjects; }
  void SetCapacity(std::int32_t capacity) { _capacity = capacity; }
  void SetObjectTemplates(std::vector<engine::Ref<T>> templates) { _objectTemplates = std::move(templates); }

 protected:
  // A copy of `original` under `parent`.
  virtual T& CreateInstance(const T& original, engine::GameObject& parent) {
    if (_container == nullptr) {
      throw std::logic_error(TypeName() + " on '" + GetGameObject().Path() + "' was never injected");
    }
    return _container->Instantiate(original, &parent);
  }

  // Objects destroyed behind the pool's back leave the queue.
  void DropDead() {
    _pooledObjects.erase(std::remove_if(_pooledObjects.begin(), _pooledObjects.end(),
                                        [](const engine::Ref<T>& r) { return !r; }),
                         _pooledObjects.end());
  }

  std::int32_t _capacity = 10;  // objects made per growth step
  std::vector<engine::Ref<T>> _objectTemplates;
  std::deque<engine::Ref<T>> _pooledObjects;

 private:
  engine::Context* _container = nullptr;
};

}  // namespace Core
