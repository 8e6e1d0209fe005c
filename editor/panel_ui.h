#pragma once
// The side panels' building blocks: texts and buttons placed in a panel by
// their top-left corner in canvas units (the reference screen's pixels,
// 1920 x 1080), in the editor screen's colours. Each panel builds its
// rows once and only changes their texts and flags afterwards, so a panel
// allocates nothing while the designer works.

#include "engine/core/math.h"
#include "engine/ui/graphic.h"

#include <string>

namespace engine {
class Button;
class GameObject;
class RectTransform;
}  // namespace engine

namespace editor::panel {

inline const engine::Color kText{0.93f, 0.95f, 0.98f, 1};
inline const engine::Color kDim{0.62f, 0.66f, 0.72f, 1};
inline const engine::Color kError{1.0f, 0.45f, 0.4f, 1};
inline const engine::Color kGood{0.45f, 0.9f, 0.5f, 1};
inline const engine::Color kButton{0.26f, 0.31f, 0.4f, 1};
inline const engine::Color kBand{0.18f, 0.21f, 0.27f, 1};

// An element at `topLeft` (from the parent's top-left corner, y down) of `size`.
engine::RectTransform& Place(engine::GameObject& object, engine::Vec2 topLeft, engine::Vec2 size);
// An element that fills its parent.
engine::GameObject& Fill(engine::GameObject& parent, const std::string& name);
engine::Text& AddText(engine::GameObject& parent, const std::string& name, engine::Vec2 topLeft, engine::Vec2 size,
                      float fontSize, engine::TextAlignment align = engine::TextAlignment::MiddleLeft,
                      engine::Color color = kText);
engine::Button& AddButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                          engine::Vec2 topLeft, engine::Vec2 size, float fontSize = 22);
// A panel's heading band across its top.
engine::Text& AddHeading(engine::GameObject& panel, const std::string& title, float width);

}  // namespace editor::panel
