#pragma once
// LevelPreview: the level being edited, built from its document as the game
// would build it (the loader, the registry, the nested templates) but never
// woken: no hook runs on it, nothing simulates. The editor draws it, picks
// objects on it and measures them; it is rebuilt whenever the document
// changes (templates the level nests are loaded once and kept by the
// library).
//
// Enemies, hostages and the character are not in a level file: the game
// spawns them at their points. The preview draws each point's template
// (the enemy of its type facing the character, the hostage of its type,
// the character) where the game would put it, so the level looks as it will
// play.
//
// Who owns what: the preview owns its tree, held in the template library
// under its own name and discarded when the preview is rebuilt or goes; the
// library must outlive it. Main thread only.

#include "editor/level_form.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
class TemplateLibrary;
}  // namespace engine

namespace editor {

using engine::Vec2;
using engine::Vec3;

class LevelPreview {
 public:
  explicit LevelPreview(engine::TemplateLibrary& library);
  ~LevelPreview();
  LevelPreview(const LevelPreview&) = delete;
  LevelPreview& operator=(const LevelPreview&) = delete;

  // Builds `level`; `file` names it in errors ("levels/level05.json:
  // /children/2/...: what"). On a bad level returns false with `error` and
  // keeps the previous build.
  bool Build(const Json& level, const std::string& file, std::string& error);
  engine::GameObject* Root() const { return root_; }

  // The built object of the node at `pointer` ("/children/2/children/0"),
  // or null.
  engine::GameObject* NodeAt(const std::string& pointer) const;
  // The world rectangle the node's drawing covers (its spawned template's
  // for a point); a small square round its position when it draws nothing.
  engine::Rect Bounds(const std::string& pointer) const;

  // Draws the level with the renderer's map set to `worldToScreen`.
  // `offsets` moves the listed nodes' drawing by a world offset (a drag in
  // progress) without rebuilding.
  struct Offset {
    std::string pointer;
    Vec2 by{0, 0};
  };
  void Draw(engine::Renderer& renderer, const engine::Affine2D& worldToScreen,
            const std::vector<Offset>& offsets = {}) const;

  // Whether `node` of a built tree (the level's, or a template's) would be
  // active once woken: it and every ancestor up to its tree's root are on.
  static bool WouldBeActive(const engine::GameObject& node);

  // The template a point node spawns ("prefabs/enemy_red_right.json"), or
  // empty for any other node.
  std::string SpawnedTemplate(const engine::GameObject& node) const;

 private:
  engine::TemplateLibrary* library_;
  engine::GameObject* root_ = nullptr;
  const char* key_ = nullptr;  // the library's name for root_
  float characterX_ = 0;
};

}  // namespace editor
