/*
 * Builds the panels' widgets from plain game objects: each helper that makes an element creates a
 * child, gives it a rect and adds what it needs. Callers measure from the parent's top-left
 * corner, and Place turns that into anchor, pivot and offset. Texts, buttons and headings go
 * through Place, while Fill ties its child to the parent's corners instead.
 */
#include "editor/panel_ui.h"

#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace editor::panel {

engine::RectTransform& Place(engine::GameObject& object, engine::Vec2 topLeft, engine::Vec2 size) {
  auto* rect = object.GetComponent<engine::RectTransform>();
  // Reuses a rect the object already has, so placing it again moves it instead of adding a second
  // one.
  if (rect == nullptr) rect = &object.AddComponent<engine::RectTransform>();
  rect->SetAnchorMin({0, 1});
  rect->SetAnchorMax({0, 1});
  rect->SetPivot({0, 1});
  // The offset counts upwards from the anchor, so 40 units down becomes -40.
  rect->SetAnchoredPosition({topLeft.x, -topLeft.y});
  rect->SetSizeDelta(size);
  return *rect;
}

engine::GameObject& Fill(engine::GameObject& parent, const std::string& name) {
  engine::GameObject& object = parent.CreateChild(name);
  auto& rect = object.AddComponent<engine::RectTransform>();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetAnchoredPosition({0, 0});
  rect.SetSizeDelta({0, 0});
  return object;
}

engine::Text& AddText(engine::GameObject& parent, const std::string& name, engine::Vec2 topLeft, engine::Vec2 size,
                      float fontSize, engine::TextAlignment align, engine::Color color) {
  engine::GameObject& object = parent.CreateChild(name);
  Place(object, topLeft, size);
  auto& text = object.AddComponent<engine::Text>();
  text.fontSize = fontSize;
  text.alignment = align;
  text.color = color;
  return text;
}

engine::Button& AddButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                          engine::Vec2 topLeft, engine::Vec2 size, float fontSize) {
  engine::GameObject& object = parent.CreateChild(name);
  Place(object, topLeft, size);
  object.AddComponent<engine::Image>().color = kButton;
  auto& button = object.AddComponent<engine::Button>();
  // The label is a child of the button, so {0, 0} is the button's own corner.
  AddText(object, "Label", {0, 0}, size, fontSize, engine::TextAlignment::MiddleCenter).text = label;
  return button;
}

engine::Text& AddHeading(engine::GameObject& panel, const std::string& title, float width) {
  engine::GameObject& band = panel.CreateChild("Heading");
  Place(band, {0, 0}, {width, 34});
  band.AddComponent<engine::Image>().color = kBand;
  engine::Text& text = AddText(band, "Title", {10, 0}, {width - 20, 34}, 22);
  text.text = title;
  return text;
}

}  // namespace editor::panel
