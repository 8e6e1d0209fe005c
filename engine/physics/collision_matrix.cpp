/*
 * Edits the current loop's layer masks and has that loop's worlds refilter the layers touched.
 * Calls from CollisionMatrix work on the masks in force, while a CollisionPreset swaps in a whole
 * set and puts the project's back when it ends. Preset ids decide which preset may do that
 * restoring, so overlapping presets can end in either order.
 */
#include "engine/physics/collision_matrix.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/physics/world_impl.h"

namespace engine {

namespace physics_detail {

LayerMatrix& CurrentLayerMatrix() { return CurrentLoopLocal<LayerMatrix>(); }

void LayerMatrix::Refilter(std::uint32_t layerMask) const {
  for (WorldImpl* w : worlds) w->RefilterLayers(layerMask);
}

}  // namespace physics_detail

namespace {
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }
}  // namespace

bool CollisionMatrix::ShouldCollide(int a, int b) { return physics_detail::CurrentLayerMatrix().ShouldCollide(a, b); }

void CollisionMatrix::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) {
    log::Error("IgnoreLayerCollision({}, {}) refused: layers are 0 to 31", a, b);
    return;
  }
  // An unchanged pair returns early and spares the worlds a refilter.
  if (GetIgnoreLayerCollision(a, b) == ignore) return;
  const auto ua = static_cast<unsigned>(a), ub = static_cast<unsigned>(b);
  physics_detail::LayerMatrix& m = physics_detail::CurrentLayerMatrix();
  // Both rows are written to keep the matrix symmetric. Ignoring layers 3 and 5 clears bit 5 of
  // masks[3] and bit 3 of masks[5], then refilters with mask 0x28.
  if (ignore) {
    m.masks[ua] &= ~(1u << ub);
    m.masks[ub] &= ~(1u << ua);
  } else {
    m.masks[ua] |= 1u << ub;
    m.masks[ub] |= 1u << ua;
  }
  m.Refilter((1u << ua) | (1u << ub));
}

bool CollisionMatrix::GetIgnoreLayerCollision(int a, int b) {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return !ShouldCollide(a, b);
}

std::uint32_t CollisionMatrix::CollisionMask(int layer) {
  return ValidLayer(layer) ? physics_detail::CurrentLayerMatrix().masks[static_cast<unsigned>(layer)] : 0u;
}

void CollisionMatrix::Reset() {
  physics_detail::LayerMatrix& m = physics_detail::CurrentLayerMatrix();
  m.masks.fill(~0u);
  m.project.fill(~0u);
  m.preset = 0;  // a preset still alive is no longer in force
  m.Refilter(~0u);
}

std::uint32_t CollisionMatrix::ProjectCollisionMask(int layer) {
  return ValidLayer(layer) ? physics_detail::CurrentLayerMatrix().Project()[static_cast<unsigned>(layer)] : 0u;
}

// --- CollisionPreset ---------------------------------------------------------

CollisionPreset::CollisionPreset(const Masks& masks) : matrix_(&physics_detail::CurrentLayerMatrix()) {
  physics_detail::LayerMatrix& m = *matrix_;
  // Saved only when no preset is in force; otherwise masks holds the older preset's rules, and
  // saving them would lose the project's.
  if (m.preset == 0) m.project = m.masks;
  m.masks = masks;
  // Ids start at 1, leaving 0 for none. If preset 1 is followed by preset 2, ending 1 finds id 2
  // in force and changes nothing; ending 2 restores the project's masks.
  id_ = m.preset = ++m.lastPreset;
  m.Refilter(~0u);
}

CollisionPreset::~CollisionPreset() { End(); }

CollisionPreset::CollisionPreset(CollisionPreset&& other) noexcept : matrix_(other.matrix_), id_(other.id_) {
  // The emptied source fails InForce, so its destructor cannot end the preset it handed on.
  other.matrix_ = nullptr;
  other.id_ = 0;
}

CollisionPreset& CollisionPreset::operator=(CollisionPreset&& other) noexcept {
  if (this != &other) {
    End();
    matrix_ = other.matrix_;
    id_ = other.id_;
    other.matrix_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

bool CollisionPreset::InForce() const { return matrix_ != nullptr && id_ != 0 && matrix_->preset == id_; }

void CollisionPreset::End() {
  if (InForce()) {
    physics_detail::LayerMatrix& m = *matrix_;
    m.masks = m.project;
    m.preset = 0;
    m.Refilter(~0u);
  }
  matrix_ = nullptr;
  id_ = 0;
}

}  // namespace engine
