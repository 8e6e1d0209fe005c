/*
 * Binds the names used in content to the C++ types behind them, enumerations first and then
 * components; changing a string here breaks the content that uses it, while the C++ type can be
 * renamed freely.
 */
#include "engine/render/registration.h"

#include "engine/data/registry.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace engine {

void RegisterRenderComponents(Registry& r) {
  r.Enum<SpriteDrawMode>("SpriteDrawMode", {{"Simple", SpriteDrawMode::Simple}, {"Tiled", SpriteDrawMode::Tiled}});
  // A new enumerator needs its own pair here before content can name it.
  r.Enum<EmissionShape>("EmissionShape",
                        {{"Point", EmissionShape::Point}, {"Circle", EmissionShape::Circle}, {"Box", EmissionShape::Box}});
  r.Register<Camera>("Camera", ComponentRole::Scenery);
  r.Register<SpriteRenderer>("SpriteRenderer", ComponentRole::Scenery);
  r.Register<LineRenderer>("LineRenderer", ComponentRole::Scenery);
  r.Register<MeshRenderer>("MeshRenderer", ComponentRole::Scenery);
  r.Register<ParticleSystem>("ParticleSystem", ComponentRole::Scenery);
}

}  // namespace engine
