/*
 * Draws the mesh of a MeshSource, either the one set explicitly or one found on the same object,
 * and passes it on untouched when the drawn colour is plain white.
 */
#include "engine/ui/mesh_graphic.h"

#include "engine/data/registry.h"
#include "engine/scene/game_object.h"

namespace engine {

void MeshGraphic::Describe(TypeBuilder<MeshGraphic>& t) { t.Inherit<Graphic>(); }

void MeshGraphic::Draw(Renderer& renderer, const UiRect&, Color color) {
  MeshSource* source = source_.Get();
  if (source == nullptr) source = GetGameObject().GetComponent<MeshSource>();
  const Mesh* mesh = source != nullptr ? source->GetMesh() : nullptr;
  if (mesh == nullptr || mesh->Empty()) return;
  if (color == Color::White()) return renderer.DrawMesh(*mesh);

  // The tint goes into a copy because the source keeps its mesh between draws: multiplied in
  // place, a factor of 0.5 would become 0.25 on the next one.
  tinted_.vertices.assign(mesh->vertices.begin(), mesh->vertices.end());
  tinted_.indices.assign(mesh->indices.begin(), mesh->indices.end());
  tinted_.batches.assign(mesh->batches.begin(), mesh->batches.end());
  for (Vertex& v : tinted_.vertices) {
    v.color = {v.color.r * color.r, v.color.g * color.g, v.color.b * color.b, v.color.a * color.a};
  }
  renderer.DrawMesh(tinted_);
}

}  // namespace engine
