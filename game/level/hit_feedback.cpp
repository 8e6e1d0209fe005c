/*
 * Turns level signals into a shaking picture and a briefly slowed clock. The listeners hung up in
 * OnEnable only set state: an explosion arms the shake, the last kill arms a wait, and shots and
 * bullet deaths move a flight counter. OnLateUpdate then does the work each frame: it counts the
 * slow motion down, lets a waiting one begin once Settled allows it, and moves the picture. Settle
 * undoes both effects and runs at a level start and on disable, so neither outlives its level.
 */
#include "game/level/hit_feedback.h"

#include "engine/data/registry.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/time.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <algorithm>
#include <cmath>

namespace Tarvix {

// --- HitFeedback -------------------------------------------------------------

void HitFeedback::Describe(engine::TypeBuilder<HitFeedback>& t) {
  t.Field("_levelSwitcher", &HitFeedback::_levelSwitcher)
      .Field("_camera", &HitFeedback::_camera)
      .Field("_shakeAmplitude", &HitFeedback::_shakeAmplitude)
      .Field("_shakeDuration", &HitFeedback::_shakeDuration)
      .Field("_slowMotionScale", &HitFeedback::_slowMotionScale)
      .Field("_slowMotionDuration", &HitFeedback::_slowMotionDuration)
      .Field("_slowMotionWait", &HitFeedback::_slowMotionWait);
}

void HitFeedback::OnEnable() {
  LevelSwitcher* switcher = _levelSwitcher.Get();
  if (switcher == nullptr) return;
  GameSignals& signals = switcher->Signals();
  // The listeners hold this handle instead of `this`, so a signal raised after the component is
  // gone finds null and does nothing.
  const engine::Ref<HitFeedback> self(this);
  _explosionListener = signals.Explosion.Add([self](std::string, std::string, float, float) {
    if (HitFeedback* f = self.Get()) f->Shake(f->_shakeAmplitude, f->_shakeDuration);
  });
  _deathListener = signals.EnemyDiedOf.Add([self](std::int32_t alive, std::string) {
    if (HitFeedback* f = self.Get(); f != nullptr && alive == 0) f->AwaitSlowMotion();
  });
  _startListener = signals.LevelStarted.Add([self](std::int32_t) {
    if (HitFeedback* f = self.Get()) {
      // A bullet still out when the last level ended would otherwise stay counted and hold Settled
      // false through this level.
      f->Settle();
      f->_flights = 0;
    }
  });
  _shotListener = signals.Shot.Add([self](std::int32_t) {
    if (HitFeedback* f = self.Get()) ++f->_flights;
  });
  _bulletDiedListener = signals.BulletDied.Add([self](std::string) {
    // A death whose shot was counted before the reset must not push the count to -1, or the next
    // shot would read as 0 in flight.
    if (HitFeedback* f = self.Get()) f->_flights = std::max(0, f->_flights - 1);
  });
}

void HitFeedback::OnDisable() {
  if (LevelSwitcher* switcher = _levelSwitcher.Get()) {
    GameSignals& signals = switcher->Signals();
    signals.Explosion.Remove(_explosionListener);
    signals.EnemyDiedOf.Remove(_deathListener);
    signals.LevelStarted.Remove(_startListener);
    signals.Shot.Remove(_shotListener);
    signals.BulletDied.Remove(_bulletDiedListener);
  }
  Settle();
}

engine::Camera* HitFeedback::ShakenCamera() const {
  if (engine::Camera* camera = _camera.Get()) return camera;
  return engine::Camera::Main();
}

void HitFeedback::Shake(float amplitude, float duration) {
  if (!(duration > 0) || !(amplitude > 0)) return;
  // The running shake is weighed by what is left of it: 0.22 with 0.225 of 0.45 seconds left
  // counts as 0.11, so a new 0.1 is ignored and a new 0.22 starts over.
  const float now = _shakeLeft > 0 ? _shakeStrength * (_shakeLeft / _shakeLength) : 0.0f;
  if (amplitude < now) return;  // a weaker blast inside a stronger shake adds nothing
  _shakeStrength = amplitude;
  _shakeLength = duration;
  _shakeLeft = duration;
}

// The floor of 0.05 keeps the slowed clock off 0, which OnLateUpdate takes for a pause and under
// which the countdown would never end.
float HitFeedback::SlowScale() const { return std::clamp(_slowMotionScale, 0.05f, 1.0f); }

void HitFeedback::AwaitSlowMotion() {
  if (!(_slowMotionDuration > 0)) return;
  _awaitingSlow = true;
  _awaited = 0;
}

bool HitFeedback::Settled() const {
  if (_flights > 0) return false;
  const LevelSwitcher* switcher = _levelSwitcher.Get();
  const LevelService* level = switcher != nullptr ? switcher->CurrentLevel() : nullptr;
  return level == nullptr || !level->StrikesPending();
}

void HitFeedback::UpdateAwaitedSlowMotion() {
  if (!_awaitingSlow) return;
  // Asked before the time is counted, so even a wait of 0 gets one chance to start.
  if (Settled()) {
    _awaitingSlow = false;
    StartSlowMotion();
    return;
  }
  _awaited += engine::Time::DeltaTime();
  if (_awaited > _slowMotionWait) _awaitingSlow = false;
}

void HitFeedback::StartSlowMotion() {
  if (!(_slowMotionDuration > 0)) return;
  _slowLeft = _slowMotionDuration;
  engine::Time::SetTimeScale(SlowScale());
}

void HitFeedback::EndSlowMotion() {
  if (_slowLeft > 0 && engine::Time::TimeScale() == SlowScale()) engine::Time::SetTimeScale(1.0f);
  _slowLeft = 0;
  _awaitingSlow = false;
}

void HitFeedback::Settle() {
  EndSlowMotion();
  _shakeLeft = 0;
  // Clears the camera that was last moved, which need not be the one ShakenCamera would pick now.
  if (engine::Camera* camera = _shaken.Get()) camera->SetPictureOffset({0, 0});
  _shaken = nullptr;
}

void HitFeedback::OnLateUpdate() {
  // A paused game (time scale 0) holds its slow motion and shake where they
  // are: counted on, the slow motion would run out under the pause and the
  // pause would then give back a slowed clock for good.
  if (engine::Time::TimeScale() == 0.0f) return;
  // Real time, so 0.7 seconds of slow motion at scale 0.3 advance the game by about 0.21 seconds.
  const float dt = engine::Time::UnscaledDeltaTime();
  if (_slowLeft > 0) {
    _slowLeft -= dt;
    if (_slowLeft <= 0) {
      _slowLeft = 0;
      if (engine::Time::TimeScale() == SlowScale()) engine::Time::SetTimeScale(1.0f);
    }
  }
  // After the count above, so a slow motion begun now runs its full length
  // from the next frame, the first one it slows.
  UpdateAwaitedSlowMotion();
  if (_shakeLeft <= 0) return;
  _shakeLeft = std::max(0.0f, _shakeLeft - dt);
  _shakeTime += dt;
  engine::Camera* camera = ShakenCamera();
  if (camera == nullptr) return;
  _shaken = camera;
  // Two incommensurate sines per axis, decaying to nothing: a rough tremor
  // that ends exactly where it started.
  const float fade = _shakeLeft / _shakeLength;
  // Half way through a 0.22 shake the fade is 0.5 and the reach 0.22 * 0.25 = 0.055. The weights
  // 0.7 and 0.3 add up to 1, so neither axis goes beyond it.
  const float a = _shakeStrength * fade * fade;
  const float t = _shakeTime;
  camera->SetPictureOffset({a * (0.7f * std::sin(t * 71.0f) + 0.3f * std::sin(t * 127.0f)),
                            a * (0.7f * std::cos(t * 83.0f) + 0.3f * std::sin(t * 113.0f))});
  if (_shakeLeft <= 0) camera->SetPictureOffset({0, 0});
}

}  // namespace Tarvix
