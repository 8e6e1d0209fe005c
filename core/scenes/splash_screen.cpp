/*
 * Runs the path from splash to hub: enabling the component starts the animation, and its
 * completion or a failure to start it ends in Finished, which calls the action built by Construct.
 * Injection must therefore come before OnEnable, as a failed animation calls that action at once.
 */
#include "core/scenes/splash_screen.h"

#include "core/audio/global_audio.h"
#include "core/scenes/scene_loader.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"

namespace Core {

void SplashScreen::Describe(engine::TypeBuilder<SplashScreen>& t) {
  t.Field("_graphic", &SplashScreen::_graphic)
      .Field("_splashAnimation", &SplashScreen::_splashAnimation)
      .Field("_audioFacade", &SplashScreen::_audioFacade)
      .Construct(&SplashScreen::Construct);
}

void SplashScreen::Construct(SceneLoader& sceneLoader) {
  SceneLoader* loader = &sceneLoader;
  _onAnimationFinished = engine::Action([loader] { loader->Load(LoadableScene::Reception); });
}

void SplashScreen::OnEnable() {
  PlayAnimation();
  if (_audioFacade) {
    _audioFacade->PlayIntro();
  } else {
    engine::log::Warning("SplashScreen on '{}' has no intro audio facade", GetGameObject().Path());
  }
}

void SplashScreen::PlayAnimation() {
  try {
    if (!_graphic) throw std::logic_error("no skeleton graphic is set");
    std::shared_ptr<engine::TrackEntry> entry =
        _graphic->GetAnimationState().SetAnimation(kSplashTrack, _splashAnimation, false);
    // The callback holds a Ref rather than this, so a track that completes after the component is
    // gone does nothing.
    engine::Ref<SplashScreen> self(this);
    entry->Complete.Add([self](engine::TrackEntry&) {
      if (self) self->Finished();
    });
  } catch (const std::exception& e) {
    engine::log::Error("SplashScreen on '{}' cannot play '{}': {}; opening the hub", GetGameObject().Path(),
                       _splashAnimation, e.what());
    // When called from OnEnable, the intro sound still follows, because the load is only requested
    // here.
    Finished();
  }
}

void SplashScreen::Finished() { _onAnimationFinished(); }

}  // namespace Core
