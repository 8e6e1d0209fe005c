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
  r.Enum<EmissionShape>("EmissionShape",
                        {{"Point", EmissionShape::Point}, {"Circle", EmissionShape::Circle}, {"Box", EmissionShape::Box}});
  r.Register<Camera>("Camera");
  r.Register<SpriteRenderer>("SpriteRenderer");
  r.Register<LineRenderer>("LineRenderer");
  r.Register<MeshRenderer>("MeshRenderer");
  r.Register<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
