/*
 * Turns the level counts of the game scene and the saved progress into pages of buttons, and
 * starts the place that is tapped. Activate reads the counts first, because Groups and the place
 * rules depend on them; Refresh then has LayOutLevelSelect turn the groups into slots, fills them
 * with template copies and records these in _built. ShowPage switches the recorded copies on and
 * off, and ClearPages unhooks and destroys them before the next build. Play leaves a replay
 * request where one is needed and loads the game scene.
 */
#include "game/ui/level_select.h"

#include "core/persistence/records.h"
#include "core/persistence/session_progress_service.h"
#include "core/runtime/game_factory.h"
#include "core/scenes/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/level/level_container.h"
#include "game/level/level_stars.h"
#include "game/level/level_switcher.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace Tarvix {

// Moves y down the page and breaks it when the next line would pass the bottom. With the default
// metrics a heading takes y to 70 and three rows take it to 505; a fourth would need 650 of 560,
// so a group of 35 places has 30 on the first page and 5 on the second, under a repeated heading.
std::vector<LevelSelectSlot> LayOutLevelSelect(const std::vector<std::int32_t>& groupSizes,
                                               const LevelSelectMetrics& metrics, std::int32_t& pages) {
  // At least one column, as the row loop below would never end with 0.
  const std::int32_t columns = std::max<std::int32_t>(1, metrics.columns);
  std::vector<LevelSelectSlot> slots;
  std::int32_t page = 0;
  float y = 0.0f;  // from the top of the page to the next free line
  bool pageUsed = false;
  auto newPage = [&] {
    if (pageUsed) ++page;
    y = 0.0f;
    pageUsed = false;
  };
  auto heading = [&](std::int32_t group) {
    slots.push_back({page, group, -1, {0.0f, y + metrics.headingHeight * 0.5f}});
    y += metrics.headingHeight;
    pageUsed = true;
  };
  for (std::size_t g = 0; g < groupSizes.size(); ++g) {
    const auto group = static_cast<std::int32_t>(g);
    const std::int32_t size = std::max<std::int32_t>(0, groupSizes[g]);
    if (size == 0) continue;
    // A heading never stands alone at the foot of a page.
    if (pageUsed && y + metrics.headingHeight + metrics.spacing > metrics.height) newPage();
    heading(group);
    for (std::int32_t row = 0; row * columns < size; ++row) {
      // The first row needs no check: its heading stands on a fresh page or on one already found
      // to have room for both. A page therefore takes at least one row even when the height is too
      // small for it, and the layout still ends.
      if (row > 0 && y + metrics.spacing > metrics.height) {
        newPage();
        heading(group);
      }
      for (std::int32_t column = 0; column < columns && row * columns + column < size; ++column) {
        // Centred on a full row: ten columns at 145 run from -652.5 to 652.5. A short last row
        // keeps these columns and so starts at the left.
        const float x = (static_cast<float>(column) - static_cast<float>(columns - 1) * 0.5f) * metrics.spacing;
        slots.push_back({page, group, row * columns + column, {x, y + metrics.spacing * 0.5f}});
      }
      y += metrics.spacing;
    }
  }
  pages = page + 1;
  return slots;
}

void LevelSelectScreen::Describe(engine::TypeBuilder<LevelSelectScreen>& t) {
  t.Inherit<Core::UI::Screen>()
      .Field("_grid", &LevelSelectScreen::_grid)
      .Field("_buttonTemplate", &LevelSelectScreen::_buttonTemplate)
      .Field("_headingTemplate", &LevelSelectScreen::_headingTemplate)
      .Field("_closeButton", &LevelSelectScreen::_closeButton)
      .Field("_previousPage", &LevelSelectScreen::_previousPage)
      .Field("_nextPage", &LevelSelectScreen::_nextPage)
      .Field("_pageLabel", &LevelSelectScreen::_pageLabel)
      .Field("_columns", &LevelSelectScreen::_columns)
      .Range(1, 50)
      .Field("_spacing", &LevelSelectScreen::_spacing)
      .Range(10, 1000)
      .Field("_headingHeight", &LevelSelectScreen::_headingHeight)
      .Range(0, 1000)
      .Construct(&LevelSelectScreen::Construct);
}

