#pragma once
// The editor toolbar's sharing actions: "ExportButton" writes the level as
// it stands to the data folder's exports (editor/level_share.h) and says
// where on the status line. Built into the toolbar's mount of every editor
// screen the session shows. Main thread only.

namespace editor {

class EditorSession;

void InstallShareActions(EditorSession& session);

}  // namespace editor
