/*
 * Carries a level from its file into the editor session, and from there into a running game scene.
 * Opening parses the text into a document and gives it to the session with a target to save to.
 * Each frame PointerEvents checks what the current scene holds and reads the keys for it. Playing
 * turns the document into a library template and requests the game scene; the scene hook then puts
 * a copy of that template among the scene's levels. pendingTrial_ links the two halves: it is set
 * before the request and emptied by the hook.
 */
#include "app/editor_mode.h"

#include "app/application.h"
#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "editor/level_share.h"
#include "editor/level_set.h"
#include "engine/core/log.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_access.h"
#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/level/level_container.h"
#include "game/level/level_content_check.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/sharing/player_levels.h"

#include <filesystem>
#include <system_error>

namespace app {
namespace {

using engine::platform::Input;
using engine::platform::Key;

// 4 shifted left by 20 is 4,194,304 bytes (4 MiB), the limit given to ReadFile for a level of the
// content folder.
constexpr std::size_t kMaxLevelBytes = 4u << 20;
constexpr const char* kEditorScene = "Editor";

// Both ways of opening a document go through here, so the session has the library before it gets a
// document. The library stays the Application's; the session is handed only a pointer.
editor::EditorSession& Session(Application& application) {
  auto& session = application.GetLoop().System<editor::EditorSession>();
  session.SetLibrary(&application.Library());
  return session;
}

// Writes the level text to `path`, whole or not at all.
editor::SaveTarget FileTarget(std::filesystem::path path) {
  // The path is captured by value because the returned target is called after this function has
  // ended.
  return [path](const std::string& text, std::string& error) {
    std::error_code ec;
    // The error code keeps this from throwing and is not looked at: if the folder cannot be made,
    // the write below fails and supplies the reason.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string why;
    if (!engine::platform::WriteFileAtomically(path.string(), text, &why)) {
      error = path.generic_string() + ": " + why;
      return false;
    }
    return true;
  };
}

}  // namespace

bool IsLevelName(const std::string& name) { return Tarvix::PlayerLevelNameError(name).empty(); }

// The session is touched only once the file has been read and parsed, so a failure leaves the
// document it already holds in place.
bool OpenEditorOnFile(Application& application, const std::string& file, int place, std::string& error) {
  const std::filesystem::path path = application.Library().ContentRoot() / file;
  const engine::platform::FileRead read = engine::platform::ReadFile(path.string(), kMaxLevelBytes);
  if (!read.Ok()) {
    error = path.generic_string() + ": " + read.reason;
    return false;
  }
  editor::LevelDocument document;
  if (!document.Open(std::string(read.Text()), error)) {
    error = path.generic_string() + ": " + error;
    return false;
  }
  if (editor::IsInstalledContent(application.Library().ContentRoot())) {
    // The installed game's content is never written: the edited level goes
    // among the player's own.
    const std::string name = std::filesystem::path(file).stem().string();
    // The stem drops folder and extension, so "levels/Bridge.json" is saved under the name
    // "Bridge".
    const Tarvix::PlayerLevelStore store;
    Session(application).Open(std::move(document), file, place, editor::PlayerLevelTarget(name), store.PathOf(name));
    return true;
  }
  Session(application).Open(std::move(document), file, place, FileTarget(path), path.generic_string());
  return true;
}

// A positive `place` decides alone and `newName` is then ignored; with zero or less the name is
// used.
bool OpenEditor(Application& application, int place, const std::string& newName, std::string& error) {
  if (place > 0) {
    editor::LevelSet set;
    if (!editor::ReadLevelSet(application.Library().ContentRoot(), set, error)) return false;
    const std::string file = set.FileAt(place);
    if (file.empty()) {
      error = "there is no level " + std::to_string(place) + ": the game has " + std::to_string(set.Count());
      return false;
    }
    return OpenEditorOnFile(application, file, place, error);
  }
  if (std::string why = Tarvix::PlayerLevelNameError(newName); !why.empty()) {
    error = why;
    return false;
  }
  // A player's level lives in the data folder's store, never in the content.
  const Tarvix::PlayerLevelStore store;
  editor::LevelDocument document = editor::LevelDocument::NewLevel(newName);
  if (store.Contains(newName)) {
    // Saved before: open it rather than start over it.
    std::string text;
    if (!store.Read(newName, text, error)) return false;
    if (!document.Open(text, error)) {
      error = store.PathOf(newName) + ": " + error;
      return false;
    }
    engine::log::Message("Editing the level saved at {}", store.PathOf(newName));
  }
  // Place 0 stands for a level outside the set, so a trial of it replaces no listed level.
  Session(application).Open(std::move(document), "levels/" + newName + ".json", 0, editor::PlayerLevelTarget(newName),
                            store.PathOf(newName));
  return true;
}

// The hook holds a bare `this`, so this object must exist for as long as the Application can
// compose scenes. After Release it still classifies but installs nothing.
EditorMode::EditorMode(Application& application) : application_(&application) {
  application.AddSceneHook([this](std::string_view name, engine::Scene& scene, engine::Context&) {
    // Every scene the director composes comes through here, whole (dormant):
    // a scene that takes the place of a freed one is never mistaken for it.
    Classify(scene);
    if (application_ != nullptr && !pendingTrial_.empty() && name == Application::kGameScene) InstallTrial(scene);
  });
}

// classified_ is only compared with the current scene, not followed, so it may dangle once that
// scene is freed.
void EditorMode::Classify(engine::Scene& scene) {
  classified_ = &scene;
  editorScene_ = scene.FindObjectOfType<editor::EditorScreen>(true) != nullptr;
  gameScene_ = scene.FindObjectOfType<Tarvix::LevelSwitcher>(true) != nullptr;
}

void EditorMode::PointerEvents() {
  if (application_ == nullptr) return;
  engine::Scene* scene = application_->CurrentScene();
  if (scene == nullptr) return;
  auto* session = application_->GetLoop().FindSystem<editor::EditorSession>();
  // The hook describes the scene composed last, which need not be the current one; the flags are
  // worked out again when the two differ.
  if (scene != classified_) Classify(*scene);
  if (editorScene_) {
    playing_ = false;
    // The request is taken before F5 is tested. Placed after it in the ||, it would be skipped on
    // a frame with F5 down and could start a second play later.
    const bool asked = session != nullptr && session->TakePlayRequest();
    if (asked || Input::GetKeyDown(Key::F5)) Play();
    return;
  }
  if (!gameScene_) {
    playing_ = false;  // left the game another way (home): no trial runs
    return;
  }
  // F2 must not reach EditCurrentLevel during a trial: that would open a level file over the
  // unsaved document being tried.
  if (playing_) {
    if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::F2)) application_->StartScene(kEditorScene);
    return;
  }
  if (Input::GetKeyDown(Key::F2)) EditCurrentLevel(*scene);
}

