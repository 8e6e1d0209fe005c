/*
 * Draws the level being edited and turns pointer presses, keys and toolbar buttons into changes of
 * its document. The session holds the document, the selection and the view state; the preview is a
 * drawn copy that Rebuild makes from the document, noting the revision it was made from. A gesture
 * runs from press through drag to release: dragging touches preview nodes only, and the release
 * writes the document and rebuilds. Changes made by panels are noticed by comparing revisions.
 * Nodes are addressed by JSON pointers that contain list indices, so removing a node can make
 * another node's pointer stale.
 */
#include "editor/editor_screen.h"

#include "editor/editor_session.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/obstacles/moving_obstacles.h"
#include "game/obstacles/obstacles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace editor {

using engine::platform::Input;
using engine::platform::Key;

// The level's part of the screen: a transparent element under every panel
// that hands the presses it takes to the screen.
class Viewport final : public engine::Component,
                       public engine::PointerDownHandler,
                       public engine::DragHandler,
                       public engine::PointerUpHandler {
 public:
  // The screen is borrowed, not owned: BuildUi creates the viewport below the screen's own object.
  // Positions are handed on in screen pixels, and the screen converts them to world units.
  explicit Viewport(EditorScreen& screen) : screen_(&screen) {}
  void OnPointerDown(const engine::PointerEventData& data) override { screen_->PointerDown(data.position); }
  void OnDrag(const engine::PointerEventData& data) override { screen_->PointerDrag(data.position); }
  void OnPointerUp(const engine::PointerEventData& data) override { screen_->PointerUp(data.position); }

 private:
  EditorScreen* screen_;
};

namespace {

// Canvas units of the reference screen (1920 x 1080).
constexpr float kToolbarHeight = 84;
constexpr float kPaletteWidth = 250;
constexpr float kSideWidth = 460;
constexpr float kRotateStep = 15;     // degrees, with the grid on
// Also the smallest size ScaleSelection lets a scale component shrink to.
constexpr float kScaleStep = 0.1f;
// PointerDown accepts a press within 1.6 times this radius, that is 11.2 pixels.
constexpr float kHandlePixels = 7;    // a handle's radius on screen
constexpr float kHandleLift = 0.7f;   // metres from the top of the selection to the turning handle

const engine::Color kPanelColour{0.12f, 0.14f, 0.18f, 0.94f};
const engine::Color kButtonColour{0.26f, 0.31f, 0.4f, 1};
const engine::Color kArmedColour{0.85f, 0.55f, 0.15f, 1};
const engine::Color kSelectColour{1.0f, 0.82f, 0.2f, 1};
const engine::Color kBoxColour{0.4f, 0.8f, 1.0f, 0.9f};
const engine::Color kTextColour{0.93f, 0.95f, 0.98f, 1};
const engine::Color kErrorColour{1.0f, 0.45f, 0.4f, 1};

engine::RectTransform& Rect(engine::GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
                            Vec2 size) {
  auto& r = o.AddComponent<engine::RectTransform>();
  r.SetAnchorMin(anchorMin);
  r.SetAnchorMax(anchorMax);
  r.SetPivot(pivot);
  r.SetAnchoredPosition(position);
  r.SetSizeDelta(size);
  return r;
}

engine::Text& Label(engine::GameObject& parent, const std::string& name, const std::string& text, float size,
                    engine::TextAlignment align = engine::TextAlignment::MiddleCenter) {
  engine::GameObject& o = parent.CreateChild(name);
  // Stretched over the whole parent, with 12 units taken off the width: 6 on each side, because
  // the pivot is centred.
  Rect(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, 0});
  auto& t = o.AddComponent<engine::Text>();
  t.text = text;
  t.fontSize = size;
  t.alignment = align;
  t.color = kTextColour;
  return t;
}

engine::Button& MakeButton(engine::GameObject& parent, const std::string& name, const std::string& text, Vec2 topLeft,
                           Vec2 size, float fontSize = 26) {
  engine::GameObject& o = parent.CreateChild(name);
  // Anchor and pivot are both the upper-left corner, so a topLeft of (12, -12) lies 12 units in
  // from the left and 12 below the parent's top.
  Rect(o, {0, 1}, {0, 1}, {0, 1}, topLeft, size);
  auto& image = o.AddComponent<engine::Image>();
  image.color = kButtonColour;
  auto& button = o.AddComponent<engine::Button>();
  Label(o, "Label", text, fontSize);
  return button;
}

