#include "engine/core/loop.h"

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace engine {
namespace {
// The live loops of this thread, oldest first: when the current one goes,
// the latest one left becomes current.
thread_local std::vector<Loop*> t_live;
std::atomic<std::size_t> g_slots{0};
}  // namespace

thread_local Loop* Loop::current_ = nullptr;

std::size_t loop_detail::NextSlot() { return g_slots.fetch_add(1); }

Loop::Loop(LoopSettings settings) : settings_(settings) {
  t_live.push_back(this);
  current_ = this;
}

void* Loop::MakeLocal(std::size_t slot, LocalPtr (*make)()) {
  if (slot >= locals_.size()) {
    locals_.reserve(slot + 8);
    while (locals_.size() <= slot) locals_.emplace_back(nullptr, [](void*) {});
  }
  locals_[slot] = make();
  return locals_[slot].get();
}

Loop::~Loop() {
  // The loop's state is current while it tears down: hooks and systems reach it.
  Loop* const previous = current_;
  current_ = this;
  // Scenes go first, with their hooks, while the systems their components
  // talk to (physics, audio) still exist; then the systems.
  for (auto& scene : scenes_) {
    if (std::find(unloading_.begin(), unloading_.end(), scene.get()) == unloading_.end()) {
      unloading_.push_back(scene.get());
    }
  }
  RunDestroys();
  scenes_.clear();
  while (!systems_.empty()) systems_.pop_back();
  retired_.clear();
  phase_.clear();
  systemsByType_.clear();
  systemsBySlot_.clear();
  std::erase(t_live, this);
  current_ = previous != this ? previous : (t_live.empty() ? nullptr : t_live.back());
}

Scene& Loop::CreateScene(std::string name) {
  scenes_.push_back(std::make_unique<Scene>(*this, std::move(name)));
  return *scenes_.back();
}

void Loop::UnloadScene(Scene& scene) {
  if (std::find(unloading_.begin(), unloading_.end(), &scene) == unloading_.end()) unloading_.push_back(&scene);
}

Scene* Loop::FindScene(std::string_view name) const {
  for (const auto& s : scenes_) {
    if (s->Name() == name && !s->IsUnloading()) return s.get();
  }
  return nullptr;
}

Scene* Loop::ActiveScene() const {
  if (active_ != nullptr && !active_->IsUnloading()) return active_;
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
    if (!(*it)->IsUnloading()) return it->get();
  }
  return nullptr;
}

LoopSystem& Loop::AddSystem(std::unique_ptr<LoopSystem> system) {
  LoopSystem& ref = *system;
  const std::type_index type(typeid(ref));
  if (auto it = systemsByType_.find(type); it != systemsByType_.end()) {
    // The replaced system may be running a phase right now: it is freed at
    // the end of the frame, not here.
    for (auto& s : systems_) {
      if (s.get() == it->second) retired_.push_back(std::move(s));
    }
    std::erase_if(systems_, [](const auto& s) { return s == nullptr; });
  }
  systemsByType_[type] = &ref;
  systemsBySlot_.clear();
  // Stable insertion by order.
  auto at = std::upper_bound(systems_.begin(), systems_.end(), ref.Order(),
                             [](int order, const auto& s) { return order < s->Order(); });
  systems_.insert(at, std::move(system));
  systemsChanged_ = true;
  return ref;
}

LoopSystem* Loop::LookUpSystem(std::size_t slot, const std::type_info& type) const {
  auto it = systemsByType_.find(std::type_index(type));
  LoopSystem* found = it == systemsByType_.end() ? nullptr : it->second;
  if (slot >= systemsBySlot_.size()) systemsBySlot_.resize(slot + 1);
  systemsBySlot_[slot] = {found, true};
  return found;
}

template <class F>
void Loop::ForEachSystem(F call) {
  // A phase walks a list of the systems as they stood when it began: a system
  // made during the phase (a component's first use of it) joins from the next
  // phase, and the list never moves under the walk.
  if (walking_ > 0) {
    // A walk inside a walk (a system flushing destroys during its phase)
    // takes its own copy, so the outer walk's list stays as it was.
    std::vector<LoopSystem*> copy;
    for (const auto& s : systems_) copy.push_back(s.get());
    for (LoopSystem* s : copy) call(*s);
    return;
  }
  if (systemsChanged_) {
    phase_.clear();
    for (const auto& s : systems_) phase_.push_back(s.get());
    systemsChanged_ = false;
  }
  struct Walk {
    int& depth;
    explicit Walk(int& d) : depth(d) { ++depth; }
    ~Walk() { --depth; }
  } walk(walking_);
  for (std::size_t i = 0, n = phase_.size(); i < n; ++i) call(*phase_[i]);
}

