#pragma once
// MeshGraphic: a graphic that draws the mesh of a MeshSource on its object
// (a skeleton graphic, say) inside a canvas. The mesh's vertices are taken in
// the element's own space, in canvas units, so the element's position, scale
// and rotation place the mesh; the rectangle only decides where presses land.
// Vertex colours are multiplied by the graphic's drawn colour, so a canvas
// group's alpha fades the mesh with everything else.

#include "engine/render/mesh.h"
#include "engine/ui/graphic.h"

namespace engine {

class MeshGraphic final : public Graphic {
 public:
  static void Describe(TypeBuilder<MeshGraphic>& t);

  // A source elsewhere; null falls back to a MeshSource on the same object.
  void SetSource(MeshSource* source) { source_ = source; }

  void Draw(Renderer& renderer, const UiRect& rect, Color color) override;

 private:
  Ref<MeshSource> source_;
  Mesh tinted_;  // reused every frame, so drawing allocates nothing once warm
};

}  // namespace engine
