#include "engine/render/particle_system.h"

#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The picture of a particle when the effect names no sprite.
const Sprite& DefaultParticle() {
  static const Sprite sprite = [] {
    Sprite s;
    s.name = "Particle";
    s.size = {1, 1};
    SpriteShape circle;
    circle.type = ShapeType::Circle;
    circle.radius = 0.5f;
    s.shapes.push_back(circle);
    return s;
  }();
  return sprite;
}

}  // namespace

float ParticleSystem::Random01() {
  // xorshift64*: small, fast, and the effect's own.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  const std::uint64_t v = rng_ * 0x2545F4914F6CDD1Dull;
  return static_cast<float>(v >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::OnEnable() {
  RendererComponent::OnEnable();
  if (settings_.playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Bursts fire in time order whatever order they were written in.
  std::stable_sort(settings_.bursts.begin(), settings_.bursts.end(),
                   [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
  playing_ = true;
  clock_ = 0;
  emitCarry_ = 0;
  nextBurst_ = 0;
  Advance(0);  // bursts at time 0 fire at once
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  const ParticleSettings& s = settings_;
  if (static_cast<int>(particles_.size()) >= s.maxParticles) return;
  Vec2 local{0, 0}, dir{0, 1};
  const float angle = RandomRange(0, 2 * kPi);
  const Vec2 randomDir{std::cos(angle), std::sin(angle)};
  switch (s.shape) {
    case EmissionShape::Point:
      dir = randomDir;
      break;
    case EmissionShape::Circle: {
      const float r = s.shapeRadius * std::sqrt(Random01());
      local = randomDir * r;
      dir = randomDir;  // outward
      break;
    }
    case EmissionShape::Box:
      local = {RandomRange(-0.5f, 0.5f), RandomRange(-0.5f, 0.5f)};
      dir = randomDir;
      break;
  }
  local = {local.x * s.shapeScale.x, local.y * s.shapeScale.y};
  const Affine2D m = GetTransform().WorldMatrix();
  const float scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  Particle p;
  const Vec3 w = m.Apply({local.x, local.y, 0});
  p.position = {w.x, w.y};
  p.z = w.z;
  Vec2 wd = m.ApplyDirection(dir);
  const float len = std::sqrt(wd.x * wd.x + wd.y * wd.y);
  wd = len > 1e-9f ? wd / len : Vec2{0, 1};
  p.velocity = wd * RandomRange(s.startSpeedMin, s.startSpeedMax) * scale;
  p.lifetime = std::max(1e-3f, s.startLifetime);
  p.startSize = RandomRange(s.startSizeMin, s.startSizeMax) * scale;
  p.rotation = RandomRange(0, 360);
  particles_.push_back(p);
  SetResting(false);
}

void ParticleSystem::Advance(float delta) {
  Step(delta);
  // With nothing alive and nothing playing a step changes nothing: rest until Play or Emit.
  SetResting(!IsAlive());
}

void ParticleSystem::Step(float delta) {
  delta = std::max(0.0f, delta);
  // Living particles move first, so that those born this frame start where they are born.
  for (Particle& p : particles_) {
    p.age += delta;
    p.velocity.y -= settings_.gravity * delta;
    p.position += p.velocity * delta;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;

  const float duration = std::max(1e-3f, settings_.duration);
  float remaining = delta;
  // Walk the clock through cycle ends so that a long frame fires every burst it passes.
  for (int guard = 0; guard < 64; ++guard) {
    const float step = std::min(remaining, duration - clock_);
    clock_ += step;
    remaining -= step;
    while (nextBurst_ < settings_.bursts.size() && settings_.bursts[nextBurst_].time <= clock_) {
      Emit(settings_.bursts[nextBurst_++].count);
    }
    emitCarry_ += settings_.rateOverTime * step;
    int n = 0;
    if (emitCarry_ >= 1) {  // a huge rate is capped rather than overflowing the count
      n = static_cast<int>(std::min(emitCarry_, 1e6f));
      emitCarry_ = std::min(emitCarry_ - static_cast<float>(n), 1.0f);
    }
    Emit(n);
    if (clock_ < duration) break;
    if (!settings_.looping) {
      playing_ = false;
      break;
    }
    clock_ = 0;
    nextBurst_ = 0;
    if (remaining <= 0) break;
  }
}

void ParticleSystem::Draw(Renderer& renderer, const Affine2D&) {
  if (spriteName_ != settings_.sprite) {
    spriteName_ = settings_.sprite;
    sprite_ = SpriteLibrary::Resolve(spriteName_, "ParticleSystem on " + GetGameObject().Name());
  }
  const Sprite& sprite = sprite_ ? *sprite_ : DefaultParticle();
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const float size = p.startSize * (1 + (settings_.endSizeFactor - 1) * t);
    if (!(size > 0)) continue;
    Color c = settings_.startColor;
    if (settings_.fadeOut) c.a *= 1 - t;
    const Vec2 half{size * 0.5f, size * 0.5f};
    const Vec2 bl = p.position + Rotate(-half, p.rotation);
    const Vec2 br = p.position + Rotate({half.x, -half.y}, p.rotation);
    const Vec2 tl = p.position + Rotate({-half.x, half.y}, p.rotation);
    renderer.DrawSpriteQuad(sprite, bl, br, tl, c);
  }
}

}  // namespace engine