void LevelSelectScreen::Construct(Core::GameFactory& factory, Core::SessionProgressService& progress,
                                  Core::SceneLoader& loader) {
  _factory = &factory;
  _progress = &progress;
  _loader = &loader;
}

void LevelSelectScreen::OnCreate() {
  if (engine::Button* close = _closeButton.Get()) _closeListener = close->onClick.Add([this] { Deactivate(); });
  if (engine::Button* b = _previousPage.Get()) _previousListener = b->onClick.Add([this] { ShowPage(_page - 1); });
  if (engine::Button* b = _nextPage.Get()) _nextListener = b->onClick.Add([this] { ShowPage(_page + 1); });
  if (engine::GameObject* t = _buttonTemplate.Get()) t->SetActive(false);
  if (engine::GameObject* t = _headingTemplate.Get()) t->SetActive(false);
}

void LevelSelectScreen::OnDestroy() {
  auto unwire = [](const engine::Ref<engine::Button>& button, engine::ListenerId id) {
    if (engine::Button* b = button.Get(); b != nullptr && id != 0) b->onClick.Remove(id);
  };
  unwire(_closeButton, _closeListener);
  unwire(_previousPage, _previousListener);
  unwire(_nextPage, _nextListener);
  for (const Built& built : _built) unwire(built.button, built.listener);
}

void LevelSelectScreen::Activate() {
  Core::UI::Screen::Activate();
  ReadLevelSet();
  Refresh();
}

// A group name or holder missing from the file keeps its last value, as does whatever was not yet
// read when the JSON fails. Before a first good read the counts are 0 and the set has no places. A
// file that cannot be opened ends in the same handler, since empty input does not parse.
void LevelSelectScreen::ReadLevelSet() {
  // The game scene's two holders, as the level container will collect them,
  // and the container's names for them.
  const std::filesystem::path file = engine::DefaultContentRoot() / "scenes/Tarvix.json";
  std::ifstream in(file);
  try {
    const nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& object : scene.at("objects")) {
      if (object.value("name", "") != "LevelSwitcher") continue;
      for (const auto& component : object.value("components", nlohmann::json::array())) {
        if (component.value("type", "") != "LevelContainer") continue;
        _firstGroupName = component.value("_firstGroupName", _firstGroupName);
        _loopingGroupName = component.value("_loopingGroupName", _loopingGroupName);
      }
      for (const auto& holder : object.at("children")) {
        const auto count = static_cast<std::int32_t>(holder.value("children", nlohmann::json::array()).size());
        if (holder.value("name", "") == "First") _firstLevels = count;
        if (holder.value("name", "") == "Looping") _loopingLevels = count;
      }
    }
  } catch (const nlohmann::json::exception& e) {
    engine::log::Error("LevelSelectScreen: {}: {}", file.string(), e.what());
  }
}

std::int32_t LevelSelectScreen::LevelsCompleted() const {
  const auto data = _progress != nullptr ? _progress->TarvixData() : nullptr;
  return data != nullptr && data->LevelsCompleted > 0 ? data->LevelsCompleted : 0;
}

// With 5 first and 4 looping levels a counter of 3 gives place 4, and 11 gives 5 + 6 % 4 + 1 = 8.
// With no looping levels the modulo by zero is avoided, and a counter of 5 gives 6, a place beyond
// the set.
std::int32_t LevelSelectScreen::CurrentPlace(std::int32_t levelsCompleted) const {
  if (levelsCompleted < _firstLevels || _loopingLevels <= 0) return levelsCompleted + 1;
  return _firstLevels + (levelsCompleted - _firstLevels) % _loopingLevels + 1;
}

bool LevelSelectScreen::IsWon(std::int32_t place, std::int32_t levelsCompleted) const {
  // A first level is won once the counter has passed it; a looping one once
  // the loop has been played through up to it the first time.
  return place >= 1 && place <= PlaceCount() && levelsCompleted >= place;
}

