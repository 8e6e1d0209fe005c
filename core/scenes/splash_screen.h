#pragma once
// SplashScreen: the first scene's one behaviour. When enabled it plays the
// splash animation once on track 1 of its skeleton and the intro sound; when
// the animation completes it loads the hub (Reception) through the loader.
//
// Who owns what: `_graphic` (the skeleton) and `_audioFacade` are objects of
// the splash scene set in the scene file; the loader is the project's.
// A splash that cannot play its animation (no skeleton, an unknown name)
// logs the error and opens the hub at once, so the app never hangs on it.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <string>

namespace engine {
class SkeletonComponent;
class TrackEntry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class IntroAudioFacade;
class SceneLoader;

class SplashScreen final : public engine::Component {
 public:
  static constexpr int kSplashTrack = 1;
  static void Describe(engine::TypeBuilder<SplashScreen>& t);

  void Construct(SceneLoader& sceneLoader);
  void PlayAnimation();

 protected:
  void OnEnable() override;

 private:
  void Finished();

  engine::Ref<engine::SkeletonComponent> _graphic;
  std::string _splashAnimation = "splash";
  engine::Ref<IntroAudioFacade> _audioFacade;
  engine::Action _onAnimationFinished;
};

}  // namespace Core