// A control's name from its label: "Red enemy" -> "RedEnemy".
std::string ControlName(const std::string& label) {
  std::string name;
  bool upper = true;
  for (const char c : label) {
    if (c == ' ') {
      upper = true;
      continue;
    }
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// The index path of a pointer ("/children/2/children/0" -> {2, 0}), for
// ordering removals last to first.
std::vector<long> IndexPath(const std::string& pointer) {
  std::vector<long> path;
  std::size_t at = 0;
  while ((at = pointer.find("/children/", at)) != std::string::npos) {
    // 10 is the length of "/children/", so the position lands on the first digit; strtol then
    // stops at the next slash.
    at += 10;
    path.push_back(std::strtol(pointer.c_str() + at, nullptr, 10));
  }
  return path;
}

// Rounds to the nearest multiple of the unit: 1.2346 with a unit of 0.001 gives 1.235.
double Tidy(double value, double unit) { return std::round(value / unit) * unit; }

Json Vec(double x, double y) {
  const double tx = Tidy(x, 0.001), ty = Tidy(y, 0.001);
  // The comparison with 0 also holds for negative zero, so -0.0002, which rounds to -0.0, is
  // written as plain 0.0.
  return Json::array({tx == 0 ? 0.0 : tx, ty == 0 ? 0.0 : ty});
}

bool Ctrl() {
  // The key-down queries count a modifier pressed in this very frame, even if it is not reported
  // as held.
  return Input::GetKey(Key::LeftCtrl) || Input::GetKey(Key::RightCtrl) || Input::GetKeyDown(Key::LeftCtrl) ||
         Input::GetKeyDown(Key::RightCtrl);
}
bool Shift() {
  return Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift) || Input::GetKeyDown(Key::LeftShift) ||
         Input::GetKeyDown(Key::RightShift);
}

// Sets one key of a node's transform, making the transform when it has none.
bool SetTransformKey(LevelDocument& doc, const std::string& pointer, const std::string& key, Json value) {
  // A pointer that leads to no node makes the lookup throw, which the caller sees as false.
  try {
    const Json& node = doc.Level().at(Json::json_pointer(pointer));
    if (!node.contains("transform") || !node["transform"].is_object()) {
      // A transform that is missing or not an object is replaced whole, holding this key alone.
      return doc.Set(pointer + "/transform", Json{{key, std::move(value)}});
    }
    return doc.Set(pointer + "/transform/" + key, std::move(value));
  } catch (const Json::exception&) {
    return false;
  }
}

// The smallest rectangle around both: {0, 0, 2, 1} and {1, -1, 3, 1} give {0, -1, 4, 2}.
engine::Rect Union(const engine::Rect& a, const engine::Rect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// No fields come from content; OnCreate finds or builds what the screen needs.
void EditorScreen::Describe(engine::TypeBuilder<EditorScreen>&) {}

void RegisterEditorComponents(engine::Registry& registry) { registry.Register<EditorScreen>("EditorScreen"); }

// Valid only once BuildUi has filled the mounts, which is why OnCreate builds the session's panels
// after it.
engine::GameObject& EditorScreen::MountPoint(Mount mount) const { return *mounts_[static_cast<int>(mount)]; }

// The order of the steps counts. BuildUi makes the camera that ApplyCamera writes to and the
// mounts the panels build into, and Rebuild makes the preview tree that FitCamera measures. The
// session must be known before any of them, since all read its state.
void EditorScreen::OnCreate() {
  engine::Loop& loop = GetLoop();
  session_ = loop.FindSystem<EditorSession>();
  if (session_ == nullptr) {
    // Opened without a level (--start-scene Editor): a new one, saved nowhere.
    session_ = &loop.System<EditorSession>();
    session_->Open(LevelDocument::NewLevel("Level"), "levels/Level.json", 0, {}, "");
  }
  library_ = session_->Library();
  if (library_ == nullptr) {
    engine::log::Error("EditorScreen: the editor session has no template library; nothing is drawn");
  } else {
    // Without a library the preview stays null. The code below tests for that before using it, so
    // the screen still opens and only the drawing and picking of the level fall away.
    preview_ = std::make_unique<LevelPreview>(*library_);
  }
  session_->SetScreen(this);
  BuildUi();
  Rebuild();
  // A view with a positive camera size was framed earlier and is kept; only zero or less asks for
  // a fit.
  if (session_->View().cameraSize <= 0) FitCamera();
  ApplyCamera();
  // The handler captures this, so its number is kept for OnDestroy to remove it.
  overlay_ = loop.System<engine::RenderSystem>().AddOverlay(-50, [this](engine::Renderer& r) { Draw(r); });
  for (const auto& build : session_->Panels()) build(*this);
  RefreshLabels();
}

void EditorScreen::OnDestroy() {
  if (overlay_ != 0) {
    // FindSystem instead of System, because System would create a missing render system, here in
    // the middle of teardown.
    if (auto* render = GetLoop().FindSystem<engine::RenderSystem>()) render->RemoveOverlay(overlay_);
    overlay_ = 0;
  }
  // Only this screen's own registration is cleared; another screen may have registered itself in
  // the meantime.
  if (session_ != nullptr && session_->Screen() == this) session_->SetScreen(nullptr);
  preview_.reset();
}

void EditorScreen::BuildUi() {
  engine::GameObject& self = GetGameObject();
  engine::GameObject& cameraObject = self.CreateChild("Camera");
  camera_ = &cameraObject.AddComponent<engine::Camera>();
  camera_->SetBackgroundColor({0.36f, 0.46f, 0.56f, 1});

  engine::GameObject& canvasObject = self.CreateChild("Canvas");
  canvasObject.AddComponent<engine::RectTransform>();
  canvasObject.AddComponent<engine::Canvas>().sortingOrder = 10;

  // The level: under everything else, so the panels take their own presses.
  engine::GameObject& viewport = canvasObject.CreateChild("Viewport");
  Rect(viewport, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Fully transparent, yet it is still the graphic that pointer presses land on, so it must not be
  // dropped as invisible.
  viewport.AddComponent<engine::Image>().color = {0, 0, 0, 0};
  viewport.AddComponent<Viewport>(*this);

  // Toolbar.
  engine::GameObject& toolbar = canvasObject.CreateChild("Toolbar");
  Rect(toolbar, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kToolbarHeight});
  toolbar.AddComponent<engine::Image>().color = kPanelColour;
  // A null action marks the two buttons that do not fit the member pointer's signature: SaveLevel
  // returns a bool, and play is asked of the session. The loop below wires those two by name.
  struct Tool {
    const char* name;
    const char* text;
    void (EditorScreen::*action)();
  };
  const Tool tools[] = {
      {"SaveButton", "Save", nullptr},           {"PlayButton", "Play F5", nullptr},
      {"UndoButton", "Undo", &EditorScreen::UndoStep}, {"RedoButton", "Redo", &EditorScreen::RedoStep},
      {"DuplicateButton", "Duplicate", &EditorScreen::DuplicateSelection},
      {"DeleteButton", "Delete", &EditorScreen::DeleteSelection},
      {"GridButton", "Grid", &EditorScreen::ToggleSnap}, {"PhysicsButton", "Physics", &EditorScreen::TogglePhysicsView},
  };
  // The left edge of the next button. The first is 128 wide, so the second starts at 12 + 128 + 10
  // = 150; after all eight it stands at 1182, where the toolbar's mount begins.
  float x = 12;
  for (const Tool& tool : tools) {
    const std::string name = tool.name;
    const float width = name == "DuplicateButton" || name == "GridButton" || name == "PhysicsButton" ? 150.0f : 128.0f;
    engine::Button& b = MakeButton(toolbar, tool.name, tool.text, {x, -12}, {width, 60});
    x += width + 10;
    if (tool.action != nullptr) {
      // The action is copied into the lambda, since the tools array is gone by the time the button
      // is clicked.
      b.onClick.Add([this, action = tool.action] { (this->*action)(); });
    } else if (tool.name == std::string("SaveButton")) {
      b.onClick.Add([this] { SaveLevel(); });
    } else {
      b.onClick.Add([this] { session_->RequestPlay(); });
    }
    if (tool.name == std::string("GridButton")) gridLabel_ = b.GetGameObject().GetComponentInChildren<engine::Text>();
    if (tool.name == std::string("PhysicsButton")) {
      physicsLabel_ = b.GetGameObject().GetComponentInChildren<engine::Text>();
    }
  }
  engine::GameObject& toolbarMount = toolbar.CreateChild("ToolbarMount");
  Rect(toolbarMount, {0, 0}, {0, 1}, {0, 0.5f}, {x, 0}, {300, -24});
  mounts_[static_cast<int>(Mount::Toolbar)] = &toolbarMount;

  // The status line, along the bottom of the level.
  engine::GameObject& statusBar = canvasObject.CreateChild("Status");
  // The anchors span the canvas's width, so the negative size leaves room for both side panels:
  // 1920 - 710 = 1210 units on the reference screen.
  Rect(statusBar, {0, 0}, {1, 0}, {0, 0}, {kPaletteWidth, 0}, {-(kPaletteWidth + kSideWidth), 46});
  statusBar.AddComponent<engine::Image>().color = {0.08f, 0.09f, 0.12f, 0.8f};
  status_ = &Label(statusBar, "Text", "", 24, engine::TextAlignment::MiddleLeft);
  // The text and its bar both let presses through, so the strip of the level beneath the status
  // line can still be clicked.
  status_->raycastTarget = false;
  statusBar.GetComponent<engine::Image>()->raycastTarget = false;

  // Palette.
  engine::GameObject& palette = canvasObject.CreateChild("Palette");
  // The height is the canvas's less the toolbar's, hung from a top edge moved down by the same
  // amount, so the palette fills the space below the toolbar.
  Rect(palette, {0, 0}, {0, 1}, {0, 1}, {0, -kToolbarHeight}, {kPaletteWidth, -kToolbarHeight});
  palette.AddComponent<engine::Image>().color = kPanelColour;
  const auto& entries = Palette();
  // Rows are 56 units high until they no longer fit the 976 units available. 17 entries still fit;
  // 20 entries get 48.8 each, and the font shrinks with them.
  const float rowHeight = std::min(56.0f, (1080.0f - kToolbarHeight - 20) / static_cast<float>(entries.size()));
  paletteButtons_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    engine::Button& b = MakeButton(palette, "Palette" + ControlName(entries[i].label), entries[i].label,
                                   {10, -10 - rowHeight * static_cast<float>(i)}, {kPaletteWidth - 20, rowHeight - 6},
                                   std::min(22.0f, rowHeight * 0.45f));
    const int index = static_cast<int>(i);
    // A click on the entry that is already armed disarms it. The index is captured by value, as
    // the loop variable does not live on.
    b.onClick.Add([this, index] { Arm(session_->View().armed == index ? -1 : index); });
    paletteButtons_.push_back(&b);
  }

  // Side area: the inspector above the level panel above the verdict.
  engine::GameObject& side = canvasObject.CreateChild("Side");
  Rect(side, {1, 0}, {1, 1}, {1, 1}, {0, -kToolbarHeight}, {kSideWidth, -kToolbarHeight});
  side.AddComponent<engine::Image>().color = kPanelColour;
  // Neighbouring areas share an edge, 0.5 and 0.27, so together they fill the side from top to
  // bottom. Moving an edge means changing it in both rows.
  const struct {
    Mount mount;
    const char* name;
    float top, bottom;  // fractions of the side area, from its bottom
  } places[] = {{Mount::Inspector, "InspectorMount", 1.0f, 0.5f},
                {Mount::LevelPanel, "LevelPanelMount", 0.5f, 0.27f},
                {Mount::Verdict, "VerdictMount", 0.27f, 0.0f}};
  for (const auto& place : places) {
    engine::GameObject& mount = side.CreateChild(place.name);
    Rect(mount, {0, place.bottom}, {1, place.top}, {0.5f, 0.5f}, {0, 0}, {-16, -12});
    mounts_[static_cast<int>(place.mount)] = &mount;
  }
}

// Works the labels out afresh from the session's state each time, so nobody has to report a
// change: OnUpdate calls it every frame.
void EditorScreen::RefreshLabels() {
  const EditorView& view = session_->View();
  if (gridLabel_ != nullptr) gridLabel_->text = view.snap ? "Grid on" : "Grid off";
  if (physicsLabel_ != nullptr) physicsLabel_->text = view.physics ? "Physics on" : "Physics";
  for (std::size_t i = 0; i < paletteButtons_.size(); ++i) {
    if (auto* image = paletteButtons_[i]->GetGameObject().GetComponent<engine::Image>()) {
      image->color = static_cast<int>(i) == view.armed ? kArmedColour : kButtonColour;
    }
  }
  if (status_ != nullptr) {
    std::string line = session_->LevelFile() + (session_->IsModified() ? " *" : "");
    const auto& selected = session_->Selection().Pointers();
    if (view.armed >= 0 && view.armed < static_cast<int>(Palette().size())) {
      line += "  |  click in the level to place: " + Palette()[static_cast<std::size_t>(view.armed)].label;
    } else if (!selected.empty()) {
      line += "  |  " + std::to_string(selected.size()) + " selected";
    }
    // A level that does not build hides the latest message, and its error stays until a later
    // build succeeds.
    if (!buildError_.empty()) {
      line += "  |  " + buildError_;
    } else if (!message_.empty()) {
      line += "  |  " + message_;
    }
    status_->text = line;
    status_->color = messageIsError_ || !buildError_.empty() ? kErrorColour : kTextColour;
  }
}

void EditorScreen::ShowMessage(const std::string& text, bool error) {
  // The text stays in the status line until the next message replaces it; no timer clears it.
  message_ = text;
  messageIsError_ = error;
  if (error) {
    engine::log::Warning("Editor: {}", text);
  } else {
    engine::log::Message("Editor: {}", text);
  }
  RefreshLabels();
}

void EditorScreen::Rebuild() {
  LevelDocument& doc = session_->Document();
  // Recorded before the build and whether or not it succeeds. Otherwise OnUpdate would see a
  // difference again and retry a failing level on every frame.
  builtRevision_ = doc.Revision();
  // The selection is checked against the new tree first, before its pointers are looked up in the
  // rebuilt preview.
  session_->Selection().Prune(doc.Level());
  if (preview_ == nullptr) return;
  std::string error;
  if (preview_->Build(doc.Level(), session_->LevelFile(), error)) {
    buildError_.clear();
  } else {
    buildError_ = error;
    engine::log::Warning("Editor: {}", error);
  }
  RefreshLabels();
}

void EditorScreen::FitCamera() {
  // The level's drawing fitted into the part of the screen between the panels.
  engine::Rect level{-10.7f, -6.5f, 21.4f, 12.5f};
  if (preview_ != nullptr && preview_->Root() != nullptr) {
    // The first node's bounds replace the default rectangle instead of joining it, so the default
    // counts only for a level with nothing selectable.
    bool any = false;
    for (const std::string& p : SelectableNodes()) {
      const engine::Rect b = preview_->Bounds(p);
      level = any ? Union(level, b) : b;
      any = true;
    }
  }
  const Vec2 screen = engine::EventSystem::ScreenSize();
  // The geometric mean of the two ratios: 3840 x 2160 gives 2, and 1920 x 2160 gives the root of
  // 2, about 1.41. It turns the panels' canvas units into pixels.
  const float scale = std::sqrt((screen.x / 1920.0f) * (screen.y / 1080.0f));  // the canvas's factor at 0.5
  const float left = kPaletteWidth * scale, right = kSideWidth * scale, top = kToolbarHeight * scale,
              bottom = 46 * scale;
  // At least one pixel each way, so a window smaller than its panels still gives a positive scale.
  const float w = std::max(1.0f, screen.x - left - right), h = std::max(1.0f, screen.y - top - bottom);
  // Pixels per metre that fit both ways, with a margin.
  const float ppm = std::min(w / (level.width * 1.06f), h / (level.height * 1.06f));
  EditorView& view = session_->View();
  // The orthographic size is half the visible height in metres. On the reference screen the
  // default rectangle gives min(1210 / 22.68, 950 / 13.25) = 53.3 pixels per metre, so the size is
  // 1080 / 106.7 = 10.1.
  view.cameraSize = screen.y / (2 * ppm);
  // The viewport's centre sits this many pixels off the screen's.
  const Vec2 shift{(left - right) / 2, (bottom - top) / 2};
  // The camera moves against the shift. On the reference screen the free area's centre lies 105
  // pixels left of the screen's, so at 53.3 pixels per metre the camera goes about 1.97 m to the
  // right of the level's centre.
  view.cameraCentre = level.Center() - Vec2{shift.x / ppm, shift.y / ppm};
}

void EditorScreen::ApplyCamera() {
  const EditorView& view = session_->View();
  // The floor applies to the camera only; the size stored in the view is left as it is.
  camera_->SetOrthographicSize(std::max(0.5f, view.cameraSize));
  camera_->GetGameObject().GetTransform().SetPosition({view.cameraCentre.x, view.cameraCentre.y, -10});
}

Vec2 EditorScreen::ScreenToWorld(Vec2 screen) const {
  const Vec3 w = camera_->ScreenToWorldPoint({screen.x, screen.y, 0});
  return {w.x, w.y};
}

Vec2 EditorScreen::WorldToScreen(Vec2 world) const {
  const Vec3 s = camera_->WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

// With the grid on and a step of 15, 37 becomes 30 and 38 becomes 45; with the grid off, or a step
// of zero, the value passes through.
double EditorScreen::Snap(double value, double step) const {
  return session_->View().snap && step > 0 ? std::round(value / step) * step : value;
}

// Lists pointers in document order: the children of each top-level holder, each one followed by
// its own moving points. The holders themselves cannot be selected. PickAt relies on this order to
// settle ties.
std::vector<std::string> EditorScreen::SelectableNodes() const {
  std::vector<std::string> out;
  const Json& level = session_->Document().Level();
  // The value call returns a copy, which the const reference keeps alive for the loop; the indices
  // still match the document because nothing changes it meanwhile.
  const Json& holders = level.value("children", Json::array());
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (!holders[i].is_object()) continue;
    const Json& children = holders[i].value("children", Json::array());
    for (std::size_t j = 0; j < children.size(); ++j) {
      const std::string pointer = "/children/" + std::to_string(i) + "/children/" + std::to_string(j);
      out.push_back(pointer);
      if (!children[j].is_object()) continue;
      // A moving platform's points move on their own.
      const Json& points = children[j].value("children", Json::array());
      for (std::size_t k = 0; k < points.size(); ++k) {
        const Json& components = points[k].is_object() ? points[k].value("components", Json::array()) : Json::array();
        const bool isPoint = std::any_of(components.begin(), components.end(), [](const Json& c) {
          return c.is_object() && c.value("type", "") == "MovingPoint";
        });
        if (isPoint) out.push_back(pointer + "/children/" + std::to_string(k));
      }
    }
  }
  return out;
}

std::string EditorScreen::PickAt(Vec2 world) const {
  if (preview_ == nullptr) return {};
  std::string best;
  float bestArea = 0;
  for (const std::string& p : SelectableNodes()) {
    const engine::Rect b = preview_->Bounds(p);
    if (!b.Contains(world)) continue;
    const float area = b.width * b.height;
    // The smallest box wins, so an object in front of a large wall or ground can still be picked.
    // On equal areas the later node wins, which puts a moving point ahead of its platform.
    if (best.empty() || area <= bestArea) {
      best = p;
      bestArea = area;
    }
  }
  return best;
}

std::vector<std::string> EditorScreen::PickBox(Vec2 a, Vec2 b) const {
  std::vector<std::string> out;
  if (preview_ == nullptr) return out;
  // The drag may go in any direction, so the corners are sorted first.
  const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  for (const std::string& p : SelectableNodes()) {
    const engine::Rect r = preview_->Bounds(p);
    // Inside the box whole: a box drawn over a few objects does not take the
    // ground and the walls it touches.
    if (r.x >= x0 && r.x + r.width <= x1 && r.y >= y0 && r.y + r.height <= y1) out.push_back(p);
  }
  return out;
}

// Finds the highest collider top that spans the point's x and lies no more than 0.3 m above its y.
// When it returns false, top is left as the caller set it.
bool EditorScreen::LandingHeight(Vec2 world, float& top) const {
  if (preview_ == nullptr || preview_->Root() == nullptr) return false;
  constexpr float kReach = 0.3f;  // metres above the press that still count as under it
  bool found = false;
  std::vector<engine::Collider2D*> colliders;
  preview_->Root()->GetComponentsInChildren(colliders, true);
  std::vector<engine::LocalShape2D> shapes;
  for (const engine::Collider2D* c : colliders) {
    // Skips what would not be active in the game, so nothing is made to land on a hidden shape.
    if (!c->Enabled() || !LevelPreview::WouldBeActive(c->GetGameObject())) continue;
    shapes.clear();
    c->BuildShapes(shapes);
    const engine::Affine2D m = c->GetTransform().WorldMatrix();
    for (const engine::LocalShape2D& shape : shapes) {
      // Starts as an empty extent that the first point replaces. The lower edge is not tracked,
      // because only the top can be landed on.
      float x0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      auto take = [&](Vec2 local) {
        const Vec3 w = m.Apply({local.x, local.y, 0});
        x0 = std::min(x0, w.x), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
      };
      if (shape.circle) {
        const Vec3 at = m.Apply({shape.center.x, shape.center.y, 0});
        // A circle stays a circle under uneven scale and takes the larger factor: a scale of (2,
        // 1) doubles the radius.
        const float r = shape.radius * std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
        x0 = at.x - r, x1 = at.x + r, y1 = at.y + r;
      } else {
        for (const Vec2& p : shape.points) take(p);
      }
      // For a point at y = 1.0, tops at 0.2 and 1.2 both count and 1.2 wins; a top at 1.4 is out
      // of reach.
      if (world.x < x0 || world.x > x1 || y1 > world.y + kReach) continue;
      if (!found || y1 > top) top = y1;
      found = true;
    }
  }
  // Rounded to the millimetre, so the document is not given the noise of float transforms.
  if (found) top = std::round(top * 1000.0f) / 1000.0f;
  return found;
}

bool EditorScreen::IsStandingPoint(const std::string& pointer) const {
  try {
    const Json& node = session_->Document().Level().at(Json::json_pointer(pointer));
    // A node counts by its component types, not by its name or its holder. A pointer that leads
    // nowhere throws and ends up as false.
    for (const Json& c : node.value("components", Json::array())) {
      const std::string type = c.is_object() ? c.value("type", "") : "";
      if (type == "EnemyPoint" || type == "HostagePoint" || type == "CharacterPoint") return true;
    }
  } catch (const Json::exception&) {
  }
  return false;
}

// Puts a standing point's origin on the surface beneath it and leaves other nodes alone. Both
// callers hold a document group, so the landing belongs to the same group as the placing or moving
// before it.
void EditorScreen::Land(const std::string& pointer) {
  if (!IsStandingPoint(pointer)) return;
  Rebuild();  // the shapes as they are now
  const engine::GameObject* node = preview_ != nullptr ? preview_->NodeAt(pointer) : nullptr;
  if (node == nullptr) return;
  const Vec3 at = node->GetTransform().Position();
  float top = 0;
  // A node that already stands on its surface causes no change to the document.
  if (!LandingHeight({at.x, at.y}, top) || std::abs(top - at.y) < 1e-4f) return;
  // The grid is 0 here because a surface need not lie on a grid line; snapping would lift the node
  // off it or sink it.
  session_->Document().Move(pointer, 0, top - at.y, 0);
}

void EditorScreen::Arm(int paletteIndex) {
  // An index past the palette's end disarms, as -1 does.
  if (paletteIndex >= static_cast<int>(Palette().size())) paletteIndex = -1;
  session_->View().armed = paletteIndex;
  RefreshLabels();
}

bool EditorScreen::PlaceArmed(Vec2 world) {
  const int armed = session_->View().armed;
  if (armed < 0 || armed >= static_cast<int>(Palette().size())) return false;
  const PaletteEntry& entry = Palette()[static_cast<std::size_t>(armed)];
  const double grid = session_->View().grid;
  LevelDocument& doc = session_->Document();
  std::string placed;
  {
    // An enemy, a hostage or the character lands on what is under it.
    const LevelDocument::Group group(doc);
    placed = doc.Place(entry, Snap(world.x, grid), Snap(world.y, grid));
    if (!placed.empty()) Land(placed);
    // A wall stands on what is under it too; a shelf stays where it is put.
    if (!placed.empty() && entry.label == "Wall") {
      Rebuild();
      // The landing is looked for at the middle of the wall's lower edge. Shapes whose top is more
      // than 0.3 m above that edge are out of reach, which keeps a tall wall from landing on
      // itself.
      const engine::Rect b = preview_ != nullptr ? preview_->Bounds(placed) : engine::Rect{};
      float top = 0;
      if (b.height > 0 && LandingHeight({b.x + b.width / 2, b.y}, top) && std::abs(top - b.y) > 1e-4f) {
        doc.Move(placed, 0, top - b.y, 0);
      }
    }
  }
  // Disarmed whether or not the placing worked, so each arming gives one attempt.
  session_->View().armed = -1;
  if (placed.empty()) {
    ShowMessage("this level has no \"" + entry.holder + "\" holder for a " + entry.label, true);
    return false;
  }
  // Rebuilt before selecting, so the new pointer has a preview node when its outline and handles
  // are drawn.
  Rebuild();
  session_->Selection().Select(placed);
  ShowMessage("placed " + entry.label);
  return true;
}

bool EditorScreen::SaveLevel() {
  std::string error;
  if (!session_->Save(error)) {
    ShowMessage("not saved: " + error, true);
    return false;
  }
  ShowMessage("saved to " + session_->SaveLabel());
  return true;
}

void EditorScreen::UndoStep() {
  if (!session_->Document().Undo()) {
    ShowMessage("nothing to undo");
    return;
  }
  // Rebuild also prunes the selection, which may name nodes that the undone step had added.
  Rebuild();
  ShowMessage("undone");
}

void EditorScreen::RedoStep() {
  if (!session_->Document().Redo()) {
    ShowMessage("nothing to redo");
    return;
  }
  Rebuild();
  ShowMessage("redone");
}

void EditorScreen::DuplicateSelection() {
  LevelDocument& doc = session_->Document();
  const std::vector<std::string> selected = session_->Selection().Pointers();
  if (selected.empty()) return;
  // Copies are set two grid cells to the right, but at least half a metre: a grid of 0.5 gives
  // 1.0, a grid of 0.1 gives 0.5.
  const double step = std::max(0.5, static_cast<double>(session_->View().grid) * 2);
  std::vector<std::string> copies;
  {
    // Copies go at the end of their lists, so no selected pointer moves.
    const LevelDocument::Group group(doc);
    for (const std::string& pointer : selected) {
      try {
        const Json::json_pointer p(pointer);
        // A reference into the document, used only up to the Insert below, which changes that
        // list; the copy is a value of its own.
        const Json& list = doc.Level().at(p.parent_pointer());
        Json copy = doc.Level().at(p);
        if (!list.is_array() || !copy.is_object()) continue;
        std::string base = copy.value("name", "Object");
        while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
        // Trailing digits are already cut, so a copy of "Enemy3" tries "Enemy0", "Enemy1" and so
        // on, and takes the first name no sibling has.
        for (int n = 0;; ++n) {
          const std::string name = base + std::to_string(n);
          const bool taken = std::any_of(list.begin(), list.end(),
                                         [&](const Json& c) { return c.is_object() && c.value("name", "") == name; });
          if (!taken) {
            copy["name"] = name;
            break;
          }
        }
        Json position = copy.contains("transform") ? copy["transform"].value("position", Json::array({0, 0}))
                                                   : Json::array({0, 0});
        Json moved = Vec(position.at(0).get<double>() + step, position.at(1).get<double>());
        // Coordinates after the second, such as a depth, are carried over unchanged.
        for (std::size_t i = 2; i < position.size(); ++i) moved.push_back(position[i]);
        copy["transform"]["position"] = moved;
        const std::size_t index = list.size();
        if (doc.Insert(p.parent_pointer().to_string(), index, std::move(copy))) {
          copies.push_back(p.parent_pointer().to_string() + "/" + std::to_string(index));
        }
      } catch (const Json::exception&) {
        // not a node
      }
    }
  }
  Rebuild();
  session_->Selection().Set(copies);
  ShowMessage("duplicated " + std::to_string(copies.size()));
}

void EditorScreen::DeleteSelection() {
  // A copy, sorted by numeric index path: {0, 10} is removed before {0, 9}. Compared as text, 9
  // would go first and the node at 10 would slide to another index before its turn.
  std::vector<std::string> selected = session_->Selection().Pointers();
  if (selected.empty()) return;
  // Last to first, so a removal never moves a pointer still to remove; a
  // node inside another selected node goes with it.
  std::sort(selected.begin(), selected.end(),
            [](const std::string& a, const std::string& b) { return IndexPath(a) > IndexPath(b); });
  LevelDocument& doc = session_->Document();
  int removed = 0;
  {
    const LevelDocument::Group group(doc);
    for (const std::string& pointer : selected) {
      const bool insideAnother = std::any_of(selected.begin(), selected.end(), [&](const std::string& other) {
        // The added slash matters: without it "/children/1" would pass for a parent of
        // "/children/10".
        return other != pointer && pointer.starts_with(other + "/");
      });
      if (!insideAnother && doc.Remove(pointer)) ++removed;
    }
  }
  // Cleared before Rebuild because the old pointers may now name other nodes: once index 2 is
  // removed, the former index 3 answers to it.
  session_->Selection().Clear();
  Rebuild();
  ShowMessage("deleted " + std::to_string(removed));
}

void EditorScreen::ToggleSnap() {
  session_->View().snap = !session_->View().snap;
  ShowMessage(session_->View().snap ? "grid on" : "grid off");
}

void EditorScreen::TogglePhysicsView() {
  session_->View().physics = !session_->View().physics;
  RefreshLabels();
}

void EditorScreen::MoveSelection(Vec2 by) {
  const std::vector<std::string> selected = session_->Selection().Pointers();
  if (selected.empty()) return;
  LevelDocument& doc = session_->Document();
  // Zero stands for no grid, the same convention as in PointerUp.
  const double grid = session_->View().snap ? session_->View().grid : 0.0;
  {
    const LevelDocument::Group group(doc);
    for (const std::string& p : selected) doc.Move(p, by.x, by.y, grid);
  }
  Rebuild();
}

// Turns the single selected node by a relative angle and stores the result above -180 and up to
// 180. With the grid on, 180 + 15 = 195 is stored as -165. With several nodes selected it does
// nothing.
void EditorScreen::RotateSelection(float degrees) {
  const std::string p = session_->Selection().Primary();
  if (p.empty() || session_->Selection().Pointers().size() != 1) return;
  LevelDocument& doc = session_->Document();
  const Json& node = doc.Level().at(Json::json_pointer(p));
  const double was = node.contains("transform") ? node["transform"].value("rotation", 0.0) : 0.0;
  // The sum is snapped, not the step: from 10 degrees a turn of 15 gives 25, which becomes 30.
  double turned = std::fmod(Snap(was + degrees, kRotateStep), 360.0);
  if (turned > 180) turned -= 360;
  if (turned <= -180) turned += 360;
  turned = Tidy(turned, 0.01);
  // Negative zero also equals 0, so a node turned back upright is written as a plain integer 0.
  SetTransformKey(doc, p, "rotation", turned == 0 ? Json(0) : Json(turned));
  Rebuild();
}

void EditorScreen::ScaleSelection(float factor) {
  const std::string p = session_->Selection().Primary();
  // Written as a negation so that NaN is refused along with zero and negative factors.
  if (p.empty() || session_->Selection().Pointers().size() != 1 || !(factor > 0)) return;
  LevelDocument& doc = session_->Document();
  const Json& node = doc.Level().at(Json::json_pointer(p));
  Json scale = node.contains("transform") ? node["transform"].value("scale", Json::array({1, 1})) : Json::array({1, 1});
  Json next = Json::array();
  for (std::size_t i = 0; i < scale.size(); ++i) {
    const double v = scale[i].is_number() ? scale[i].get<double>() : 1.0;
    // Only x and y are scaled; a third component is copied as it stands.
    if (i >= 2) {
      next.push_back(scale[i]);
      continue;
    }
    double scaled = Snap(v * factor, kScaleStep);
    // Keeps a node from shrinking to nothing and keeps its mirroring: -0.1 times 0.2 snaps to zero
    // and is put back to -0.1.
    if (std::abs(scaled) < kScaleStep) scaled = std::copysign(kScaleStep, v);
    next.push_back(Tidy(scaled, 0.001));
  }
  SetTransformKey(doc, p, "scale", next);
  Rebuild();
}

// Works out the handle positions in world units from the preview, so they follow a node while it
// is being turned or scaled. There are none unless exactly one node is selected and drawn.
bool EditorScreen::Handles(Vec2& centre, Vec2& rotateHandle, Vec2& scaleHandle) const {
  const auto& selected = session_->Selection().Pointers();
  if (selected.size() != 1 || preview_ == nullptr) return false;
  const engine::Rect b = preview_->Bounds(selected[0]);
  const engine::GameObject* node = preview_->NodeAt(selected[0]);
  if (node == nullptr) return false;
  // The centre is the node's own position, about which it turns, and not the middle of its bounds.
  const Vec3 at = node->GetTransform().Position();
  centre = {at.x, at.y};
  // Clear of the object, so a press on the object itself moves it.
  const float px = camera_ != nullptr ? camera_->OrthographicSize() * 2 / engine::EventSystem::ScreenSize().y : 0.02f;
  rotateHandle = {at.x, b.y + b.height + kHandleLift};
  // 14 pixels beyond the upper-right corner. With a camera size of 6 on a screen 1080 high, one
  // pixel is 12 / 1080 = 0.011 m, so the gap is about 0.16 m and looks the same at any zoom.
  scaleHandle = {b.x + b.width + 2 * kHandlePixels * px, b.y + b.height + 2 * kHandlePixels * px};
  return true;
}

void EditorScreen::PointerDown(Vec2 screen) {
  // A panel may have changed the document since the last update: pick on
  // what it is now.
  if (session_->Document().Revision() != builtRevision_) Rebuild();
  const Vec2 world = ScreenToWorld(screen);
  // The press point stays fixed for the total movement on release, while the drag point advances
  // with each drag event.
  pressWorld_ = dragWorld_ = world;
  additive_ = Shift();
  gesture_ = Gesture::None;
  // An armed palette entry takes the press before handles and objects do, and the gesture stays
  // None, so the drag and release that follow change nothing.
  if (session_->View().armed >= 0) {
    PlaceArmed(world);
    return;
  }
  Vec2 centre, rotateHandle, scaleHandle;
  if (Handles(centre, rotateHandle, scaleHandle)) {
    // Distance is measured in pixels, not metres, so handles are equally easy to hit at any zoom.
    auto near = [&](Vec2 handle) {
      const Vec2 s = WorldToScreen(handle);
      return std::hypot(s.x - screen.x, s.y - screen.y) <= kHandlePixels * 1.6f;
    };
    const std::string& p = session_->Selection().Primary();
    const Json& node = session_->Document().Level().at(Json::json_pointer(p));
    const Json transform = node.value("transform", Json::object());
    if (near(rotateHandle)) {
      gesture_ = Gesture::Rotate;
      // The angle and rotation at the press are kept so that the node turns by the sweep of the
      // pointer and does not jump to face it.
      startAngle_ = std::atan2(world.y - centre.y, world.x - centre.x);
      startRotation_ = transform.value("rotation", 0.0f);
      return;
    }
    if (near(scaleHandle)) {
      gesture_ = Gesture::Scale;
      // Later used as a divisor; the floor of 0.05 m keeps a press almost on the centre from
      // giving a huge factor.
      startDistance_ = std::max(0.05f, std::hypot(world.x - centre.x, world.y - centre.y));
      const Json scale = transform.value("scale", Json::array({1, 1}));
      startScale_ = {scale.size() > 0 ? scale[0].get<float>() : 1.0f, scale.size() > 1 ? scale[1].get<float>() : 1.0f};
      return;
    }
  }
  const std::string hit = PickAt(world);
  EditorSelection& selection = session_->Selection();
  if (hit.empty()) {
    gesture_ = Gesture::Box;
    return;
  }
  // Shift toggles the object. Without Shift, pressing an object that is already selected keeps the
  // whole selection, so several objects can be dragged by any one of them.
  if (additive_) {
    selection.Toggle(hit);
    if (!selection.Contains(hit)) return;  // a Shift press that drops an object drags nothing
  } else if (!selection.Contains(hit)) {
    selection.Select(hit);
  }
  gesture_ = Gesture::Move;
  RefreshLabels();
}

void EditorScreen::PointerDrag(Vec2 screen) {
  const Vec2 world = ScreenToWorld(screen);
  // The step since the last event, not since the press, because it is added to preview positions
  // that have already moved.
  const Vec2 step = world - dragWorld_;
  dragWorld_ = world;
  if (preview_ == nullptr) return;
  switch (gesture_) {
    case Gesture::Move:
      // The drawing follows the pointer; the document changes once, on release.
      for (const std::string& p : session_->Selection().Pointers()) {
        if (engine::GameObject* node = preview_->NodeAt(p)) {
          // A node below another selected node is carried along by its parent's transform; moving
          // it as well would shift it twice.
          const bool insideAnother = std::any_of(
              session_->Selection().Pointers().begin(), session_->Selection().Pointers().end(),
              [&](const std::string& other) { return other != p && p.starts_with(other + "/"); });
          if (insideAnother) continue;
          engine::Transform& t = node->GetTransform();
          t.SetPosition(t.Position() + Vec3{step.x, step.y, 0});
        }
      }
      break;
    case Gesture::Rotate: {
      Vec2 centre, r, s;
      if (!Handles(centre, r, s)) break;
      const float angle = std::atan2(world.y - centre.y, world.x - centre.x);
      // From a start rotation of 30 degrees, a sweep of a quarter turn gives 120. The preview is
      // snapped just as the release will be.
      const float turned = startRotation_ + (angle - startAngle_) * 180.0f / std::numbers::pi_v<float>;
      if (engine::GameObject* node = preview_->NodeAt(session_->Selection().Primary())) {
        node->GetTransform().SetLocalRotation(static_cast<float>(Snap(turned, kRotateStep)));
      }
      break;
    }
    case Gesture::Scale: {
      Vec2 centre, r, s;
      if (!Handles(centre, r, s)) break;
      // A press 2 m from the centre and a pointer now 3 m away give 1.5. The factor is applied to
      // the scale at the press, not the current one, so successive drag events do not multiply up.
      const float factor = std::hypot(world.x - centre.x, world.y - centre.y) / startDistance_;
      if (engine::GameObject* node = preview_->NodeAt(session_->Selection().Primary())) {
        const Vec3 was = node->GetTransform().LocalScale();
        node->GetTransform().SetLocalScale({startScale_.x * factor, startScale_.y * factor, was.z});
      }
      break;
    }
    default:
      break;
  }
}

void EditorScreen::PointerUp(Vec2 screen) {
  const Vec2 world = ScreenToWorld(screen);
  const Gesture gesture = gesture_;
  // Ended before the edits are made; the local copy decides what the release does.
  gesture_ = Gesture::None;
  switch (gesture) {
    case Gesture::Move: {
      const Vec2 by = world - pressWorld_;
      // Anything less counts as a click and leaves the document unchanged; the Rebuild below still
      // puts the preview back in line with it.
      if (std::abs(by.x) + std::abs(by.y) > 1e-4f) {
        // Moves of a node inside another selected node ride with it.
        const std::vector<std::string> all = session_->Selection().Pointers();
        LevelDocument& doc = session_->Document();
        // Passed as zero with the grid off. The preview followed the pointer freely, so with the
        // grid on an object may jump a little on release.
        const double grid = session_->View().snap ? session_->View().grid : 0.0;
        {
          const LevelDocument::Group group(doc);
          for (const std::string& p : all) {
            const bool insideAnother = std::any_of(all.begin(), all.end(), [&](const std::string& other) {
              return other != p && p.starts_with(other + "/");
            });
            if (!insideAnother) doc.Move(p, by.x, by.y, grid);
          }
          // Only a node dragged alone lands; a group keeps the heights its nodes have relative to
          // each other.
          if (all.size() == 1) Land(all[0]);
        }
      }
      Rebuild();
      break;
    }
    case Gesture::Rotate: {
      Vec2 centre, r, s;
      if (Handles(centre, r, s)) {
        const float angle = std::atan2(world.y - centre.y, world.x - centre.x);
        // RotateSelection adds to the rotation in the document, so that rotation is taken off the
        // target first. With a start of 30 and a sweep of 47 degrees the argument is 47, the sum
        // 77, and the grid makes it 75.
        RotateSelection((angle - startAngle_) * 180.0f / std::numbers::pi_v<float> + startRotation_ -
                        session_->Document().Level().at(Json::json_pointer(session_->Selection().Primary()))
                            .value("transform", Json::object())
                            .value("rotation", 0.0f));
      }
      break;
    }
    case Gesture::Scale: {
      Vec2 centre, r, s;
      if (Handles(centre, r, s)) {
        // The drag changed only the preview, so the document still holds the scale at the press
        // and the whole factor is applied once, here with snapping.
        ScaleSelection(std::hypot(world.x - centre.x, world.y - centre.y) / startDistance_);
      }
      break;
    }
    case Gesture::Box: {
      const std::vector<std::string> boxed = PickBox(pressWorld_, world);
      EditorSelection& selection = session_->Selection();
      if (additive_) {
        std::vector<std::string> next = selection.Pointers();
        next.insert(next.end(), boxed.begin(), boxed.end());
        selection.Set(next);
      } else {
        // A click on empty ground draws a box without size, which normally holds no object, so the
        // selection is cleared.
        selection.Set(boxed);
      }
      RefreshLabels();
      break;
    }
    case Gesture::None:
      break;
  }
}

void EditorScreen::HandleKeys() {
  EditorView& view = session_->View();
  const bool ctrl = Ctrl();
  if (ctrl && Input::GetKeyDown(Key::Z)) {
    // Ctrl+Shift+Z repeats a step, as Ctrl+Y does.
    if (Shift()) {
      RedoStep();
    } else {
      UndoStep();
    }
  }
  if (ctrl && Input::GetKeyDown(Key::Y)) RedoStep();
  if (ctrl && Input::GetKeyDown(Key::S)) SaveLevel();
  if (ctrl && Input::GetKeyDown(Key::D)) DuplicateSelection();
  if (Input::GetKeyDown(Key::Delete) || Input::GetKeyDown(Key::Backspace)) DeleteSelection();
  // The single-letter keys are ignored while Ctrl is held, so they stay apart from the Ctrl
  // shortcuts.
  if (!ctrl && Input::GetKeyDown(Key::G)) ToggleSnap();
  if (!ctrl && Input::GetKeyDown(Key::P)) TogglePhysicsView();
  if (!ctrl && Input::GetKeyDown(Key::Q)) RotateSelection(kRotateStep);
  if (!ctrl && Input::GetKeyDown(Key::E)) RotateSelection(-kRotateStep);
  if (Input::GetKeyDown(Key::Escape)) {
    // Escape works in two stages: the first press disarms the palette and leaves the selection,
    // the next one clears the selection.
    if (view.armed >= 0) {
      Arm(-1);
    } else {
      session_->Selection().Clear();
      RefreshLabels();
    }
  }
  Vec2 arrows{0, 0};
  if (Input::GetKeyDown(Key::Left)) arrows.x -= 1;
  if (Input::GetKeyDown(Key::Right)) arrows.x += 1;
  if (Input::GetKeyDown(Key::Up)) arrows.y += 1;
  if (Input::GetKeyDown(Key::Down)) arrows.y -= 1;
  if (arrows.x != 0 || arrows.y != 0) {
    if (!session_->Selection().Empty()) {
      // One grid cell for each key press, or 5 cm with the grid off.
      const float step = view.snap ? view.grid : 0.05f;
      MoveSelection({arrows.x * step, arrows.y * step});
    } else {
      // With nothing selected the arrows pan by a tenth of the visible height: at a camera size of
      // 6, that is 1.2 m of the 12 shown.
      view.cameraCentre = view.cameraCentre + Vec2{arrows.x, arrows.y} * (view.cameraSize * 0.2f);
      ApplyCamera();
    }
  }
  // Zooming in and out are inverse steps, 12 to 10 and back to 12, as long as the limits of 1 and
  // 60 are not met.
  if (Input::GetKeyDown(Key::PageUp)) view.cameraSize = std::max(1.0f, view.cameraSize / 1.2f);
  if (Input::GetKeyDown(Key::PageDown)) view.cameraSize = std::min(60.0f, view.cameraSize * 1.2f);
  if (Input::GetKeyDown(Key::PageUp) || Input::GetKeyDown(Key::PageDown)) ApplyCamera();
}

// Keys come first, so their edits are in the document before its revision is compared. No rebuild
// is started from here during a gesture, because it would make the preview anew from the document
// and drop the movement shown so far.
void EditorScreen::OnUpdate() {
  HandleKeys();
  // A panel changed the document: draw what it made.
  if (session_->Document().Revision() != builtRevision_ && gesture_ == Gesture::None) Rebuild();
  RefreshLabels();
}

void EditorScreen::Draw(engine::Renderer& renderer) {
  const Vec2 screen = engine::EventSystem::ScreenSize();
  const engine::Affine2D worldToScreen =
      camera_->WorldToScreenMatrix({static_cast<int>(screen.x), static_cast<int>(screen.y)});
  renderer.SetTransform(worldToScreen);
  if (session_->View().snap) DrawGrid(renderer, worldToScreen);
  if (preview_ != nullptr) preview_->Draw(renderer, worldToScreen);
  // Set again because drawing the preview may leave another transform behind, and the shapes and
  // selection below are given in world units.
  renderer.SetTransform(worldToScreen);
  if (session_->View().physics) DrawPhysics(renderer, worldToScreen);
  DrawSelection(renderer, worldToScreen);
}

void EditorScreen::DrawGrid(engine::Renderer& renderer, const engine::Affine2D& worldToScreen) {
  const Vec2 screen = engine::EventSystem::ScreenSize();
  const Vec2 lo = ScreenToWorld({0, 0}), hi = ScreenToWorld(screen);
  // The matrix's horizontal scale is the number of pixels in a metre.
  const float ppm = worldToScreen.a;
  // Coarsened by fours until the lines are at least 10 pixels apart: a grid of 0.25 at 12 pixels
  // per metre would be 3 pixels, so lines are drawn 1 m apart. Only the drawing changes; snapping
  // keeps the real grid.
  float step = session_->View().grid;
  while (step * ppm < 10) step *= 4;
  const float width = 1.0f / ppm;
  // Begins at the multiple of the step at or before the screen's left edge, so lines stay on world
  // coordinates while the camera pans.
  for (float x = std::floor(lo.x / step) * step; x <= hi.x; x += step) {
    // Whole metres are drawn brighter; the tolerance absorbs the rounding that repeated adding
    // builds up.
    const bool metre = std::abs(x - std::round(x)) < 1e-3f;
    const Vec2 line[] = {{x, lo.y}, {x, hi.y}};
    renderer.DrawPolyline(line, width, {1, 1, 1, metre ? 0.16f : 0.06f});
  }
  for (float y = std::floor(lo.y / step) * step; y <= hi.y; y += step) {
    const bool metre = std::abs(y - std::round(y)) < 1e-3f;
    const Vec2 line[] = {{lo.x, y}, {hi.x, y}};
    renderer.DrawPolyline(line, width, {1, 1, 1, metre ? 0.16f : 0.06f});
  }
}

void EditorScreen::DrawSelection(engine::Renderer& renderer, const engine::Affine2D& worldToScreen) {
  if (preview_ == nullptr) return;
  // Widths and radii are multiplied by this, which keeps them constant in pixels although drawing
  // is done in world units.
  const float px = 1.0f / std::max(1e-4f, worldToScreen.a);  // metres per pixel
  for (const std::string& p : session_->Selection().Pointers()) {
    const engine::Rect b = preview_->Bounds(p);
    const Vec2 corners[] = {{b.x, b.y}, {b.x + b.width, b.y}, {b.x + b.width, b.y + b.height}, {b.x, b.y + b.height}};
    renderer.DrawPolyline(corners, 2.5f * px, kSelectColour, true);
  }
  Vec2 centre, rotateHandle, scaleHandle;
  if (gesture_ != Gesture::Move && Handles(centre, rotateHandle, scaleHandle)) {
    const Vec2 stem[] = {centre, rotateHandle};
    renderer.DrawPolyline(stem, 1.5f * px, kSelectColour);
    renderer.FillCircle(rotateHandle, kHandlePixels * px, kSelectColour);
    // A dark disc of 3 pixels inside the one of 7 makes a ring, which tells the turning handle
    // from the square scaling handle.
    renderer.FillCircle(rotateHandle, (kHandlePixels - 4) * px, {0.15f, 0.15f, 0.2f, 1});
    const float h = kHandlePixels * px;
    const Vec2 square[] = {scaleHandle + Vec2{-h, -h}, scaleHandle + Vec2{h, -h}, scaleHandle + Vec2{h, h},
                           scaleHandle + Vec2{-h, h}};
    renderer.FillConvexPolygon(square, kSelectColour);
    renderer.FillCircle(centre, 4 * px, kSelectColour);
  }
  if (gesture_ == Gesture::Box) {
    // From the press to the latest drag point; the corners may run either way round, depending on
    // the direction of the drag.
    const Vec2 a = pressWorld_, b = dragWorld_;
    const Vec2 box[] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    renderer.FillConvexPolygon(box, {kBoxColour.r, kBoxColour.g, kBoxColour.b, 0.12f});
    renderer.DrawPolyline(box, 1.5f * px, kBoxColour, true);
  }
}

void EditorScreen::DrawPhysics(engine::Renderer& renderer, const engine::Affine2D& worldToScreen) {
  if (preview_ == nullptr || preview_->Root() == nullptr) return;
  const float px = 1.0f / std::max(1e-4f, worldToScreen.a);
  const engine::Color shape{0.3f, 1.0f, 0.5f, 0.95f};
  const engine::Color hinge{1.0f, 0.4f, 0.9f, 1};
  std::vector<engine::LocalShape2D> shapes;
  std::vector<engine::Collider2D*> colliders;
  // The level's shapes, and those of what the game spawns at its points.
  std::vector<std::pair<const engine::GameObject*, Vec2>> trees{{preview_->Root(), {0, 0}}};
  for (const std::string& p : SelectableNodes()) {
    const engine::GameObject* node = preview_->NodeAt(p);
    const std::string spawned = node != nullptr ? preview_->SpawnedTemplate(*node) : std::string();
    if (spawned.empty()) continue;
    // A template that cannot be loaded is left out and the rest is still drawn.
    try {
      const engine::GameObject& t = library_->Load(spawned);
      // The offset puts the template's root on the point: a point at (3, 1) and a root authored at
      // (1, 0) give (2, 1). The template itself is read where it stands and not moved.
      const Vec3 at = node->GetTransform().Position(), origin = t.GetTransform().Position();
      trees.push_back({&t, {at.x - origin.x, at.y - origin.y}});
    } catch (const engine::ContentError&) {
    }
  }
  for (const auto& [tree, offset] : trees) {
  colliders.clear();
  tree->GetComponentsInChildren(colliders, true);
  for (const engine::Collider2D* c : colliders) {
    if (!c->Enabled() || !LevelPreview::WouldBeActive(c->GetGameObject())) continue;  // a hidden monster, say
    shapes.clear();
    c->BuildShapes(shapes);
    // The offset is applied after the shape's own world matrix; for the level's tree it is zero
    // and changes nothing.
    const engine::Affine2D m = engine::Affine2D::FromTRS(offset, 0, {1, 1}) * c->GetTransform().WorldMatrix();
    for (const engine::LocalShape2D& s : shapes) {
      if (s.circle) {
        const Vec3 at = m.Apply({s.center.x, s.center.y, 0});
        // The same radius rule as in LandingHeight, so the ring shows the extent that landing
        // uses.
        const float r = s.radius * std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
        std::vector<Vec2> ring;
        for (int i = 0; i < 24; ++i) {
          const float t = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / 24;
          ring.push_back({at.x + r * std::cos(t), at.y + r * std::sin(t)});
        }
        renderer.DrawPolyline(ring, 1.5f * px, shape, true);
      } else {
        std::vector<Vec2> outline;
        for (const Vec2& p : s.points) {
          const Vec3 w = m.Apply({p.x, p.y, 0});
          outline.push_back({w.x, w.y});
        }
        renderer.DrawPolyline(outline, 1.5f * px, shape, true);
      }
    }
  }
  }
  // Hinges are marked for the level's own tree only, not for the spawned templates.
  std::vector<engine::HingeJoint2D*> hinges;
  preview_->Root()->GetComponentsInChildren(hinges, true);
  for (const engine::HingeJoint2D* h : hinges) {
    // The anchor is given in the joint's local space, so it follows the object's rotation and
    // scale.
    const Vec3 at = h->GetTransform().TransformPoint({h->Anchor().x, h->Anchor().y, 0});
    renderer.FillCircle({at.x, at.y}, 5 * px, hinge);
  }
  auto position = [](const engine::Component& c) {
    const Vec3 p = c.GetTransform().Position();
    return Vec2{p.x, p.y};
  };
  auto ring = [&](Vec2 centre, float radius, engine::Color colour, float width) {
    std::vector<Vec2> points;
    // More segments for a larger circle on screen: a radius of 200 pixels gives 50, and the limits
    // keep it between 24 and 160.
    const int n = std::clamp(static_cast<int>(radius / px / 4), 24, 160);
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / static_cast<float>(n);
      points.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
    renderer.DrawPolyline(points, width * px, colour, true);
  };
  // A charge's reach: what its blast strikes.
  std::vector<Tarvix::DynamiteInspector*> charges;
  preview_->Root()->GetComponentsInChildren(charges, true);
  for (const Tarvix::DynamiteInspector* charge : charges) {
    const Vec2 at = position(*charge);
    renderer.FillCircle(at, charge->Radius(), {1.0f, 0.35f, 0.1f, 0.08f});
    ring(at, charge->Radius(), {1.0f, 0.45f, 0.15f, 0.9f}, 1.5f);
  }
  // A platform's path through its points, in the order it visits them.
  std::vector<Tarvix::MovingPlatform*> platforms;
  preview_->Root()->GetComponentsInChildren(platforms, true);
  const engine::Color pathColour{0.3f, 0.85f, 1.0f, 0.95f};
  for (const Tarvix::MovingPlatform* platform : platforms) {
    std::vector<Tarvix::MovingPoint*> points;
    platform->GetGameObject().GetComponentsInChildren(points, true);
    std::vector<Vec2> path;
    for (const Tarvix::MovingPoint* point : points) path.push_back(position(*point));
    // The path is closed back to its first point only for the Cycle type; otherwise it stays an
    // open line.
    renderer.DrawPolyline(path, 2 * px, pathColour, platform->Type() == Tarvix::MovingType::Cycle);
    for (std::size_t i = 0; i < path.size(); ++i) {
      // The first point gets a larger dot, so the start of the path can be told from its end.
      renderer.FillCircle(path[i], (i == 0 ? 7 : 5) * px, pathColour);
    }
  }
  // A rope's links, from what it hangs from to what hangs on it.
  std::vector<Tarvix::Rope*> ropes;
  preview_->Root()->GetComponentsInChildren(ropes, true);
  const engine::Color ropeColour{1.0f, 0.9f, 0.4f, 0.95f};
  for (const Tarvix::Rope* rope : ropes) {
    std::vector<Vec2> links;
    // An attachment that is not set is left out, and the line then begins or ends at the rope's
    // own links.
    if (const engine::Rigidbody2D* start = rope->StartAttachment()) links.push_back(position(*start));
    for (const auto& child : rope->GetGameObject().Children()) {
      // Only children with a hinge count as links; they are joined in child order, so that order
      // has to follow the rope.
      if (child->GetComponent<engine::HingeJoint2D>() != nullptr) {
        const Vec3 p = child->GetTransform().Position();
        links.push_back({p.x, p.y});
      }
    }
    if (const engine::Rigidbody2D* end = rope->EndAttachment()) links.push_back(position(*end));
    renderer.DrawPolyline(links, 2 * px, ropeColour);
    for (const Vec2& link : links) renderer.FillCircle(link, 4 * px, ropeColour);
  }
}

}  // namespace editor
