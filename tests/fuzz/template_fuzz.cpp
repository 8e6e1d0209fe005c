// The content loader under hostile JSON: the same text is loaded as a
// template file and as a scene file, with the engine's own components and
// the data tests' components (every field kind) registered, over the data
// tests' content folder so that nested templates and references to other
// files resolve. Bad content must end in a ContentError naming the file;
// any other exception, a crash or a sanitizer report is a fault. A template
// that loads is copied into a scene and run for a frame, as the game would.

#include "engine/anim/registration.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/registration.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/registration.h"
#include "tests/engine/data/test_components.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace {

const engine::Registry& FuzzRegistry() {
  static const engine::Registry* registry = [] {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    auto* r = new engine::Registry;
    testdata::RegisterTestComponents(*r);
    engine::RegisterPhysicsComponents(*r);
    engine::RegisterUiComponents(*r);
    engine::RegisterAnimComponents(*r);
    engine::RegisterAudioComponents(*r);
    return r;
  }();
  return *registry;
}

void CheckMessage(const engine::ContentError& error) {
  // One clear message: the file it came from (this one, or a file it names)
  // and what was expected there.
  if (error.File().empty() || error.Detail().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const engine::Registry& registry = FuzzRegistry();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Loop loop;
  {
    engine::TemplateLibrary library(registry, loop, std::filesystem::path(TARVIX_DATA_FIXTURES) / "content");
    try {
      engine::GameObject& root = library.LoadText("prefabs/fuzz.json", text);
      engine::Scene& scene = loop.CreateScene("Fuzz");
      engine::Instantiate(registry, root, scene);
      loop.RunFrames(1);
    } catch (const engine::ContentError& e) {
      CheckMessage(e);
    }
    try {
      engine::LoadedScene loaded = engine::LoadSceneText(library, "scenes/fuzz.json", text);
      loaded.Activate();
      loop.RunFrames(1);
    } catch (const engine::ContentError& e) {
      CheckMessage(e);
    }
  }
  return 0;
}
