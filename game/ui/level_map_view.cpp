/*
 * Fills a row of nodes with the levels around the one played next and moves a marker to the middle
 * node. Each enabling uses up the pending arrival flag, has Refresh rebuild shown_, and reads
 * shown_ to decide whether the marker has a level to walk from. On an arrival the Walk routine
 * then moves the marker frame by frame and asks the screen to close.
 */
#include "game/ui/level_map_view.h"

#include "core/ui/level_map.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/level/level_container.h"
#include "game/level/level_switcher.h"

#include <algorithm>
#include <string>

namespace Tarvix {

void LevelMapView::Describe(engine::TypeBuilder<LevelMapView>& t) {
  t.Field("_nodes", &LevelMapView::_nodes)
      .Field("_marker", &LevelMapView::_marker)
      .Field("_skipButton", &LevelMapView::_skipButton)
      .Field("_closeButton", &LevelMapView::_closeButton)
      .Field("_briefSeconds", &LevelMapView::_briefSeconds)
      .Range(0.1, 30)
      .Field("_walkSeconds", &LevelMapView::_walkSeconds)
      .Range(0, 30);
}

void LevelMapView::OnCreate() {
  engine::Scene& scene = GetGameObject().GetScene();
  _levelSwitcher = scene.FindObjectOfType<LevelSwitcher>(true);
  _screen = scene.FindObjectOfType<Core::UI::LevelMapScreen>(true);
  if (engine::Button* b = _skipButton.Get()) skipListener_ = b->onClick.Add([this] { Close(); });
  if (engine::Button* b = _closeButton.Get()) closeListener_ = b->onClick.Add([this] { Close(); });
}

void LevelMapView::OnDestroy() {
  // The listeners capture this component, so they come off before it goes; an id of 0 means none
  // was added.
  if (engine::Button* b = _skipButton.Get(); b != nullptr && skipListener_ != 0) b->onClick.Remove(skipListener_);
  if (engine::Button* b = _closeButton.Get(); b != nullptr && closeListener_ != 0) b->onClick.Remove(closeListener_);
  skipListener_ = closeListener_ = 0;
}

void LevelMapView::OnEnable() {
  // Arrive has to be called before the view is enabled, and it counts for one showing only.
  brief_ = arriving_;
  arriving_ = false;
  Refresh();
  const std::size_t middle = _nodes.size() / 2;
  // The marker walks in from the level just won when there is one to walk from.
  const bool walk = brief_ && middle > 0 && shown_.size() > middle && shown_[middle - 1] >= 0;
  PlaceMarker(middle, walk ? middle - 1 : middle, walk ? 0.0f : 1.0f);
  // Walk runs even when the marker has nowhere to come from (both ends are then the middle node),
  // because it also times the closing.
  if (brief_) StartRoutine(Walk(walk ? middle - 1 : middle, middle));
}

void LevelMapView::OnDisable() { brief_ = false; }

void LevelMapView::Close() {
  Core::UI::LevelMapScreen* screen = _screen.Get();
  if (screen != nullptr && screen->IsShown()) screen->Deactivate();
}

void LevelMapView::Refresh() {
  shown_.assign(_nodes.size(), -1);
  LevelSwitcher* switcher = _levelSwitcher.Get();
  LevelContainer* container = switcher != nullptr ? switcher->GetLevelContainer() : nullptr;
  if (container == nullptr || container->PlaceCount() == 0) return;
  // The level played next, as a counter value (a replayed place stands for itself).
  const std::int32_t current = container->IsReplaying() ? container->CurrentPlace() - 1 : container->GetLevelsCompleted();
  const auto middle = static_cast<std::int32_t>(_nodes.size() / 2);
  for (std::size_t k = 0; k < _nodes.size(); ++k) {
    engine::GameObject* node = _nodes[k].Get();
    if (node == nullptr) continue;
    // With three nodes the middle is 1, so a current level of 11 gives 10, 11 and 12, while 0
    // gives -1 for the left node, which is hidden. The sum is 64-bit, so it cannot overflow near
    // the top of the counter.
    const std::int64_t index = static_cast<std::int64_t>(current) + static_cast<std::int32_t>(k) - middle;
    node->SetActive(index >= 0 && index < INT32_MAX);
    if (!node->ActiveSelf()) continue;
    const auto level = static_cast<std::int32_t>(index);
    shown_[k] = level;
    const std::int32_t place = container->PlaceOf(level);
    const std::int32_t stars = switcher->Best().Get(place);
    auto setText = [node](const char* child, const std::string& text) {
      if (engine::GameObject* o = node->FindChild(child)) {
        if (auto* t = o->GetComponent<engine::Text>()) t->text = text;
      }
    };
    setText("Title", container->PlaceTitle(place));
    std::string starText;
    for (std::int32_t i = 0; i < 3 && stars > 0; ++i) starText += i < stars ? "\u2605" : "\u2606";
    setText("Stars", starText);
    if (engine::GameObject* lock = node->FindChild("Lock")) lock->SetActive(level > current);
  }
}

// Moves the marker along x only and keeps its y. The smoothstep curve starts and ends slowly: a t
// of 0.25 covers about 0.16 of the way. With no nodes the index check returns before _nodes is
// read.
void LevelMapView::PlaceMarker(std::size_t node, std::size_t from, float t) {
  auto* marker = _marker.Get() != nullptr ? _marker->GetComponent<engine::RectTransform>() : nullptr;
  if (marker == nullptr || node >= _nodes.size() || from >= _nodes.size()) return;
  auto position = [this](std::size_t k) {
    engine::GameObject* o = _nodes[k].Get();
    auto* rect = o != nullptr ? o->GetComponent<engine::RectTransform>() : nullptr;
    return rect != nullptr ? rect->AnchoredPosition() : engine::Vec2{0, 0};
  };
  const engine::Vec2 a = position(from), b = position(node);
  const float eased = t * t * (3.0f - 2.0f * t);
  marker->SetAnchoredPosition({a.x + (b.x - a.x) * eased, marker->AnchoredPosition().y});
}

// With the default times the marker arrives after 0.6 seconds and stands still until the map
// closes at 1.6. If _walkSeconds is the longer of the two, the map closes before the marker gets
// there.
engine::Routine LevelMapView::Walk(std::size_t from, std::size_t to) {
  float elapsed = 0.0f;
  while (elapsed < _briefSeconds) {
    co_await engine::NextFrame();
    elapsed += engine::Time::UnscaledDeltaTime();
    PlaceMarker(to, from, _walkSeconds > 0.0f ? std::min(1.0f, elapsed / _walkSeconds) : 1.0f);
  }
  Close();
}

}  // namespace Tarvix