bool LevelSelectScreen::Play(std::int32_t place) {
  const std::int32_t completed = LevelsCompleted();
  // From the second lap on the saved place is also a won one, so it has to be told apart: with 5
  // first and 4 looping levels and a counter of 11, place 8 loads the saved level and place 3 a
  // replay. The request is set before Load, so it is there when the game scene starts.
  const bool current = place == CurrentPlace(completed);
  if (_loader == nullptr || (!current && !IsWon(place, completed))) return false;
  if (!current) GetLoop().System<ReplayRequest>().place = place;
  _loader->Load(Core::LoadableScene::Tarvix);
  return true;
}

std::vector<LevelSelectGroup> LevelSelectScreen::Groups() {
  BestStars best;
  best.Load();
  const std::int32_t completed = LevelsCompleted();
  const std::int32_t current = CurrentPlace(completed);
  // Both groups exist even when one has no places, since the index below is 0 or 1; the layout
  // skips an empty one.
  std::vector<LevelSelectGroup> groups(2);
  groups[0].heading = _firstGroupName;
  groups[1].heading = _loopingGroupName;
  for (std::int32_t place = 1; place <= PlaceCount(); ++place) {
    LevelSelectPlace p;
    p.name = "Level" + std::to_string(place);
    p.number = std::to_string(LevelContainer::NumberInGroup(place, _firstLevels));
    p.stars = best.Get(place);
    p.state = IsWon(place, completed) ? LevelSelectPlace::State::Won
              : place == current      ? LevelSelectPlace::State::Playable
                                      : LevelSelectPlace::State::Locked;
    // A weak reference, so a play action that outlives the screen does nothing.
    engine::Ref<LevelSelectScreen> self = this;
    p.play = [self, place] {
      if (LevelSelectScreen* s = self.Get()) s->Play(place);
    };
    groups[place <= _firstLevels ? 0 : 1].places.push_back(std::move(p));
  }
  return groups;
}

void LevelSelectScreen::ClearPages() {
  for (Built& built : _built) {
    if (engine::Button* b = built.button.Get(); b != nullptr && built.listener != 0) b->onClick.Remove(built.listener);
    if (engine::GameObject* o = built.object.Get()) {
      // Hidden first, so an old copy does not show among the new ones whether or not Destroy acts
      // at once.
      o->SetActive(false);
      engine::Destroy(*o);
    }
  }
  _built.clear();
}

// Children the template lacks are skipped. The stars text is written in all three states, empty
// for a locked place or a won one without stars, so none of the template's own text is left.
void LevelSelectScreen::FillButton(engine::GameObject& object, const LevelSelectPlace& place) {
  using State = LevelSelectPlace::State;
  if (auto* button = object.GetComponent<engine::Button>()) button->SetInteractable(place.state != State::Locked);
  if (engine::GameObject* number = object.FindChild("Number")) {
    if (auto* text = number->GetComponent<engine::Text>()) text->text = place.number;
  }
  if (engine::GameObject* lock = object.FindChild("Lock")) lock->SetActive(place.state == State::Locked);
  if (engine::GameObject* starsObject = object.FindChild("Stars")) {
    if (auto* text = starsObject->GetComponent<engine::Text>()) {
      std::string shown;
      if (place.state == State::Won) {
        for (std::int32_t i = 0; i < 3 && place.stars > 0; ++i) shown += i < place.stars ? "\u2605" : "\u2606";
      } else if (place.state == State::Playable) {
        shown = "PLAY";
      }
      text->text = shown;
    }
  }
}

