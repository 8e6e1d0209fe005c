/*
 * Registers a panel builder that adds an Export button to the toolbar; a click runs ExportLevel
 * and shows the path or the error it filled in.
 */
#include "editor/share_actions.h"

#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "editor/level_share.h"
#include "editor/panel_ui.h"
#include "engine/scene/game_object.h"
#include "engine/ui/selectable.h"

namespace editor {

void InstallShareActions(EditorSession& session) {
  session.AddPanel([&session](EditorScreen& screen) {
    engine::GameObject& mount = screen.MountPoint(EditorScreen::Mount::Toolbar);
    // After whatever the toolbar's mount holds already.
    const float x = static_cast<float>(mount.Children().size()) * 138.0f;
    // With two children there already, x is 276: each step is the button's 128 plus a gap of 10.
    engine::Button& button = panel::AddButton(mount, "ExportButton", "Export", {x, 0}, {128, 60}, 24);
    button.onClick.Add([&session, &screen] {
      std::string path, error;
      if (ExportLevel(session, path, error)) {
        screen.ShowMessage("Exported to " + path);
      } else {
        screen.ShowMessage("Not exported: " + error, true);
      }
    });
  });
}

}  // namespace editor
