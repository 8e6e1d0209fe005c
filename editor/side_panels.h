#pragma once
// The editor screen's side panels: the inspector, the level panel and the
// live verdict, built into the screen's three mount points each time the
// editor screen opens.
//
//   inspector   the selected object's components (the level's own
//               LevelService when nothing is selected): one row per field
//               (a vector one per axis)
//               with its value (dimmed while it is the template's or the
//               type's default), its range, and - / + buttons that step it
//               ("InspectorMinus0", "InspectorPlus0", ... by row; the
//               switches and enumerations step through their values);
//               "InspectorUp" / "InspectorDown" page through long lists. A
//               refused value leaves the level as it was and shows the
//               loader's message under the rows and on the status line.
//   level panel the bullet budget, grace time and backdrop ("BudgetMinus",
//               "BudgetPlus", "GraceMinus", "GracePlus", "BackdropPrevious",
//               "BackdropNext") and which of the game's lists holds the
//               level, with "AddToFirstButton" and "AddToLoopingButton" for
//               a saved level of the content folder that no list holds yet.
//   verdict     what the background check says of the level as it stands:
//               content errors as they arise, else winnable or not, the
//               fewest shots of its budget, the ease and the par;
//               "ShowShotButton" draws the best win's shots over the level
//               (from the character's aim pivot, one ray per shot).
//
// Who owns what: InstallSidePanels gives the session a panel builder that
// holds the panels' shared state (the inspector, the level panel's model,
// the verdict service and its worker thread),
// which lives as long as the session; the views are components on the
// screen's mounts and go with the editor scene. Main thread only.

#include <filesystem>

namespace engine {
class Registry;
}

namespace editor {

class EditorSession;
class LevelVerdictService;

// `registry` (the app's) and the content root outlive the session. Returns
// the verdict service the panels feed (its worker waits idle until a level
// is shown), for whoever must wait for a verdict (tests).
LevelVerdictService& InstallSidePanels(EditorSession& session, const engine::Registry& registry,
                                       std::filesystem::path contentRoot);

}  // namespace editor
