/*
 * Three view components poll the document's revision on every update and rewrite their texts when
 * it moves. Each builds its widgets on its first update and then reuses them. Clicks go to the
 * models in SidePanels, which edit the document, and the new revision brings the result back to
 * the views on a later update. The verdict view also hands the written level to the verdict
 * service and drives that service frame by frame. The shared state is made once per install, the
 * views once per screen.
 */
#include "editor/side_panels.h"

#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "editor/inspector.h"
#include "editor/level_panel.h"
#include "editor/level_set.h"
#include "editor/level_verdict.h"
#include "editor/panel_ui.h"
#include "engine/core/loop.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace editor {

namespace {

using engine::Vec2;
using panel::AddButton;
using panel::AddText;

constexpr float kWidth = 444;  // a mount's width in canvas units
constexpr int kInspectorRows = 9;
constexpr float kRowHeight = 40;
constexpr float kRayMetres = 5;  // length of a drawn shot

// What the three panels share for as long as the session lives.
struct SidePanels {
  // Members are initialised in the order they are declared, not in the order written here. The
  // inspector must come before the level panel's model that takes it, and contentRoot last,
  // because it moves from the root that the other two still read.
  SidePanels(const engine::Registry& registry, std::filesystem::path root)
      : inspector(registry, root), levels(inspector, root), contentRoot(std::move(root)) {}
  Inspector inspector;
  LevelPanel levels;
  std::filesystem::path contentRoot;
  // Set by InstallSidePanels before the builder is registered; the verdict view uses it without a
  // null check.
  std::unique_ptr<LevelVerdictService> verdict;
  // Kept here rather than in the view, so the choice carries over when the screen is built again.
  bool showShot = false;
};

// An empty refusal means success: it clears the line and shows no message. A null line is for
// panels that have no message text of their own.
void Report(EditorScreen& screen, engine::Text* line, const std::string& refusal) {
  if (line != nullptr) line->text = refusal;
  if (!refusal.empty()) screen.ShowMessage(refusal, true);
}

// --- inspector --------------------------------------------------------------

class InspectorView final : public engine::Component {
 public:
  InspectorView(EditorScreen& screen, SidePanels& panels) : screen_(&screen), panels_(&panels) {}

 protected:
  void OnUpdate() override {
    // The row list doubles as the built flag, since Build leaves nine rows in it.
    if (rows_.empty()) Build();
    EditorSession& session = screen_->Session();
    const std::string node = session.Selection().Primary();
    if (node != node_ || session.Document().Revision() != revision_) {
      // A new selection starts at the first page without the old refusal. An edit of the same node
      // keeps both, so stepping a value does not throw the designer back to the top.
      if (node != node_) {
        offset_ = 0;
        message_->text.clear();
      }
      // Must be set before Collect, which reads node_ to know what to inspect.
      node_ = node;
      revision_ = session.Document().Revision();
      Collect();
      Show();
    }
  }

 private:
  // One line of the flattened list, either a heading or a field. A component with a Vec2 and a
  // float makes four entries: the heading, x, y and the float.
  struct Entry {
    std::string heading;  // a component's name row when not empty
    InspectorField field;
    int axis = -1;  // a vector's row per axis: 0 x, 1 y, 2 z
  };
  // A fixed slot on screen that owns nothing. Row i shows entry offset_ + i, so paging changes
  // texts and not widgets.
  struct Row {
    engine::GameObject* object;
    engine::Text* name;
    engine::Text* range;
    engine::Text* value;
    engine::GameObject* minus;
    engine::GameObject* plus;
  };

