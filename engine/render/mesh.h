#pragma once
// Mesh and MeshRenderer: triangles that another module fills (the skeleton
// runtime deforms its attachments into one every frame; a shape can be built
// once) and the component that draws them in the world.
//
// A Mesh's vertices are in the local space of the MeshRenderer's object.
// Batches let one mesh use several pictures in draw order: each batch is a
// run of the index list with a sprite (uv 0..1 across the sprite's bounds), a
// texture, or neither (plain vertex colours). A mesh with no batches is one
// plain batch over all its indices.
//
// Where the mesh comes from: the renderer's own mesh (Mesh()), unless a
// MeshSource is set with SetSource or lives on the same object, in which case
// the source's mesh is drawn. The source owns its mesh; the renderer only
// reads it during Render.

#include "engine/render/renderer.h"
#include "engine/render/render_system.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <vector>

namespace engine {

struct MeshBatch {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  SpritePtr sprite;    // wins over texture
  TexturePtr texture;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<MeshBatch> batches;
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  bool Empty() const { return indices.empty(); }
};

// Something that provides a mesh to draw: implemented by components such as
// the skeleton runtime. The pointer it returns must stay valid until its next
// call; null draws nothing.
class MeshSource {
 public:
  virtual ~MeshSource() = default;
  virtual const Mesh* GetMesh() = 0;
};

class MeshRenderer : public RendererComponent {
 public:
  // Content sets only the inherited fields (and "enabled"); the mesh comes
  // from code or from a source on the object.
  template <class B>
  static void Describe(B& t) {
    t.template Inherit<RendererComponent>();
  }

  Mesh& GetOwnMesh() { return mesh_; }
  // A source elsewhere in the scene; null falls back to a source on the same
  // object, then to the own mesh.
  void SetSource(MeshSource* source) { source_ = source; }
  const Mesh* CurrentMesh() const;

  void Draw(Renderer& renderer, const Affine2D& worldToScreen) override;

 private:
  Mesh mesh_;
  Ref<MeshSource> source_;
};

}  // namespace engine
