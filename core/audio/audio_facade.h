#pragma once
// AudioFacadeBase and AudioAnimationLinker: how scene code reaches its
// scope's audio service without knowing enumeration values.
//
// Who owns what: both are components that keep a weak handle to the audio
// service over their pair of enumerations, given by the injection container
// (Construct) when their scene composes; they own nothing else and hold no
// other state. A facade derives from AudioFacadeBase and makes exactly one
// service call per operation; an AudioAnimationLinker sits on the object of
// an Animator so that the animator's state audio players find the service.
//
// Lifecycle: injected before their object is activated; a facade used while
// it has no live service throws std::logic_error (logged by the loop).

#include "core/audio/audio_service.h"
#include "engine/data/registry.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

#include <stdexcept>
#include <string>

namespace Core {

template <class TSoundType, class TMusicType>
class AudioFacadeBase : public engine::Component {
 public:
  using Service = AudioService<TSoundType, TMusicType>;

  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t) {
    t.Construct(&AudioFacadeBase::Construct);
  }
  void Construct(Service& service) { _service = &service; }
  bool HasService() const { return static_cast<bool>(_service); }

 protected:
  AudioFacadeBase() = default;

  Service& GetService() const {
    Service* service = _service.Get();
    if (service == nullptr) {
      throw std::logic_error(TypeName() + " on " + GetGameObject().Path() + " has no audio service");
    }
    return *service;
  }

  engine::Ref<Service> _service;
};

template <class TSoundType, class TMusicType>
class AudioAnimationLinker : public engine::Component {
 public:
  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t) {
    t.Construct(&AudioAnimationLinker::Construct);
  }
  void Construct(AudioService<TSoundType, TMusicType>& service) { _service = &service; }
  // The service, or null before injection and once it is gone.
  AudioService<TSoundType, TMusicType>* Service() const { return _service.Get(); }

 private:
  engine::Ref<AudioService<TSoundType, TMusicType>> _service;
};

}  // namespace Core
