#pragma once
// Registers the screen components with the component registry, so that
// templates name them: ActivateScreenOnPressed, DisablingButton, WinScreen,
// LoseScreen, InterLevelUI, LevelMapScreen, Tutorial, TutorialPlayer (and
// the LevelMapType enumeration). Field names in
// content files are the member names ("_winScreen", "_levelHeader", ...);
// buttons are wired in code from the `_nextButton`, `_restartButton` and
// `_closeButton` references. The UI, animation and audio modules register
// their own components.

namespace engine {
class Registry;
}

namespace Core::UI {

void RegisterScreenComponents(engine::Registry& registry);

}  // namespace Core::UI