  void Build() {
    engine::GameObject& self = GetGameObject();
    title_ = &panel::AddHeading(self, "Inspector", kWidth);
    // AddHeading returns the title text, not its band, so the band is looked up by the name
    // AddHeading gives it. The two names must stay the same.
    engine::GameObject& heading = *self.FindChild("Heading");
    AddButton(heading, "InspectorUp", "Prev", {kWidth - 150, 2}, {70, 30}, 17).onClick.Add([this] { Page(-1); });
    AddButton(heading, "InspectorDown", "Next", {kWidth - 76, 2}, {70, 30}, 17).onClick.Add([this] { Page(1); });
    for (int i = 0; i < kInspectorRows; ++i) {
      const float y = 40 + kRowHeight * static_cast<float>(i);
      engine::GameObject& row = self.CreateChild("InspectorRow" + std::to_string(i));
      panel::Place(row, {0, y}, {kWidth, kRowHeight});
      Row r{};
      r.object = &row;
      r.name = &AddText(row, "Name", {8, 0}, {210, 23}, 18);
      r.name->bestFit = true;
      r.range = &AddText(row, "Range", {8, 22}, {210, 17}, 13, engine::TextAlignment::MiddleLeft, panel::kDim);
      r.value = &AddText(row, "Value", {220, 0}, {112, kRowHeight}, 18, engine::TextAlignment::MiddleCenter);
      r.value->bestFit = true;
      engine::Button& minus = AddButton(row, "InspectorMinus" + std::to_string(i), "-", {336, 3}, {50, 34}, 24);
      engine::Button& plus = AddButton(row, "InspectorPlus" + std::to_string(i), "+", {390, 3}, {50, 34}, 24);
      // The handlers capture the row number, not an entry, so they act on whatever the current
      // page shows in that row.
      minus.onClick.Add([this, i] { Step(i, -1); });
      plus.onClick.Add([this, i] { Step(i, 1); });
      r.minus = &minus.GetGameObject();
      r.plus = &plus.GetGameObject();
      rows_.push_back(r);
    }
    // Nine rows of 40 below the heading end at 400, which puts the message at 402.
    message_ = &AddText(self, "InspectorMessage", {8, 40 + kRowHeight * kInspectorRows + 2}, {kWidth - 16, 60}, 15,
                        engine::TextAlignment::UpperLeft, panel::kError);
  }

  void Collect() {
    entries_.clear();
    const Json& level = screen_->Session().Document().Level();
    for (InspectorComponent& c : panels_->inspector.Inspect(level, node_)) {
      // A component without fields gets no heading either.
      if (c.fields.empty()) continue;
      entries_.push_back({c.fromTemplate ? c.type + "  (template)" : c.type, {}});
      for (InspectorField& f : c.fields) {
        // Only a value with a vector kind and at most three elements is split, which keeps the
        // axis within the three names in Show. Any other shape becomes a single row, and an empty
        // array gives no row at all.
        const bool vector = f.value.is_array() && f.value.size() <= 3 &&
                            (f.kind == engine::ValueKind::Vec2 || f.kind == engine::ValueKind::Vec3 ||
                             f.kind == engine::ValueKind::Vec2i || f.kind == engine::ValueKind::Vec3i);
        if (!vector) {
          entries_.push_back({{}, std::move(f), -1});
          continue;
        }
        // Each axis entry copies the whole field, because Step needs the full vector to write one
        // element back. That is why the field is not moved here as it is above.
        for (int axis = 0; axis < static_cast<int>(f.value.size()); ++axis) entries_.push_back({{}, f, axis});
      }
    }
    // The title prefers the node's name, then its template. A path that does not resolve throws,
    // and the empty catch then leaves this default in place.
    std::string name = "Level";
    try {
      const Json& n = level.at(Json::json_pointer(node_));
      if (n.contains("name") && n["name"].is_string()) name = n["name"].get<std::string>();
      else if (n.contains("template") && n["template"].is_string()) name = n["template"].get<std::string>();
    } catch (const Json::exception&) {
    }
    title_->text = "Inspector: " + name;
  }

