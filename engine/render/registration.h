#pragma once
// Registers the render components and their enumerations with the component
// registry, so that templates and scenes can name them: Camera,
// SpriteRenderer, LineRenderer, MeshRenderer, ParticleSystem (SpriteDrawMode
// and EmissionShape by member name). Field names are in each header's Describe.

namespace engine {

class Registry;
void RegisterRenderComponents(Registry& registry);

}  // namespace engine