void LevelSelectScreen::Refresh() {
  engine::GameObject* grid = _grid.Get();
  engine::GameObject* buttonTemplate = _buttonTemplate.Get();
  engine::GameObject* headingTemplate = _headingTemplate.Get();
  if (grid == nullptr || buttonTemplate == nullptr || _factory == nullptr) {
    engine::log::Error("LevelSelectScreen on '{}' needs its grid, button template and factory", GetGameObject().Path());
    return;
  }
  // Done only after the check above, so a screen that cannot be built keeps its old pages.
  ClearPages();
  std::vector<LevelSelectGroup> groups = Groups();
  // Listeners may add groups, so the sizes are taken afterwards. Slots refer to groups and places
  // by index, so neither list may change from here on.
  CollectGroups(groups);

  LevelSelectMetrics metrics;
  metrics.columns = _columns;
  metrics.spacing = _spacing;
  // Without a heading template the headings take no height; their slots still come and are skipped
  // below.
  metrics.headingHeight = headingTemplate != nullptr ? _headingHeight : 0.0f;
  const auto* gridRect = grid->GetComponent<engine::RectTransform>();
  metrics.height = gridRect != nullptr ? gridRect->Rect().height : 0.0f;
  std::vector<std::int32_t> sizes;
  for (const LevelSelectGroup& group : groups) sizes.push_back(static_cast<std::int32_t>(group.places.size()));
  const std::vector<LevelSelectSlot> slots = LayOutLevelSelect(sizes, metrics, _pageCount);

  auto place = [](engine::GameObject& object, engine::Vec2 centre) {
    if (auto* rect = object.GetComponent<engine::RectTransform>()) {
      // Slots measure y downwards from the top of the grid, the anchored position upwards, hence
      // the sign: a first row below a heading of 70 has its centre at 142.5 and goes to -142.5.
      rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
      rect->SetPivot({0.5f, 0.5f});
      rect->SetAnchoredPosition({centre.x, -centre.y});
    }
  };
  _openingPage = 0;
  bool openingFound = false;
  for (const LevelSelectSlot& slot : slots) {
    const LevelSelectGroup& group = groups[static_cast<std::size_t>(slot.group)];
    if (slot.place < 0) {
      if (headingTemplate == nullptr) continue;
      engine::GameObject& heading = _factory->Create(*headingTemplate, grid);
      heading.SetName("Heading");
      if (auto* text = heading.GetComponent<engine::Text>()) text->text = group.heading;
      // The template's anchors say how wide a heading is; only its line is set here.
      if (auto* rect = heading.GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition({0.0f, -slot.centre.y});
      // Headings are recorded like places, without button or listener, so paging and clearing
      // cover them too.
      _built.push_back({&heading, slot.page, {}, 0});
      continue;
    }
    const LevelSelectPlace& p = group.places[static_cast<std::size_t>(slot.place)];
    engine::GameObject& copy = _factory->Create(*buttonTemplate, grid);
    copy.SetName(p.name);
    place(copy, slot.centre);
    FillButton(copy, p);
    engine::Button* button = copy.GetComponent<engine::Button>();
    std::function<void()> play = p.play;
    // The action is captured by copy because groups ends with this call. A place without one gets
    // id 0, which the removal code takes as nothing to remove.
    const engine::ListenerId listener = button != nullptr && play ? button->onClick.Add([play] { play(); }) : 0;
    _built.push_back({&copy, slot.page, button, listener});
    if (!openingFound && p.state == LevelSelectPlace::State::Playable) {
      _openingPage = slot.page;
      openingFound = true;
    }
  }
  ShowPage(_openingPage);
}

void LevelSelectScreen::ShowPage(std::int32_t page) {
  // The arrows ask for the page before or after without checking, so the range is kept here.
  _page = std::clamp(page, 0, std::max(0, _pageCount - 1));
  for (const Built& built : _built) {
    if (engine::GameObject* o = built.object.Get()) o->SetActive(built.page == _page);
  }
  const bool paged = _pageCount > 1;
  if (engine::Button* b = _previousPage.Get()) {
    b->GetGameObject().SetActive(paged);
    b->SetInteractable(_page > 0);
  }
  if (engine::Button* b = _nextPage.Get()) {
    b->GetGameObject().SetActive(paged);
    b->SetInteractable(_page + 1 < _pageCount);
  }
  if (engine::Text* label = _pageLabel.Get()) {
    label->GetGameObject().SetActive(paged);
    label->text = std::to_string(_page + 1) + " / " + std::to_string(_pageCount);
  }
}

}  // namespace Tarvix