  void Show() {
    // The list may have become shorter since the last page turn; an offset past its end goes back
    // to the first page.
    if (offset_ >= static_cast<int>(entries_.size())) offset_ = 0;
    for (int i = 0; i < kInspectorRows; ++i) {
      Row& r = rows_[static_cast<std::size_t>(i)];
      const std::size_t at = static_cast<std::size_t>(offset_ + i);
      // With 12 entries and an offset of 8, rows 0 to 3 are filled and rows 4 to 8 are hidden.
      if (at >= entries_.size()) {
        r.object->SetActive(false);
        continue;
      }
      r.object->SetActive(true);
      const Entry& e = entries_[at];
      const bool heading = !e.heading.empty();
      static constexpr const char* kAxes[] = {" x", " y", " z"};
      r.name->text = heading ? e.heading : e.axis >= 0 ? e.field.name + kAxes[e.axis] : e.field.name;
      r.name->color = heading ? panel::kGood : panel::kText;
      r.range->text = heading ? std::string() : e.field.RangeText();
      r.value->text = heading ? std::string() : Inspector::Show(e.axis >= 0 ? Axis(e) : e.field);
      r.value->color = e.field.own ? panel::kText : panel::kDim;
      // Strings and colours show their value but get no step buttons, and neither do headings.
      const bool steps = !heading && e.field.editable && e.field.kind != engine::ValueKind::String &&
                         e.field.kind != engine::ValueKind::Color;
      r.minus->SetActive(steps);
      r.plus->SetActive(steps);
    }
  }

  // One axis of a vector field, as a number field of its own.
  static InspectorField Axis(const Entry& e) {
    // The copy keeps the rest of the field and replaces kind and value: axis 1 of a Vec2 [3, 7]
    // becomes a Float holding 7.
    InspectorField axis = e.field;
    const bool whole = e.field.kind == engine::ValueKind::Vec2i || e.field.kind == engine::ValueKind::Vec3i;
    axis.kind = whole ? engine::ValueKind::Int32 : engine::ValueKind::Float;
    axis.value = e.field.value[static_cast<std::size_t>(e.axis)];
    return axis;
  }

  // A page moves by eight of the nine rows, so one row stays in view. With 20 entries, Next goes
  // 0, 8, 16 and then wraps to 0, while Prev from 0 lands on 11, the last full page.
  void Page(int direction) {
    const int count = static_cast<int>(entries_.size());
    offset_ += direction * (kInspectorRows - 1);
    if (offset_ >= count) offset_ = 0;
    if (offset_ < 0) offset_ = std::max(0, count - kInspectorRows);
    Show();
  }

  void Step(int row, int direction) {
    const std::size_t at = static_cast<std::size_t>(offset_ + row);
    // Show hides the buttons on these rows, but the index must be valid before the entry is read.
    if (at >= entries_.size() || !entries_[at].heading.empty()) return;
    const Entry& e = entries_[at];
    Json value = Inspector::Stepped(e.field, direction);
    if (e.axis >= 0) {
      // Apply takes the value of the whole field, so an axis step starts from the full vector: for
      // y of [3, 7] the 3 stays and the 7 is replaced by its stepped value.
      value = e.field.value;
      value[static_cast<std::size_t>(e.axis)] = Inspector::Stepped(Axis(e), direction);
    }
    EditorSession& session = screen_->Session();
    // The entries are not touched here. If the document's revision changes, the next update
    // collects and shows them again.
    Report(*screen_, message_, panels_->inspector.Apply(session.Document(), session.LevelFile(), e.field, value));
  }

  EditorScreen* screen_;
  SidePanels* panels_;
  std::vector<Row> rows_;
  std::vector<Entry> entries_;
  engine::Text* title_ = nullptr;
  engine::Text* message_ = nullptr;
  std::string node_ = "\x01";  // nothing shown yet
  // Differs from any revision the document can be expected to have, so the first update fills the
  // rows.
  std::uint64_t revision_ = ~0ull;
  int offset_ = 0;
};

// --- level panel ------------------------------------------------------------

class LevelPanelView final : public engine::Component {
 public:
  LevelPanelView(EditorScreen& screen, SidePanels& panels) : screen_(&screen), panels_(&panels) {}