void EditorMode::Play() {
  auto* session = application_->GetLoop().FindSystem<editor::EditorSession>();
  if (session == nullptr) return;
  editor::EditorScreen* screen = session->Screen();
  // The trial's template: the document as it stands, dormant like the set's.
  editor::Json level = session->Document().Level();
  // `level` is a copy, so the edited document keeps its own "active" value.
  level["active"] = false;
  // The counter goes up on refused plays too, so each attempt has its own key:
  // "editor/trial-1.json", then "editor/trial-2.json".
  const std::string key = "editor/trial-" + std::to_string(++trials_) + ".json";
  engine::TemplateLibrary& library = application_->Library();
  try {
    engine::GameObject& tree = library.LoadText(key, level.dump());
    if (tree.GetComponent<Tarvix::LevelService>() == nullptr) {
      throw engine::ContentError(session->LevelFile(), "/components", "expected a LevelService on the level's root");
    }
    Tarvix::CheckLevelTree(tree, session->LevelFile(), "");
  } catch (const engine::ContentError& e) {
    library.Discard(key);
    // An error that names the trial key is shown under the level's file, which the player knows;
    // one from another file keeps that file's name.
    const std::string file = e.File() == key ? session->LevelFile() : e.File();
    const std::string why = file + ": " + (e.JsonPath().empty() ? "/" : e.JsonPath()) + ": " + e.Detail();
    if (screen != nullptr) {
      screen->ShowMessage("cannot play: " + why, true);
    } else {
      engine::log::Warning("Editor: cannot play: {}", why);
    }
    return;
  }
  pendingTrial_ = key;
  pendingPlace_ = session->Place();
  // When the request is refused no hook will take the trial, so it is withdrawn here; otherwise
  // the next game scene would install it.
  if (!application_->StartScene(Application::kGameScene)) {
    library.Discard(key);
    pendingTrial_.clear();
  }
}

