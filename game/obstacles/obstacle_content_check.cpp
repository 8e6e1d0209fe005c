/*
 * Walks a template's tree once per obstacle type and throws at the first broken rule, so one run
 * reports at most one fault. CheckObstacleTree binds the file and JSON path into a Checker and
 * passes each condition through Need, which returns only if it holds. Later lines lean on that: a
 * pointer tested by one Need is dereferenced by the next without another test, so the null checks
 * must stay first.
 */
#include "game/obstacles/obstacle_content_check.h"

#include "engine/data/loader.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "game/obstacles/moving_obstacles.h"
#include "game/obstacles/obstacles.h"

#include <string>

namespace Tarvix {

namespace {

// Holds views, not copies, so the strings behind them must outlive the checks.
struct Checker {
  std::string_view file;
  std::string_view pointer;

  void Need(bool ok, const engine::GameObject& object, std::string_view what) const {
    if (!ok) throw engine::ContentError(std::string(file), std::string(pointer), object.Path() + ": " + std::string(what));
  }
};

template <class T>
int ActiveBelow(const engine::GameObject& object) {
  return static_cast<int>(object.GetComponentsInChildren<T>(false).size());
}

}  // namespace

void CheckObstacleTree(const engine::GameObject& root, std::string_view file, std::string_view pointer) {
  const Checker c{file, pointer};
  for (DynamiteLogic* charge : root.GetComponentsInChildren<DynamiteLogic>(true)) {
    const engine::GameObject& o = charge->GetGameObject();
    const DynamiteInspector* inspector = o.GetComponent<DynamiteInspector>();
    c.Need(inspector != nullptr, o, "a DynamiteLogic needs a DynamiteInspector on its object");
    c.Need(inspector->Radius() > 0.0f, o, "the DynamiteInspector's _radius must be above 0");
    // The blast divides distance by this to get each strike's delay: 4 m at 20 gives 0.2 s. At 0
    // it would strike everything in reach at once.
    c.Need(inspector->ExplosiveDelayDivider() > 0.0f, o, "the DynamiteInspector's _explosiveDelayDivider must be above 0");
  }
  for (WoodLogic* wood : root.GetComponentsInChildren<WoodLogic>(true)) {
    const engine::GameObject& o = wood->GetGameObject();
    c.Need(o.GetComponent<WoodInspector>() != nullptr, o, "a WoodLogic needs a WoodInspector on its object");
    // The drawn width sets how far a breaking plank reaches; without a renderer that width is 0
    // and no rider falls.
    c.Need(o.GetComponent<engine::SpriteRenderer>() != nullptr, o, "a WoodLogic needs a SpriteRenderer on its object");
  }
  for (RollingShape* shape : root.GetComponentsInChildren<RollingShape>(true)) {
    const engine::GameObject& o = shape->GetGameObject();
    c.Need(o.GetComponent<engine::Rigidbody2D>() != nullptr, o, "a RollingShape needs a Rigidbody2D on its object");
  }
  for (MovingPlatform* platform : root.GetComponentsInChildren<MovingPlatform>(true)) {
    const engine::GameObject& o = platform->GetGameObject();
    // Activity below the platform, as its Initialize will see it.
    int parts = 0, points = 0;
    // A switched-off child is skipped with all beneath it. The platform's own active state is not
    // consulted, so one that starts switched off is still checked.
    for (const auto& child : o.Children()) {
      if (!child->ActiveSelf()) continue;
      parts += static_cast<int>(child->GetComponentsInChildren<MovingPart>(true).size());
      points += static_cast<int>(child->GetComponentsInChildren<MovingPoint>(true).size());
    }
    c.Need(parts > 0, o, "a MovingPlatform needs an active MovingPart below it");
    c.Need(points > 0, o, "a MovingPlatform needs at least one active MovingPoint below it");
    // The count matters only for PingPong: with one point it fails here, while other types pass.
    c.Need(platform->Type() != MovingType::PingPong || points >= 2, o, "a PingPong MovingPlatform needs two MovingPoints");
  }
  for (Rope* rope : root.GetComponentsInChildren<Rope>(true)) {
    const engine::GameObject& o = rope->GetGameObject();
    const FirstRopeBone* first = o.GetComponentInChildren<FirstRopeBone>(true);
    const LastRopeBone* last = o.GetComponentInChildren<LastRopeBone>(true);
    c.Need(first != nullptr, o, "a Rope needs a FirstRopeBone below it");
    c.Need(last != nullptr, o, "a Rope needs a LastRopeBone below it");
    // The error names the bone's object, not the rope's, since the joint is missing there.
    c.Need(first->GetGameObject().GetComponent<engine::HingeJoint2D>() != nullptr, first->GetGameObject(),
           "a FirstRopeBone needs a HingeJoint2D on its object");
    c.Need(last->GetGameObject().GetComponent<engine::Rigidbody2D>() != nullptr, last->GetGameObject(),
           "a LastRopeBone needs a Rigidbody2D on its object");
    c.Need(rope->HasStartAttachment() || rope->HasHook(), o, "a Rope needs a _startAttachment or a _hook");
  }
}

}  // namespace Tarvix