 protected:
  void OnUpdate() override {
    if (values_[0] == nullptr) Build();
    const std::uint64_t revision = screen_->Session().Document().Revision();
    // Only the three settings follow the revision. Which list holds the level is looked up by its
    // file, so ShowList is called separately.
    if (revision != revision_) {
      revision_ = revision;
      Show();
    }
  }

 private:
  // The order is shared with the labels and names in Build, and with the index tests there and in
  // Show: 1 is the grace time, 2 the backdrop.
  static constexpr LevelPanel::Setting kSettings[] = {LevelPanel::Setting::Budget, LevelPanel::Setting::Grace,
                                                     LevelPanel::Setting::Backdrop};

  void Build() {
    engine::GameObject& self = GetGameObject();
    panel::AddHeading(self, "Level", kWidth);
    const char* labels[] = {"Bullets", "Grace time", "Backdrop"};
    const char* names[] = {"Budget", "Grace", "Backdrop"};
    for (int i = 0; i < 3; ++i) {
      // The rows start at 40, 78 and 116; the last ends at 150, just above the list status at 158.
      const float y = 40 + 38 * static_cast<float>(i);
      AddText(self, std::string(names[i]) + "Label", {8, y}, {150, 34}, 19).text = labels[i];
      values_[i] = &AddText(self, std::string(names[i]) + "Value", {160, y}, {126, 34}, 19,
                            engine::TextAlignment::MiddleCenter);
      const bool backdrop = i == 2;
      // A copy for the handlers to capture by value, since they run long after the loop variable
      // is gone.
      const LevelPanel::Setting setting = kSettings[i];
      AddButton(self, std::string(names[i]) + (backdrop ? "Previous" : "Minus"), backdrop ? "<" : "-", {292, y + 1},
                {70, 32}, 22)
          .onClick.Add([this, setting] { Step(setting, -1); });
      AddButton(self, std::string(names[i]) + (backdrop ? "Next" : "Plus"), backdrop ? ">" : "+", {368, y + 1},
                {70, 32}, 22)
          .onClick.Add([this, setting] { Step(setting, 1); });
    }
    list_ = &AddText(self, "ListStatus", {8, 158}, {200, 48}, 15, engine::TextAlignment::MiddleLeft, panel::kDim);
    engine::Button& first = AddButton(self, "AddToFirstButton", "Add to first", {212, 160}, {112, 44}, 16);
    engine::Button& looping = AddButton(self, "AddToLoopingButton", "Add to looping", {328, 160}, {112, 44}, 16);
    first.onClick.Add([this] { Add(LevelPanel::List::First); });
    looping.onClick.Add([this] { Add(LevelPanel::List::Looping); });
    addFirst_ = &first.GetGameObject();
    addLooping_ = &looping.GetGameObject();
    ShowList();
  }

  void Show() {
    const Json& level = screen_->Session().Document().Level();
    for (int i = 0; i < 3; ++i) {
      const std::optional<InspectorField> field = panels_->levels.Get(level, kSettings[i]);
      std::string text = field ? Inspector::Show(*field) : "-";
      // The unit goes on a real grace time only, not on the dash that stands for a missing
      // setting.
      if (field && i == 1) text += " s";
      values_[i]->text = text;
    }
  }

  // Runs at the end of Build and after a successful Add. Once a list holds the level, both add
  // buttons disappear.
  void ShowList() {
    const std::string& file = screen_->Session().LevelFile();
    const std::optional<LevelPanel::List> list = panels_->levels.ListOf(file);
    list_->text = !list ? "In no list of the game"
                  : *list == LevelPanel::List::First ? "In the game's first levels"
                                                     : "In the game's looping levels";
    addFirst_->SetActive(!list);
    addLooping_->SetActive(!list);
  }