void Loop::JoinHooks(Component& c) {
  for (int hook = 0; hook < kHookCount; ++hook) {
    if ((c.emptyHooks_ & (1u << hook)) != 0 || c.hookIndex_[hook] >= 0) continue;
    HookList& list = hooks_[hook];
    c.hookIndex_[hook] = static_cast<int>(list.items.size());
    list.items.push_back(&c);
    ++list.count;
  }
}

void Loop::LeaveHook(Component& c, int hook) {
  const int at = c.hookIndex_[hook];
  if (at < 0) return;
  hooks_[hook].items[static_cast<std::size_t>(at)] = nullptr;
  --hooks_[hook].count;
  c.hookIndex_[hook] = -1;
}

template <class F>
void Loop::RunHook(int hook, const char* name, F call) {
  // Components that join while this runs wait for the next pass, as they
  // would in the live list.
  std::vector<Component*>& items = hooks_[hook].items;
  for (std::size_t i = 0, n = items.size(); i < n; ++i) {
    Component* c = items[i];
    if (c == nullptr || !c->started_) continue;
    CallHook(*c, name, [&] { call(*c); });
    // The empty default answered: nothing to call from now on. (A component
    // that left the list during its own call is no longer in this slot.)
    if (items[i] == c && (c->emptyHooks_ & (1u << hook)) != 0) LeaveHook(*c, hook);
  }
}

void Loop::EnableComponent(Component& c) {
  if (c.live_) return;
  c.live_ = true;
  c.liveIndex_ = static_cast<int>(live_.size());
  live_.push_back(&c);
  ++liveCount_;
  JoinHooks(c);
  if (!c.started_) pendingStart_.push_back(c.Handle());
  CallHook(c, "OnEnable", [&] { c.OnEnable(); });
}

void Loop::DisableComponent(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  live_[static_cast<std::size_t>(c.liveIndex_)] = nullptr;
  c.liveIndex_ = -1;
  --liveCount_;
  for (int hook = 0; hook < kHookCount; ++hook) LeaveHook(c, hook);
  CallHook(c, "OnDisable", [&] { c.OnDisable(); });
}

void Loop::DestroyComponentNow(Component& c) {
  DisableComponent(c);
  if (c.created_ && !c.destroyed_) {
    c.destroyed_ = true;
    CallHook(c, "OnDestroy", [&] { c.OnDestroy(); });
  }
  scheduler_.StopAll(c);
  scheduler_.CancelAllInvokes(c);
  auto& list = c.GetGameObject().components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    if (c.role_ == ComponentRole::Scripted) --c.GetGameObject().scriptedComponents_;
    list.erase(it);
  }
}

void Loop::StartPending() {
  // New components that join while this runs start in this pass too.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    auto* c = static_cast<Component*>(Object::Resolve(pendingStart_[i]));
    if (c == nullptr || c->started_ || !c->live_) continue;  // a re-enable queues it again
    c->started_ = true;
    CallHook(*c, "OnStart", [&] { c->OnStart(); });
  }
  pendingStart_.clear();
}

void Loop::CompactLive() {
  if (live_.size() != liveCount_) {
    std::size_t out = 0;
    for (Component* c : live_) {
      if (c == nullptr) continue;
      c->liveIndex_ = static_cast<int>(out);
      live_[out++] = c;
    }
    live_.resize(out);
  }
  for (int hook = 0; hook < kHookCount; ++hook) {
    HookList& list = hooks_[hook];
    if (list.items.size() == list.count) continue;
    std::size_t out = 0;
    for (Component* c : list.items) {
      if (c == nullptr) continue;
      c->hookIndex_[hook] = static_cast<int>(out);
      list.items[out++] = c;
    }
    list.items.resize(out);
  }
}

