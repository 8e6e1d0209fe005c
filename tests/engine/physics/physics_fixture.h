#pragma once
// Shared set-up of the physics tests: a loop with one scene, helpers that
// build bodies and colliders, and a component that records collisions.

#include "engine/core/loop.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace physics_test {

using namespace engine;

class CollisionRecorder final : public Component {
 public:
  std::vector<Collision2D> hits;
  std::function<void(const Collision2D&)> onHit;

 protected:
  void OnCollisionBegin(const Collision2D& c) override {
    hits.push_back(c);
    if (onHit) onHit(c);
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() {
    Layers::Reset();
    CollisionMatrix::Reset();
  }
  ~PhysicsFixture() override {
    Layers::Reset();
    CollisionMatrix::Reset();
  }

  // A box object; with a body type it gets a Rigidbody2D, else it is static.
  GameObject& Box(const char* name, Vec2 at, Vec2 size, std::optional<RigidbodyType2D> type = std::nullopt,
                  GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(name, parent);
    if (parent != nullptr) {
      o.GetTransform().SetPosition({at.x, at.y, 0});
    } else {
      o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    }
    if (type) o.AddComponent<Rigidbody2D>().SetBodyType(*type);
    o.AddComponent<BoxCollider2D>().SetSize(size);
    return o;
  }
  GameObject& Ground(float top = 0, float width = 40) { return Box("Ground", {0, top - 0.5f}, {width, 1}); }

  static Vec2 Pos(GameObject& o) {
    const Vec3 p = o.GetTransform().Position();
    return {p.x, p.y};
  }

  Loop loop;
  Scene& scene = loop.CreateScene("Physics");
  PhysicsWorld& world = loop.System<PhysicsWorld>();
};

}  // namespace physics_test
