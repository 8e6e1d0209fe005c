#pragma once
// EditorScreen: the level editor's screen. It sits on the one object of the
// editor scene (content/scenes/Editor.json) and builds the rest in code when
// the scene opens, from the EditorSession on the loop:
//
//   toolbar (top)      Save, Play, Undo, Redo, Duplicate, Delete, Grid,
//                      Physics; a mount for more actions; the status line
//   palette (left)     one button per placeable object ("PaletteRedEnemy",
//                      "PalettePlank", ...): a click arms it, the next click
//                      in the level places it there (an enemy, a hostage,
//                      the character or a wall standing on what is under it)
//   side area (right)  mount points for the inspector, the level panel and
//                      the verdict, filled by the session's panel builders
//   the level          everything else: drawn from the document through the
//                      editor's camera, with the selection's outlines and
//                      handles and, with P, the physics view
//
// Mouse, in the level: a press on an object selects it (Shift: adds or
// removes it) and a drag moves the selection; a press on nothing starts a
// selection box; the round handle above a lone selected object turns it, the
// square one at its corner scales it. Moves, turns and scales land on the
// grid (0.25 m, 15 degrees, 0.1) unless the grid is off (G). Keys:
// Ctrl+Z undo, Ctrl+Y or Ctrl+Shift+Z redo, Ctrl+S save, Ctrl+D duplicate,
// Delete or Backspace delete, G grid, P physics view, arrows move the
// selection a grid step (the view, with nothing selected), PageUp/PageDown
// zoom, Escape drops the armed entry, then the selection. F5 plays and F2
// belongs to the game; both are the app's (app/editor_mode.h).
//
// Each change is one command of the document (a drag of three objects is
// one group), so undo and redo take back exactly what the designer did.
//
// Who owns what: the screen's objects belong to the editor scene; the
// preview belongs to the screen; the session (document, selection, view)
// belongs to the loop and outlives the screen. Main thread only.

#include "editor/level_preview.h"
#include "engine/core/math.h"
#include "engine/render/render_system.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class Camera;
class GameObject;
class Registry;
class Renderer;
class Text;
class TemplateLibrary;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace editor {

using engine::Vec2;
using engine::Vec3;

class EditorSession;
class Viewport;

class EditorScreen final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<EditorScreen>& t);

  // Where panels go: the side area's three (top to bottom) and the
  // toolbar's row of extra actions. Each is an empty element with a
  // RectTransform that fills its place; panels add children to it.
  enum class Mount { Inspector, LevelPanel, Verdict, Toolbar };
  engine::GameObject& MountPoint(Mount mount) const;

  EditorSession& Session() const { return *session_; }
  LevelPreview& Preview() const { return *preview_; }
  engine::Camera& GetCamera() const { return *camera_; }

  // Screen pixels (origin bottom left) to world metres and back, through
  // the editor's camera.
  Vec2 ScreenToWorld(Vec2 screen) const;
  Vec2 WorldToScreen(Vec2 world) const;

  // A line for the designer on the status bar.
  void ShowMessage(const std::string& text, bool error = false);
  const std::string& Message() const { return message_; }
  // The level's latest problem from building it (empty when it builds).
  const std::string& BuildError() const { return buildError_; }

  // --- what the mouse and the keys do (also for tests) ---
  void Arm(int paletteIndex);  // -1 disarms
  // Places the armed entry at a world point (snapped); selects it.
  bool PlaceArmed(Vec2 world);
  bool SaveLevel();
  void UndoStep();
  void RedoStep();
  void DuplicateSelection();
  void DeleteSelection();
  void ToggleSnap();
  void TogglePhysicsView();
  // Moves every selected object by a world offset, snapped; one step.
  void MoveSelection(Vec2 by);
  // Turns / scales the lone selected object; one step each.
  void RotateSelection(float degrees);
  void ScaleSelection(float factor);
  // Where a point (an enemy's, a hostage's, the character's) dropped at a
  // world point stands: the top of the highest shape under it that is not
  // far above it (a press a little below a plank's top still means the
  // plank). False when nothing is under it.
  bool LandingHeight(Vec2 world, float& top) const;
  // The node at `pointer` is a point that stands on something (its
  // template's feet are at its position).
  bool IsStandingPoint(const std::string& pointer) const;

  // The selectable node under a world point (the smallest that holds it), or empty.
  std::string PickAt(Vec2 world) const;
  // Every selectable node whose drawing meets the world rectangle.
  std::vector<std::string> PickBox(Vec2 a, Vec2 b) const;
  // Every node the designer can select: the children of the level's
  // holders and a moving platform's points.
  std::vector<std::string> SelectableNodes() const;

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  friend class Viewport;
  void BuildUi();
  void FitCamera();
  void ApplyCamera();
  void Rebuild();
  void HandleKeys();
  void RefreshLabels();
  void Draw(engine::Renderer& renderer);
  void DrawSelection(engine::Renderer& renderer, const engine::Affine2D& worldToScreen);
  void DrawPhysics(engine::Renderer& renderer, const engine::Affine2D& worldToScreen);
  void DrawGrid(engine::Renderer& renderer, const engine::Affine2D& worldToScreen);
  // Pointer in the level (from the viewport element).
  void PointerDown(Vec2 screen);
  void PointerDrag(Vec2 screen);
  void PointerUp(Vec2 screen);
  // The lone selected node's handles, in world metres.
  bool Handles(Vec2& centre, Vec2& rotateHandle, Vec2& scaleHandle) const;
  double Snap(double value, double step) const;
  // Stands the point at `pointer` on what is under it (one more command).
  void Land(const std::string& pointer);

  EditorSession* session_ = nullptr;
  engine::TemplateLibrary* library_ = nullptr;
  std::unique_ptr<LevelPreview> preview_;
  std::uint64_t builtRevision_ = ~0ull;
  engine::Camera* camera_ = nullptr;
  engine::GameObject* mounts_[4] = {};
  engine::Text* status_ = nullptr;
  engine::Text* gridLabel_ = nullptr;
  engine::Text* physicsLabel_ = nullptr;
  std::vector<engine::Button*> paletteButtons_;
  engine::RenderSystem::OverlayId overlay_ = 0;
  std::string message_;
  bool messageIsError_ = false;
  std::string buildError_;

  // The press in the level being handled.
  enum class Gesture { None, Move, Box, Rotate, Scale };
  Gesture gesture_ = Gesture::None;
  Vec2 pressWorld_{0, 0};
  Vec2 dragWorld_{0, 0};
  float startAngle_ = 0, startRotation_ = 0;
  float startDistance_ = 1;
  Vec2 startScale_{1, 1};
  bool additive_ = false;
};

// Registers EditorScreen for the editor scene's file.
void RegisterEditorComponents(engine::Registry& registry);

}  // namespace editor