  void Step(LevelPanel::Setting setting, int direction) {
    EditorSession& session = screen_->Session();
    Report(*screen_, nullptr, panels_->levels.Step(session.Document(), session.LevelFile(), setting, direction));
  }

  void Add(LevelPanel::List list) {
    EditorSession& session = screen_->Session();
    std::string error;
    if (!panels_->levels.AddToList(session.LevelFile(), list, error)) {
      Report(*screen_, nullptr, error);
      return;
    }
    LevelSet set;
    // Reads the lists again so that the session learns the level's new place. If the read fails,
    // the place stays as it was and the add is still announced.
    if (ReadLevelSet(panels_->contentRoot, set, error)) session.SetPlace(set.PlaceOf(session.LevelFile()));
    screen_->ShowMessage(session.LevelFile() + " joins the game's " +
                         (list == LevelPanel::List::First ? "first" : "looping") + " levels");
    ShowList();
  }

  EditorScreen* screen_;
  SidePanels* panels_;
  engine::Text* values_[3] = {};
  engine::Text* list_ = nullptr;
  engine::GameObject* addFirst_ = nullptr;
  engine::GameObject* addLooping_ = nullptr;
  std::uint64_t revision_ = ~0ull;
};

// --- verdict ----------------------------------------------------------------

class VerdictView final : public engine::Component {
 public:
  VerdictView(EditorScreen& screen, SidePanels& panels) : screen_(&screen), panels_(&panels) {}

 protected:
  void OnUpdate() override {
    if (status_ == nullptr) Build();
    EditorSession& session = screen_->Session();
    LevelVerdictService& verdict = *panels_->verdict;
    const std::uint64_t revision = session.Document().Revision();
    // Writing out the whole level is done once per revision, not once per frame.
    if (revision != fed_) {
      fed_ = revision;
      verdict.Edited(session.LevelFile(), session.Document().Write(), revision);
    }
    // Runs every frame, edited or not, and before the status is read, so the comparison below uses
    // this frame's state.
    verdict.Update(engine::Time::DeltaTime());
    const LevelVerdictService::Status status = verdict.GetStatus();
    // Zero stands for no verdict yet. As revisionShown_ starts at the largest value, the first
    // update still counts as a change.
    const std::uint64_t shown = verdict.Latest() ? verdict.Latest()->revision : 0;
    if (status != status_shown_ || shown != revisionShown_) {
      status_shown_ = status;
      revisionShown_ = shown;
      Show();
    }
  }

  // The overlay's callback holds this component, so it must be removed before the component goes.
  // An id of 0 means none was added.
  void OnDestroy() override {
    if (overlay_ != 0) {
      if (auto* render = GetLoop().FindSystem<engine::RenderSystem>()) render->RemoveOverlay(overlay_);
      overlay_ = 0;
    }
  }

 private:
  void Build() {
    engine::GameObject& self = GetGameObject();
    panel::AddHeading(self, "Verdict", kWidth);
    status_ = &AddText(self, "VerdictStatus", {8, 38}, {kWidth - 16, 30}, 21);
    figures_ = &AddText(self, "VerdictFigures", {8, 68}, {kWidth - 16, 26}, 18);
    detail_ = &AddText(self, "VerdictDetail", {8, 96}, {kWidth - 16, 108}, 15, engine::TextAlignment::UpperLeft);
    engine::Button& show = AddButton(self, "ShowShotButton", "Show shot", {8, 208}, {150, 38}, 18);
    showLabel_ = show.GetGameObject().GetComponentInChildren<engine::Text>();
    // The click changes neither status nor verdict revision, so OnUpdate would not notice it; Show
    // is called directly.
    show.onClick.Add([this] {
      panels_->showShot = !panels_->showShot;
      Show();
    });
    age_ = &AddText(self, "VerdictAge", {166, 208}, {kWidth - 174, 38}, 14, engine::TextAlignment::MiddleLeft,
                    panel::kDim);
    // Without a render system overlay_ stays 0, and the panel works with its texts alone.
    if (auto* render = GetLoop().FindSystem<engine::RenderSystem>()) {
      overlay_ = render->AddOverlay(-40, [this](engine::Renderer& r) { DrawShot(r); });
    }
    Show();
  }

