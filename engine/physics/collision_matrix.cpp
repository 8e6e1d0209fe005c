#include "engine/physics/collision_matrix.h"

#include "engine/core/log.h"
#include "engine/physics/world_impl.h"

namespace engine {

std::array<std::uint32_t, 32> CollisionMatrix::masks_ = [] {
  std::array<std::uint32_t, 32> all{};
  all.fill(~0u);
  return all;
}();

namespace {
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }
}  // namespace

void CollisionMatrix::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) {
    log::Error("IgnoreLayerCollision({}, {}) refused: layers are 0 to 31", a, b);
    return;
  }
  if (GetIgnoreLayerCollision(a, b) == ignore) return;
  const auto ua = static_cast<unsigned>(a), ub = static_cast<unsigned>(b);
  if (ignore) {
    masks_[ua] &= ~(1u << ub);
    masks_[ub] &= ~(1u << ua);
  } else {
    masks_[ua] |= 1u << ub;
    masks_[ub] |= 1u << ua;
  }
  physics_detail::RefilterAllWorlds((1u << ua) | (1u << ub));
}

bool CollisionMatrix::GetIgnoreLayerCollision(int a, int b) {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return !ShouldCollide(a, b);
}

std::uint32_t CollisionMatrix::CollisionMask(int layer) {
  return ValidLayer(layer) ? masks_[static_cast<unsigned>(layer)] : 0u;
}

void CollisionMatrix::Reset() {
  masks_.fill(~0u);
  physics_detail::RefilterAllWorlds(~0u);
}

}  // namespace engine
