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
#include "game/level/level_stars.h"
#include "game/level/level_switcher.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace Tarvix {

void LevelSelectScreen::Describe(engine::TypeBuilder<LevelSelectScreen>& t) {
  t.Inherit<Core::UI::Screen>()
      .Field("_grid", &LevelSelectScreen::_grid)
      .Field("_buttonTemplate", &LevelSelectScreen::_buttonTemplate)
      .Field("_closeButton", &LevelSelectScreen::_closeButton)
      .Field("_columns", &LevelSelectScreen::_columns)
      .Range(1, 50)
      .Field("_spacing", &LevelSelectScreen::_spacing)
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
  if (engine::GameObject* t = _buttonTemplate.Get()) t->SetActive(false);
}

void LevelSelectScreen::OnDestroy() {
  if (engine::Button* close = _closeButton.Get(); close != nullptr && _closeListener != 0) close->onClick.Remove(_closeListener);
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    if (engine::Button* b = _buttons[i].Get(); b != nullptr && _listeners[i] != 0) b->onClick.Remove(_listeners[i]);
  }
}

void LevelSelectScreen::Activate() {
  Core::UI::Screen::Activate();
  ReadLevelSet();
  Refresh();
}

void LevelSelectScreen::ReadLevelSet() {
  // The game scene's two holders, as the level container will collect them.
  const std::filesystem::path file = engine::DefaultContentRoot() / "scenes/Tarvix.json";
  std::ifstream in(file);
  try {
    const nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& object : scene.at("objects")) {
      if (object.value("name", "") != "LevelSwitcher") continue;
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
  const bool current = place == CurrentPlace(completed);
  if (_loader == nullptr || (!current && !IsWon(place, completed))) return false;
  if (!current) GetLoop().System<ReplayRequest>().place = place;
  _loader->Load(Core::LoadableScene::Tarvix);
  return true;
}

void LevelSelectScreen::Refresh() {
  engine::GameObject* grid = _grid.Get();
  engine::GameObject* templ = _buttonTemplate.Get();
  if (grid == nullptr || templ == nullptr || _factory == nullptr) {
    engine::log::Error("LevelSelectScreen on '{}' needs its grid, button template and factory", GetGameObject().Path());
    return;
  }
  const std::int32_t count = PlaceCount();
  const std::int32_t rows = (count + _columns - 1) / _columns;
  while (static_cast<std::int32_t>(_buttons.size()) < count) {
    const auto place = static_cast<std::int32_t>(_buttons.size()) + 1;
    engine::GameObject& copy = _factory->Create(*templ, grid);
    copy.SetName("Level" + std::to_string(place));
    const std::int32_t index = place - 1, row = index / _columns, column = index % _columns;
    const std::int32_t inRow = row + 1 < rows ? _columns : count - row * _columns;
    if (auto* rect = copy.GetComponent<engine::RectTransform>()) {
      rect->anchoredPosition = {(static_cast<float>(column) - static_cast<float>(inRow - 1) * 0.5f) * _spacing,
                                (static_cast<float>(rows - 1) * 0.5f - static_cast<float>(row)) * _spacing};
    }
    engine::Button* button = copy.GetComponent<engine::Button>();
    _buttons.emplace_back(button);
    _listeners.push_back(button != nullptr ? button->onClick.Add([this, place] { Play(place); }) : 0);
    copy.SetActive(true);
  }
  BestStars best;
  best.Load();
  const std::int32_t completed = LevelsCompleted();
  for (std::int32_t place = 1; place <= count; ++place) {
    engine::Button* button = _buttons[static_cast<std::size_t>(place - 1)].Get();
    if (button == nullptr) continue;
    const bool playable = IsWon(place, completed) || place == CurrentPlace(completed);
    button->SetInteractable(playable);
    engine::GameObject& object = button->GetGameObject();
    if (engine::GameObject* number = object.FindChild("Number")) {
      if (auto* text = number->GetComponent<engine::Text>()) text->text = std::to_string(place);
    }
    if (engine::GameObject* starsObject = object.FindChild("Stars")) {
      if (auto* text = starsObject->GetComponent<engine::Text>()) {
        const std::int32_t stars = best.Get(place);
        std::string shown;
        for (std::int32_t i = 0; i < 3 && stars > 0; ++i) shown += i < stars ? "\u2605" : "\u2606";
        text->text = playable && stars == 0 ? (place == CurrentPlace(completed) ? "PLAY" : "") : shown;
      }
    }
  }
}

}  // namespace Tarvix
