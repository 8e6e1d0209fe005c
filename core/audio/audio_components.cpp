/*
 * Registers the audio enums and components of the global and reception scopes, finds or adds the
 * audio source a component needs, and starts the global audio service. The enum and component
 * registrations sit in one function, so a new audio type has to be added there to be known by
 * name.
 */
#include "core/audio/audio_components.h"

#include "core/audio/global_audio.h"
#include "core/audio/reception_audio.h"
#include "engine/audio/audio_system.h"
#include "engine/data/registry.h"

namespace Core {

engine::AudioSource& RequireAudioSource(engine::Component& owner) {
  engine::GameObject& object = owner.GetGameObject();
  // A source already on the object is reused with its settings; one is added only when none is
  // found, so the caller gets a reference either way.
  if (auto* source = object.GetComponent<engine::AudioSource>()) return *source;
  return object.AddSceneryComponent<engine::AudioSource>();
}

void GlobalAudioService::Initialize() {
  std::vector<GlobalMusic*> unplayable;
  for (const engine::Ref<engine::Transform>& parent : {_soundsTransform, _musicsTransform}) {
    // An unset parent is skipped. Music entries found are only warned about, not removed, and
    // start-up then continues in the base class.
    if (parent) parent->GetGameObject().GetComponentsInChildren(unplayable);
  }
  for (const GlobalMusic* entry : unplayable) {
    engine::log::Warning("GlobalMusic entry on {} is never played: the global scope has no music",
                         entry->GetGameObject().Path());
  }
  AudioService::Initialize();
}

void RegisterAudioComponents(engine::Registry& registry) {
  // The engine:: qualifier selects the engine's function rather than this one, which has the same
  // name and parameter.
  engine::RegisterAudioComponents(registry);
  RegisterAudioEnum<GlobalSoundType>(registry);
  RegisterAudioEnum<GlobalMusicType>(registry);
  RegisterAudioEnum<ReceptionSoundType>(registry);
  RegisterAudioEnum<ReceptionMusicType>(registry);
  registry.Register<GlobalAudioService>("GlobalAudioService");
  registry.Register<GlobalSound>("GlobalSound");
  registry.Register<GlobalMusic>("GlobalMusic");
  registry.Register<InterLevelAudioFacade>("InterLevelAudioFacade");
  registry.Register<IntroAudioFacade>("IntroAudioFacade");
  registry.Register<ReceptionAudioService>("ReceptionAudioService");
  registry.Register<ReceptionSound>("ReceptionSound");
  registry.Register<ReceptionMusic>("ReceptionMusic");
}

}  // namespace Core
