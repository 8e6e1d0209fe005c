/*
 * Carries scene changes through a queue and a retirement list. A request only adds an operation to
 * pending_; BeginFrame later drains that queue, and a load either becomes the current scene with
 * its context or gives way to the scene before it. Replaced and failed contexts are parked in
 * retired_ beside their scene's address and freed once the loop no longer lists that scene.
 */
#include "core/scenes/scene_director.h"

#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/scene/scene.h"

#include <algorithm>
#include <system_error>

namespace Core {

SceneDirector::SceneDirector(engine::Loop& loop, engine::TemplateLibrary& library, engine::Context& project)
    : loop_(&loop), library_(&library), project_(&project) {}

SceneDirector::~SceneDirector() = default;

bool SceneDirector::IsPlainSceneName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  // The length 4 is given because the set ends in a NUL character, which a plain literal
  // conversion would take as the end; a name with an embedded NUL is thus refused too.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool SceneDirector::HasScene(std::string_view name) const {
  if (!IsPlainSceneName(name)) return false;
  std::error_code ec;
  // With the error_code overload a file system error reads as no scene instead of throwing.
  return std::filesystem::is_regular_file(library_->ContentRoot() / "scenes" / (std::string(name) + ".json"), ec);
}

std::shared_ptr<SceneLoadOperation> SceneDirector::LoadSceneAsync(std::string_view name) {
  if (!HasScene(name)) return nullptr;
  pending_.push_back(std::make_shared<SceneLoadOperation>(std::string(name)));
  return pending_.back();
}

void SceneDirector::Release() {
  pending_.clear();
  retired_.clear();
  currentContext_.reset();
  current_ = nullptr;
}

void SceneDirector::BeginFrame() {
  ReleaseRetired();
  CompletePendingLoads();
}

void SceneDirector::CompletePendingLoads() {
  // Loads asked for by the scenes made here wait for the next pass.
  const std::vector<std::shared_ptr<SceneLoadOperation>> batch = std::move(pending_);
  // A moved-from vector is only guaranteed to be valid, so it is emptied explicitly before new
  // requests are pushed.
  pending_.clear();
  for (const auto& operation : batch) Perform(*operation);
}

void SceneDirector::Perform(SceneLoadOperation& operation) {
  const std::string path = "scenes/" + operation.SceneName() + ".json";
  engine::Scene* previous = current_;
  engine::Scene* made = nullptr;
  std::unique_ptr<engine::Context> context;
  try {
    engine::LoadedScene loaded = engine::LoadScene(*library_, path);
    made = &loaded.GetScene();
    context = std::make_unique<engine::Context>(library_->GetRegistry(), *made, project_);
    // Shared helpers (the routine runner) made while the scene wakes belong to it.
    loop_->SetActiveScene(*made);
    if (composeHook_) composeHook_(operation.SceneName(), *made, *context);
    context->Compose(&loaded);
  } catch (const std::exception& e) {
    engine::log::Error("Scene '{}' failed to load: {}", operation.SceneName(), e.what());
    lastFailure_ = std::current_exception();
    if (made != nullptr && !made->IsUnloading()) loop_->UnloadScene(*made);
    if (context) retired_.emplace_back(made, std::move(context));
    // By now the failed scene may already be the active one, so the earlier scene is set again.
    if (previous != nullptr) loop_->SetActiveScene(*previous);
    operation.Finish(true);
    return;
  }
  if (previous != nullptr) {
    // Out of the frame at once: the old scene must not update or draw beside the new one.
    for (const auto& root : previous->Roots()) root->SetActive(false);
    loop_->UnloadScene(*previous);
    retired_.emplace_back(previous, std::move(currentContext_));
  }
  current_ = made;
  currentContext_ = std::move(context);
  lastFailure_ = nullptr;
  operation.Finish(false);
}

void SceneDirector::ReleaseRetired() {
  const auto& scenes = loop_->Scenes();
  // The stored scene pointer may dangle by now: it is only compared as an address, not followed.
  std::erase_if(retired_, [&](const auto& entry) {
    return std::none_of(scenes.begin(), scenes.end(), [&](const auto& s) { return s.get() == entry.first; });
  });
}

}  // namespace Core
