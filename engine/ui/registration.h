#pragma once
// Registers the UI toolkit's components with the component registry, so that
// screens are authored in JSON: RectTransform, Canvas, CanvasGroup, Image,
// RawImage, Text, Button, Toggle, Slider (and the TextAlignment enumeration).
// Field names in content files are the C++ member names ("anchorMin",
// "sizeDelta", "raycastTarget", ...); events are wired in code.

namespace engine {

class Registry;

void RegisterUiComponents(Registry& registry);

}  // namespace engine