  void Show() {
    const LevelVerdictService& verdict = *panels_->verdict;
    const LevelVerdictService::Status status = verdict.GetStatus();
    showLabel_->text = panels_->showShot ? "Hide shot" : "Show shot";
    const std::optional<LevelVerdict>& v = verdict.Latest();
    // The latest verdict is shown even while a newer check is pending, so its figures may belong
    // to an earlier state. The age line calls it current only when the service is idle.
    const bool current = v && status == LevelVerdictService::Status::Idle;
    age_->text = status == LevelVerdictService::Status::Settling   ? "waiting for the level to stand still"
                 : status == LevelVerdictService::Status::Checking ? "checking the level as it stands..."
                 : current                                         ? "the level as it stands"
                                                                   : "";
    // Each of the outcomes below sets or clears all three texts, so nothing of an earlier verdict
    // stays behind.
    if (!v) {
      status_->text = "Not checked yet";
      status_->color = panel::kDim;
      figures_->text.clear();
      detail_->text.clear();
      return;
    }
    if (!v->Clean()) {
      status_->text = v->errors.size() == 1 ? "1 content error" : fmt::format("{} content errors", v->errors.size());
      status_->color = panel::kError;
      figures_->text = "the level is not played until it loads";
      std::string text;
      // Lists the first four errors, one per line; with seven, the status still says "7 content
      // errors".
      for (std::size_t i = 0; i < v->errors.size() && i < 4; ++i) text += (i ? "\n" : "") + v->errors[i];
      detail_->text = text;
      detail_->color = panel::kError;
      return;
    }
    status_->text = v->winnable ? "Winnable" : "Not winnable";
    status_->color = v->winnable ? panel::kGood : panel::kError;
    // Ease is held as a fraction, so 0.125 reads as 12.5%.
    figures_->text = v->winnable ? fmt::format("fewest shots {} of {}   ease {:.1f}%   par {}", v->fewestShots,
                                               v->budget, v->ease * 100.0, v->Par())
                                 : fmt::format("budget {}   ease {:.1f}%", v->budget, v->ease * 100.0);
    detail_->text = v->winnable ? (panels_->showShot ? "the best win found is drawn over the level" : "")
                                : v->note;
    detail_->color = panel::kText;
  }