void EditorMode::InstallTrial(engine::Scene& scene) {
  engine::TemplateLibrary& library = application_->Library();
  // Emptied before anything can throw, so a failed install is not tried again on the next game
  // scene.
  const std::string key = std::exchange(pendingTrial_, std::string());
  engine::GameObject* tree = library.Find(key);
  auto* container = scene.FindObjectOfType<Tarvix::LevelContainer>(true);
  engine::GameObject* first = container != nullptr ? container->FirstLevelsHolder() : nullptr;
  engine::GameObject* looping = container != nullptr ? container->LoopingLevelsHolder() : nullptr;
  if (tree == nullptr || first == nullptr || looping == nullptr) {
    library.Discard(key);
    throw engine::ContentError("scenes/Tarvix.json", "", "no level holders to play the editor's level in");
  }
  // Both counts are taken before the copy joins a holder, since it would add one.
  const int firstCount = static_cast<int>(first->ChildCount());
  const int loopingCount = static_cast<int>(looping->ChildCount());
  int place = pendingPlace_;
  engine::GameObject* holder = first;
  std::size_t index = first->ChildCount();
  bool replaces = true;
  // With 5 first and 10 looping levels, place 3 is index 2 of the first, and place 8 is index 8 -
  // 1 - 5 = 2 of the looping. Places 0 and 16 match neither, so the trial goes to index 5 of the
  // first and is played as place 6.
  if (place >= 1 && place <= firstCount) {
    index = static_cast<std::size_t>(place - 1);
  } else if (place > firstCount && place <= firstCount + loopingCount) {
    holder = looping;
    index = static_cast<std::size_t>(place - 1 - firstCount);
  } else {
    // Not in the set: it plays after the first levels, in this scene only.
    replaces = false;
    place = firstCount + 1;
  }
  engine::GameObject& copy = engine::Instantiate(application_->GetRegistry(), *tree, *holder);
  copy.SetSiblingIndex(index);
  if (replaces) {
    // The copy has taken the old level's index and pushed it one further: with index 2, the old
    // level is now child 3.
    engine::GameObject& old = holder->Child(index + 1);
    // Detaching removes the old level from the holder's count at once, so later levels keep their
    // places whenever the destruction happens.
    old.SetParent(nullptr, false);
    application_->GetLoop().Destroy(old);
  }
  library.Discard(key);  // the copy stands on its own
  auto& request = application_->GetLoop().System<Tarvix::ReplayRequest>();
  request.place = place;
  request.trial = true;
  // Set last, so a throw above does not leave a trial marked as running.
  playing_ = true;
}

void EditorMode::EditCurrentLevel(engine::Scene& scene) {
  auto* switcher = scene.FindObjectOfType<Tarvix::LevelSwitcher>(true);
  Tarvix::LevelContainer* container = switcher != nullptr ? switcher->GetLevelContainer() : nullptr;
  Tarvix::LevelService* level = container != nullptr ? container->GetCurrentLevel() : nullptr;
  if (level == nullptr) return;
  const std::string file = application_->Library().SourceOf(level->GetGameObject());
  if (file.empty()) {
    engine::log::Warning("Editor: level {} was not made from a level file; nothing to edit",
                         container->CurrentPlace());
    return;
  }
  std::string error;
  // The Editor scene is requested only after the session has the document; on an error the game
  // simply goes on.
  if (!OpenEditorOnFile(*application_, file, container->CurrentPlace(), error)) {
    engine::log::Error("Editor: {}", error);
    return;
  }
  application_->StartScene(kEditorScene);
}

}  // namespace app
