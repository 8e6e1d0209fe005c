#pragma once
// What a player feels besides the sounds, for the whole game scene.
//
// HitFeedback listens to the scene's GameSignals: an explosion shakes the
// picture (the main camera's picture offset: the camera does not move, so
// neither the physics nor the pointer-to-world mapping sees it), and the
// kill that wins the level is followed by a slow motion (the time scale at
// `_slowMotionScale` for `_slowMotionDuration` seconds of real time). A
// level start ends both at once, so a level always starts at full speed.
//
// Neither changes what the game reports. The shake is a fixed curve of the
// frames' real deltas (fixed headless) on the picture alone. The slow motion
// waits until nothing the game reports can still depend on the clock: every
// bullet's flight has ended (shots counted against bullet deaths) and no
// blast's strike is on its way (LevelService::StrikesPending). Only then
// does the clock slow, so every event of a replay or of the level checker
// comes on the frame it came on without the slow motion. If that takes more
// than `_slowMotionWait` scaled seconds after the kill, the moment is gone
// and there is no slow motion. The time scale is put back only if it is
// still the one set here (a pause that came in between keeps its own).
//
// Who owns what: HitFeedback sits in the game scene with weak handles to
// the level switcher (whose signals it hears) and the camera. Main thread only.

#include "engine/core/math.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Camera;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSwitcher;

class HitFeedback final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<HitFeedback>& t);

  // Starts a shake of the picture (a stronger one replaces a weaker one).
  void Shake(float amplitude, float duration);
  // The winning kill: slow motion as soon as nothing can still happen.
  void AwaitSlowMotion();
  // Slow motion from now.
  void StartSlowMotion();
  // Ends the shake and the slow motion now.
  void Settle();

  bool Shaking() const { return _shakeLeft > 0; }
  bool InSlowMotion() const { return _slowLeft > 0; }
  bool AwaitingSlowMotion() const { return _awaitingSlow; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;

 private:
  engine::Camera* ShakenCamera() const;
  float SlowScale() const;
  void EndSlowMotion();
  bool Settled() const;
  void UpdateAwaitedSlowMotion();

  engine::Ref<LevelSwitcher> _levelSwitcher;
  engine::Ref<engine::Camera> _camera;  // empty: the main camera
  float _shakeAmplitude = 0.22f;        // world units at the start of a charge's shake
  float _shakeDuration = 0.45f;         // seconds of real time
  float _slowMotionScale = 0.3f;
  float _slowMotionDuration = 0.7f;     // seconds of real time
  float _slowMotionWait = 0.6f;         // scaled seconds after the kill at most

  float _shakeLeft = 0;
  float _shakeLength = 0;
  float _shakeStrength = 0;
  float _shakeTime = 0;
  float _slowLeft = 0;
  bool _awaitingSlow = false;
  float _awaited = 0;                   // scaled seconds since the winning kill
  std::int32_t _flights = 0;            // bullets fired and not yet dead in this level
  engine::Ref<engine::Camera> _shaken;
  engine::ListenerId _explosionListener = 0;
  engine::ListenerId _deathListener = 0;
  engine::ListenerId _startListener = 0;
  engine::ListenerId _shotListener = 0;
  engine::ListenerId _bulletDiedListener = 0;
};

}  // namespace Tarvix