void Loop::RunFrame(double realDelta) {
  Scope running(*this);
  ForEachSystem([](LoopSystem& s) { s.BeginFrame(); });

  // 1. Time.
  Time::State& t = time_;
  realDelta = std::max(0.0, realDelta);
  ++t.frame;
  t.unscaledDelta = static_cast<float>(realDelta);
  t.realtime += realDelta;
  const double scaled = std::min(realDelta * t.timeScale, Time::kMaximumDelta);
  t.delta = static_cast<float>(scaled);
  t.time += scaled;
  t.accumulator += scaled;

  // 2. Fixed steps. Components that join during a step wait for the next one.
  constexpr double kFixed = Time::kFixedDelta;
  while (t.accumulator + 1e-9 >= kFixed) {
    t.accumulator -= kFixed;
    t.fixedTime += kFixed;
    t.inFixedStep = true;
    StartPending();
    RunHook(kFixedUpdateHook, "OnFixedUpdate", [](Component& c) { c.OnFixedUpdate(); });
    ForEachSystem([](LoopSystem& s) { s.FixedStep(); });
    scheduler_.ResumeFixedStep();
    t.inFixedStep = false;
  }

  // 3. Pointer events.
  ForEachSystem([](LoopSystem& s) { s.PointerEvents(); });

  // 4. Start, then update.
  StartPending();
  RunHook(kUpdateHook, "OnUpdate", [](Component& c) { c.OnUpdate(); });

  // 5. Routines and delayed calls.
  scheduler_.ResumeFrame();

  // 6. Animation, then late update.
  ForEachSystem([](LoopSystem& s) { s.Animate(); });
  RunHook(kLateUpdateHook, "OnLateUpdate", [](Component& c) { c.OnLateUpdate(); });

  // 7. Render.
  ForEachSystem([](LoopSystem& s) { s.Render(); });

  // 8. End of frame.
  scheduler_.ResumeEndOfFrame();
  ForEachSystem([](LoopSystem& s) { s.EndFrame(); });

  // 9. Deferred destroys.
  RunDestroys();
  CompactLive();
  retired_.clear();
}

void Loop::RunFrames(int frames) {
  for (int i = 0; i < frames && !quitRequested_; ++i) RunFrame(settings_.headlessFrameDelta);
}

void Loop::RunRealtime(const std::function<bool()>& keepRunning) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (!quitRequested_ && (!keepRunning || keepRunning())) {
    const auto now = Clock::now();
    const double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    RunFrame(delta);
    if (settings_.targetFrameRate > 0) {
      const auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(1.0 / settings_.targetFrameRate));
      std::this_thread::sleep_until(frameEnd);
    }
  }
}

void Loop::Destroy(Object& object) {
  if (object.destroyRequested_) return;
  if (dynamic_cast<Transform*>(&object) != nullptr) {
    log::Error("A transform cannot be destroyed; destroy its game object instead");
    return;
  }
  object.destroyRequested_ = true;
  destroyQueue_.push_back(object.Handle());
}

void Loop::FlushDestroys() { RunDestroys(); }

void Loop::RunDestroys() {
  // Hooks may destroy more objects or unload more scenes; they join this pass.
  while (!destroyQueue_.empty() || !unloading_.empty()) {
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
      Object* object = Object::Resolve(destroyQueue_[i]);
      if (object == nullptr) continue;
      if (auto* go = dynamic_cast<GameObject*>(object)) {
        go->RunDestroyHooks();
        go->Detach().reset();
      } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(*c);
      }
    }
    destroyQueue_.clear();

    if (!unloading_.empty()) {
      Scene* scene = unloading_.front();
      unloading_.erase(unloading_.begin());
      scene->unloading_ = true;
      ForEachSystem([scene](LoopSystem& s) { s.SceneUnloading(*scene); });
      for (std::size_t i = 0; i < scene->roots_.size(); ++i) scene->roots_[i]->RunDestroyHooks();
      if (active_ == scene) active_ = nullptr;
      std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
    }
  }
}

void Destroy(Object& object) {
  if (auto* go = dynamic_cast<GameObject*>(&object)) {
    go->GetScene().GetLoop().Destroy(object);
  } else if (auto* c = dynamic_cast<Component*>(&object)) {
    c->GetLoop().Destroy(object);
  } else if (auto* t = dynamic_cast<Transform*>(&object)) {
    t->GetGameObject().GetScene().GetLoop().Destroy(object);
  }
}

}  // namespace engine
