/*
 * Brings stored player levels into the running game and serves the import and export commands. For
 * a game scene, the requested level goes from store to text to template, and the result is left on
 * the request. Import needs a registry, loop and library of its own to check a level against;
 * export works from the store alone.
 */
#include "app/player_levels.h"

#include "app/application.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/scene/scene.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/sharing/player_levels.h"

#include <exception>
#include <ostream>

namespace app {

void LoadRequestedPlayerLevel(engine::Loop& loop, engine::TemplateLibrary& library, const engine::Scene& scene) {
  auto* request = loop.FindSystem<Tarvix::GuestLevelRequest>();
  if (request == nullptr || request->name.empty() || scene.FindObjectOfType<Tarvix::LevelSwitcher>(true) == nullptr) {
    return;
  }
  // Cleared before anything can fail, so that a failed read or load leaves no level from an
  // earlier request behind.
  request->level.Reset();
  const Tarvix::PlayerLevelStore store;
  std::string text, error;
  if (!store.Read(request->name, text, error)) {
    engine::log::Error("Level '{}' not played: {}", request->name, error);
    return;
  }
  try {
    // Only PlayerLevelError is handled here; other exceptions go on to the caller.
    request->level = &Tarvix::LoadPlayerLevel(library, request->name, text, store.PathOf(request->name));
  } catch (const Tarvix::PlayerLevelError& e) {
    for (const std::string& line : e.Errors()) engine::log::Error("Level '{}' not played: {}", request->name, line);
  }
}

namespace {

// A loop and library on the content folder, as --check-content builds them,
// for the commands that check a level without playing it.
template <class Work>
int WithLibrary(std::ostream& errors, const Work& work) {
  // Settings come before the registry and library, since templates name the project's layers.
  try {
    Application::LoadProjectSettings(engine::DefaultContentRoot());
  } catch (const std::exception& e) {
    errors << e.what() << '\n';
    return 1;
  }
  engine::Registry registry;
  Application::RegisterComponents(registry);
  engine::Loop loop;
  int exit = 1;
  {
    // The inner block ends the library before the loop and registry it was built on. Destroys
    // still queued are flushed while the library exists.
    engine::TemplateLibrary library(registry, loop);
    exit = work(library);
    loop.FlushDestroys();
  }
  return exit;
}

}  // namespace

int ImportLevelCommand(const std::string& file, std::ostream& out, std::ostream& errors) {
  return WithLibrary(errors, [&](engine::TemplateLibrary& library) {
    const Tarvix::PlayerLevelStore store;
    const Tarvix::ImportedLevel imported = Tarvix::ImportPlayerLevel(library, store, file);
    for (const std::string& error : imported.errors) errors << error << '\n';
    // Errors are printed before this test, so the closing line follows its reasons.
    if (!imported.Ok()) {
      errors << file << ": not imported\n";
      return 1;
    }
    out << "Imported '" << imported.name << "' into " << store.PathOf(imported.name) << '\n';
    return 0;
  });
}

int ExportLevelCommand(const std::string& name, const std::string& file, std::ostream& out, std::ostream& errors) {
  std::string error;
  if (!Tarvix::ExportPlayerLevel(Tarvix::PlayerLevelStore(), name, file, error)) {
    errors << error << '\n';
    return 1;
  }
  out << "Exported '" << name << "' to " << file << '\n';
  return 0;
}

}  // namespace app