  void DrawShot(engine::Renderer& renderer) {
    const std::optional<LevelVerdict>& v = panels_->verdict->Latest();
    // Tested on each draw, so the button only flips a flag and the overlay stays registered.
    if (!panels_->showShot || !v || !v->winnable) return;
    const Vec2 screen = engine::EventSystem::ScreenSize();
    const engine::Affine2D toScreen =
        screen_->GetCamera().WorldToScreenMatrix({static_cast<int>(screen.x), static_cast<int>(screen.y)});
    // From here on coordinates are world metres. The matrix is made anew for each draw, so the
    // shot follows the camera.
    renderer.SetTransform(toScreen);
    // At 50 pixels per metre px is 0.02, and a line of 3 * px is 0.06 metres wide, which stays 3
    // pixels at any zoom. The lower bound avoids a division by zero.
    const float px = 1.0f / std::max(1e-4f, std::abs(toScreen.a));  // metres per pixel
    const engine::Color colours[] = {{0.3f, 1, 0.45f, 0.95f}, {1, 0.7f, 0.2f, 0.95f}, {0.35f, 0.8f, 1, 0.95f}};
    const Vec2 pivot{v->pivotX, v->pivotY};
    // Where the bullets flew when the check saw them; the aim alone when it could not.
    for (std::size_t i = 0; i < v->flights.size(); ++i) {
      const std::vector<Vec2>& flight = v->flights[i];
      // A line needs two points. A flight of one point gets just its end dot, and the colours
      // repeat from the fourth flight on.
      if (flight.size() >= 2) renderer.DrawPolyline(flight, 3 * px, colours[i % 3]);
      if (!flight.empty()) renderer.FillCircle(flight.back(), 7 * px, colours[i % 3]);
    }
    // The condition on flights makes this loop a fallback: rays are drawn only when there is no
    // flight at all.
    for (std::size_t i = 0; i < v->shots.size() && v->flights.empty(); ++i) {
      // The angle is in degrees from the x axis: 90 gives the direction (0, 1) and a tip 5 metres
      // from the pivot along y.
      const float a = v->shots[i].angle * std::numbers::pi_v<float> / 180.0f;
      const Vec2 dir{std::cos(a), std::sin(a)};
      const Vec2 tip{pivot.x + dir.x * kRayMetres, pivot.y + dir.y * kRayMetres};
      const engine::Color c = colours[i % 3];
      const Vec2 ray[] = {pivot, tip};
      renderer.DrawPolyline(ray, 3 * px, c);
      // The direction turned by a quarter. For direction (1, 0), a tip at (5, 0) and px 0.02, head
      // is 0.32 and the arrow runs from (4.68, 0.16) through the tip to (4.68, -0.16).
      const Vec2 side{-dir.y, dir.x};
      const float head = 16 * px;
      const Vec2 arrow[] = {{tip.x - dir.x * head + side.x * head * 0.5f, tip.y - dir.y * head + side.y * head * 0.5f},
                            tip,
                            {tip.x - dir.x * head - side.x * head * 0.5f, tip.y - dir.y * head - side.y * head * 0.5f}};
      renderer.DrawPolyline(arrow, 3 * px, c);
    }
    // Drawn last, so the dot covers the starts of the rays.
    renderer.FillCircle(pivot, 6 * px, colours[0]);
  }

  EditorScreen* screen_;
  SidePanels* panels_;
  engine::Text* status_ = nullptr;
  engine::Text* figures_ = nullptr;
  engine::Text* detail_ = nullptr;
  engine::Text* age_ = nullptr;
  engine::Text* showLabel_ = nullptr;
  engine::RenderSystem::OverlayId overlay_ = 0;
  // Makes the first update hand the level to the service even before any edit.
  std::uint64_t fed_ = ~0ull;
  LevelVerdictService::Status status_shown_ = LevelVerdictService::Status::Idle;
  std::uint64_t revisionShown_ = ~0ull;
};

}  // namespace

LevelVerdictService& InstallSidePanels(EditorSession& session, const engine::Registry& registry,
                                       std::filesystem::path contentRoot) {
  // The builder's copy of this pointer keeps the state alive after the function returns. The views
  // hold plain pointers into it, so the builder must outlast them.
  auto panels = std::make_shared<SidePanels>(registry, std::move(contentRoot));
  panels->verdict = std::make_unique<LevelVerdictService>();
  // Refers to the service itself, which the shared state owns, so the returned reference is valid
  // for as long as the builder is kept.
  LevelVerdictService& verdict = *panels->verdict;
  session.AddPanel([panels](EditorScreen& screen) {
    // Each view sits on a child that fills its mount, not on the mount itself, and its Build adds
    // the widgets under that child.
    panel::Fill(screen.MountPoint(EditorScreen::Mount::Inspector), "Inspector")
        .AddComponent<InspectorView>(screen, *panels);
    panel::Fill(screen.MountPoint(EditorScreen::Mount::LevelPanel), "LevelPanel")
        .AddComponent<LevelPanelView>(screen, *panels);
    panel::Fill(screen.MountPoint(EditorScreen::Mount::Verdict), "Verdict").AddComponent<VerdictView>(screen, *panels);
  });
  return verdict;
}

}  // namespace editor
