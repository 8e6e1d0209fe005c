#pragma once
// ParticleSystem: a small effect of short-lived sprites (splinters, blood,
// a blast). Particles are born from an emission shape, fly with a start speed
// under simple gravity, and fade and shrink over their lifetime.
//
// - Play() starts (or restarts) the effect's clock: bursts fire at their
//   times and a steady rate emits while the clock runs; Stop() ends emission
//   and, unless asked to clear, lets the living particles finish.
// - With playOnAwake the effect plays each time it becomes active, which is
//   how "show the object" starts an effect.
// - Particles live in world space: once born they ignore their emitter, so
//   the emitter can be moved or re-parented (even out from under an object
//   about to be destroyed) while its particles fly on.
// - The emission shape is transformed by the object's world matrix (scale
//   included) and by `shape.scale`, so a plank's splinters come from the
//   whole plank and a blast scaled up by its radius is bigger.
// - Randomness is the effect's own generator, so effects never disturb the
//   game's seeded random sequence.
// The render system advances live particle systems in its Animate phase.

#include "engine/render/render_system.h"
#include "engine/render/sprite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class EmissionShape : int { Point = 0, Circle = 1, Box = 2 };

struct ParticleBurst {
  float time = 0;  // seconds after Play
  int count = 10;

  template <class B>
  static void Describe(B& t) {
    t.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count).Range(0, 10000);
  }
};

struct ParticleSettings {
  float duration = 1.0f;       // seconds of one cycle
  bool looping = false;        // restart the cycle when it ends
  bool playOnAwake = true;     // play when the object becomes active
  float startLifetime = 1.0f;  // seconds
  float startSpeedMin = 1.0f, startSpeedMax = 3.0f;  // world units per second
  float startSizeMin = 0.1f, startSizeMax = 0.2f;    // world units
  float endSizeFactor = 0.5f;  // size at the end of life, as a factor of the start size
  Color startColor = Color::White();
  bool fadeOut = true;         // alpha falls to zero over the lifetime
  float gravity = 0;           // world units per second squared, pulling down
  float rateOverTime = 0;      // particles per second while playing
  std::vector<ParticleBurst> bursts{ParticleBurst{}};
  int maxParticles = 500;
  EmissionShape shape = EmissionShape::Circle;
  float shapeRadius = 0.5f;    // circle
  Vec3 shapeScale{1, 1, 1};    // stretches the shape (a box is 1 x 1 before scaling)
  std::string sprite;          // a sprite sheet name; empty: a filled circle

  // Content writes these as the component's "settings" record; every field
  // may be left out.
  template <class B>
  static void Describe(B& t) {
    t.Field("duration", &ParticleSettings::duration)
        .Field("looping", &ParticleSettings::looping)
        .Field("playOnAwake", &ParticleSettings::playOnAwake)
        .Field("startLifetime", &ParticleSettings::startLifetime)
        .Field("startSpeedMin", &ParticleSettings::startSpeedMin)
        .Field("startSpeedMax", &ParticleSettings::startSpeedMax)
        .Field("startSizeMin", &ParticleSettings::startSizeMin)
        .Field("startSizeMax", &ParticleSettings::startSizeMax)
        .Field("endSizeFactor", &ParticleSettings::endSizeFactor)
        .Field("startColor", &ParticleSettings::startColor)
        .Field("fadeOut", &ParticleSettings::fadeOut)
        .Field("gravity", &ParticleSettings::gravity)
        .Field("rateOverTime", &ParticleSettings::rateOverTime)
        .Field("bursts", &ParticleSettings::bursts)
        .Field("maxParticles", &ParticleSettings::maxParticles)
        .Range(0, 10000)
        .Field("shape", &ParticleSettings::shape)
        .Field("shapeRadius", &ParticleSettings::shapeRadius)
        .Field("shapeScale", &ParticleSettings::shapeScale)
        .Field("sprite", &ParticleSettings::sprite);
  }
};

struct Particle {
  Vec2 position{0, 0};  // world
  Vec2 velocity{0, 0};
  float age = 0;
  float lifetime = 1;
  float startSize = 0.1f;
  float rotation = 0;
  float z = 0;
};

class ParticleSystem : public RendererComponent {
 public:
  ParticleSystem() : RendererComponent(true) {}
  template <class B>
  static void Describe(B& t) {
    t.template Inherit<RendererComponent>().Field("settings", &ParticleSystem::settings_);
  }

  ParticleSettings& Settings() { return settings_; }
  const ParticleSettings& Settings() const { return settings_; }
  // The emission shape's scale (see the top of this file).
  void SetShapeScale(Vec3 scale) { settings_.shapeScale = scale; }

  void Play();
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emits `count` particles now, whether playing or not.
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  float PlayTime() const { return clock_; }
  void SetSeed(std::uint64_t seed) { rng_ = seed != 0 ? seed : 1; }

  void Advance(float delta) override;
  void Draw(Renderer& renderer, const Affine2D& worldToScreen) override;

 protected:
  void OnEnable() override;

 private:
  void Step(float delta);
  float Random01();
  float RandomRange(float a, float b) { return a + (b - a) * Random01(); }
  void EmitOne();

  ParticleSettings settings_;
  SpritePtr sprite_;  // the picture for settings_.sprite, looked up again when the name changes
  std::string spriteName_;
  std::vector<Particle> particles_;
  float clock_ = 0;
  float emitCarry_ = 0;
  std::size_t nextBurst_ = 0;
  bool playing_ = false;
  std::uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace engine
