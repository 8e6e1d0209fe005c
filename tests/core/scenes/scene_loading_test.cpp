// Scene loading: the loading view across a load, overlapping loads, names
// that no scene answers to, and the director replacing whole scenes (and
// keeping the current one when a file is bad).

#include "core/scenes/load_scene_button.h"
#include "core/scenes/progress_bar.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/scenes/scenes_components.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/registration.h"
#include "engine/ui/selectable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Core::LoadableScene;
using Core::SceneLoadOperation;
using engine::log::Level;

// The engine side, with load completion in the test's hands.
struct ScriptedScenes final : Core::ISceneLoading {
  // Holds the same operations that the loader waits on, so a test can finish any of them, in any
  // order.
  std::vector<std::shared_ptr<SceneLoadOperation>> started;
  // When set, an operation is finished before the caller receives it, as with a load that needs no
  // waiting.
  bool doneAtOnce = false;
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name) override {
    if (name == "Wobrix") return nullptr;  // a sibling game: no scene file
    auto operation = std::make_shared<SceneLoadOperation>(std::string(name));
    if (doneAtOnce) operation->Finish(false);
    started.push_back(operation);
    return operation;
  }
};

// Puts a view and a loader in a project scene and connects them to the scripted loads. The members
// are built in the order written: the view and loader are references into project, which in turn
// comes from loop.
struct LoaderFixture : ::testing::Test {
  engine::Loop loop;
  engine::Scene& project = loop.CreateScene("Project");
  ScriptedScenes scenes;
  Core::SceneLoaderView& view = project.CreateObject("View").AddComponent<Core::SceneLoaderView>();
  Core::SceneLoader& loader = project.CreateObject("Loader").AddComponent<Core::SceneLoader>();

  void SetUp() override {
    // Hides the view first, so that a view seen later was shown by a load.
    view.Deactivate();
    loader.Construct(view, scenes);
  }
};

TEST_F(LoaderFixture, TheViewIsShownWhileTheLoadRunsAndHiddenInTheFrameItCompletes) {
  EXPECT_FALSE(view.IsShown());
  loader.Load(LoadableScene::Tarvix);
  ASSERT_EQ(scenes.started.size(), 1u);
  EXPECT_EQ(scenes.started[0]->SceneName(), "Tarvix");
  EXPECT_TRUE(view.IsShown());  // in the frame of the call
  // Waiting alone must not hide the view: it stays for as long as the operation is unfinished.
  loop.RunFrames(5);
  EXPECT_TRUE(view.IsShown());
  scenes.started[0]->Finish(false);
  // The loader's routine notices the finished operation when it is resumed, so one frame is needed
  // after Finish.
  loop.RunFrames(1);
  EXPECT_FALSE(view.IsShown());
}

TEST_F(LoaderFixture, ALoadAlreadyDoneShowsAndHidesTheViewInTheSameFrame) {
  scenes.doneAtOnce = true;
  int shows = 0;
  // Watch the object's activation: the view must have been shown, then hidden.
  struct Probe final : engine::Component {
    int* shows = nullptr;
    void OnEnable() override { ++*shows; }
  };
  // SetUp has left the view inactive, so OnEnable does not run on adding the probe. This gives
  // time to set the pointer that OnEnable writes through, and the count starts from 0.
  view.GetGameObject().AddComponent<Probe>().shows = &shows;
  // No frame is run afterwards: showing, seeing the load done and hiding all happen inside this
  // call.
  loader.Load(LoadableScene::Reception);
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(view.IsShown());
}

TEST_F(LoaderFixture, OfTwoOverlappingLoadsTheFirstDoneHidesTheView) {
  // Both loads share one view and nothing counts how many are open, so either of them can hide it
  // when it completes.
  loader.Load(LoadableScene::Reception);
  loader.Load(LoadableScene::Tarvix);
  ASSERT_EQ(scenes.started.size(), 2u);
  loop.RunFrames(2);
  EXPECT_TRUE(view.IsShown());
  scenes.started[1]->Finish(false);  // the second finishes first
  loop.RunFrames(1);
  EXPECT_FALSE(view.IsShown());  // although the first still runs
  EXPECT_FALSE(scenes.started[0]->IsDone());
  // The first routine still runs: it shows the view each time it looks, so
  // the view comes back on its next look and goes when that load is done.
  loop.RunFrames(1);
  // With the second load already done, finishing the first leaves no routine that would show the
  // view again.
  scenes.started[0]->Finish(false);
  loop.RunFrames(1);
  EXPECT_FALSE(view.IsShown());
}

// The scripted side answers this name with null. The loader must then warn and return before it
// touches the view, which would otherwise stay up with no load to end it.
TEST_F(LoaderFixture, ANameNoSceneAnswersToIsLoggedAndChangesNothing) {
  engine::log::LogCapture log;
  loader.Load(LoadableScene::Wobrix);
  EXPECT_FALSE(view.IsShown());
  EXPECT_TRUE(scenes.started.empty());
  EXPECT_EQ(log.Texts(Level::Warning), std::vector<std::string>{"Scene not found: Wobrix"});
}

TEST_F(LoaderFixture, EveryLoadableSceneMapsToItsName) {
  const std::vector<std::pair<LoadableScene, std::string>> table = {
      {LoadableScene::Reception, "Reception"}, {LoadableScene::Wobrix, "Wobrix"},
      {LoadableScene::Lentaro, "Lentaro"},     {LoadableScene::Sivrane, "Sivrane"},
      {LoadableScene::Tarvix, "Tarvix"},       {LoadableScene::Hoskel, "Hoskel"}};
  // The equal size rules out extra entries, and at() below throws for a missing one, so together
  // they fix the whole mapping.
  EXPECT_EQ(loader.Links().size(), table.size());
  for (const auto& [value, name] : table) EXPECT_EQ(loader.Links().at(value), name);
}

TEST_F(LoaderFixture, ALoadSceneButtonLoadsItsSceneOnClick) {
  engine::Registry registry;
  engine::RegisterUiComponents(registry);
  Core::RegisterSceneComponents(registry);
  engine::TemplateLibrary library(registry, loop);
  // The scene is given by name in the data and has to be turned into its LoadableScene value on
  // loading.
  engine::GameObject& button = library.LoadText("prefabs/go.json", R"({
    "components": [{"type": "Button"}, {"type": "LoadSceneButton", "_asset": "Tarvix"}]})");
  engine::Context context(registry, loop.CreateScene("Hub"));
  // The binding from which the button's copy receives its loader, so it must be in place before
  // Instantiate.
  context.BindFromInstance(loader);
  context.Compose();
  // Copied through the context, not the plain Instantiate function, because the button needs the
  // loader injected before it can react to a press.
  engine::GameObject& copy = context.Instantiate(button);
  copy.GetComponent<engine::Button>()->Press();
  ASSERT_EQ(scenes.started.size(), 1u);
  EXPECT_EQ(scenes.started[0]->SceneName(), "Tarvix");
}

TEST(ProgressBar, ClampsAndShowsThePercentSignFirst) {
  engine::Loop loop;
  engine::Registry registry;
  engine::RegisterUiComponents(registry);
  Core::RegisterSceneComponents(registry);
  engine::TemplateLibrary library(registry, loop);
  // The _slider and _text fields refer to the two children by name. The slider's maximum is 100,
  // so it can show the percent value unscaled.
  engine::GameObject& bar = library.LoadText("prefabs/bar.json", R"({
    "components": [{"type": "ProgressBar", "_slider": "Slider", "_text": "Label"}],
    "children": [{"name": "Slider", "components": [{"type": "Slider", "maxValue": 100}]},
                 {"name": "Label", "components": [{"type": "Text"}]}]})");
  engine::GameObject& copy = engine::Instantiate(registry, bar, loop.CreateScene("S"));
  auto& progress = *copy.GetComponent<Core::UI::ProgressBar>();
  // Text and slider must show the same clamped value: 150 gives "%100" and 100, -5 gives "%0" and
  // 0. Fractions are kept, as in "%12.5". NaN compares false with both limits, so it needs
  // handling of its own to end up as 0.
  const struct {
    float value;
    const char* text;
    float slider;
  } cases[] = {{50, "%50", 50}, {150, "%100", 100}, {-5, "%0", 0}, {12.5f, "%12.5", 12.5f}, {NAN, "%0", 0}};
  for (const auto& c : cases) {
    progress.SetValue(c.value);
    EXPECT_EQ(copy.FindChild("Label")->GetComponent<engine::Text>()->text, c.text) << c.value;
    EXPECT_EQ(copy.FindChild("Slider")->GetComponent<engine::Slider>()->Value(), c.slider) << c.value;
  }
}

// ---------------------------------------------------------------------------
// The director over a small content folder of its own.

struct Marker final : engine::Component {
  // Static because markers are built by the loader from scene files, where no test can hand them a
  // list. It has to be set before the first marker is created.
  static inline std::vector<std::string>* events = nullptr;
  std::string tag;
  static void Describe(engine::TypeBuilder<Marker>& t) { t.Field("tag", &Marker::tag); }
  void OnCreate() override { events->push_back("create " + tag); }
  void OnUpdate() override { events->push_back("update " + tag); }
  void OnDestroy() override { events->push_back("destroy " + tag); }
};

// Gives a director real scene files in a temporary folder and records what their markers do. SetUp
// builds in order of need: files, library, composed project context, then the director that refers
// to the last two.
struct DirectorFixture : ::testing::Test {
  // The test's name is part of the path, so tests in this fixture do not share a folder.
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("tarvix_director_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Declared before the loop and so destroyed after it: markers that die with the loop can still
  // write their last event here.
  std::vector<std::string> events;
  engine::Loop loop;
  engine::Registry registry;
  std::unique_ptr<engine::TemplateLibrary> library;
  engine::Scene& projectScene = loop.CreateScene("Project");
  std::unique_ptr<engine::Context> project;
  Core::SceneDirector* director = nullptr;

  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((root / name).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(root / name) << text;
  }
  void SetUp() override {
    Marker::events = &events;
    registry.Register<Marker>("Marker");
    Write("scenes/A.json", R"({"objects": [{"name": "a", "components": [{"type": "Marker", "tag": "A"}]}]})");
    Write("scenes/B.json", R"({"objects": [{"name": "b", "components": [{"type": "Marker", "tag": "B"}]}]})");
    // The file exists and is valid JSON, so it gets past the name check and fails only when its
    // unknown component type is met.
    Write("scenes/Broken.json", R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})");
    // A real file outside the scenes folder, so that refusing a path to it shows the name being
    // rejected and not just a file that is absent.
    Write("elsewhere/C.json", R"({"objects": []})");
    library = std::make_unique<engine::TemplateLibrary>(registry, loop, root);
    project = std::make_unique<engine::Context>(registry, projectScene);
    project->Compose();
    // The loop takes ownership of the director and hands back a reference to its system type. The
    // pointer kept here stays valid as long as the loop does.
    director = &static_cast<Core::SceneDirector&>(
        loop.AddSystem(std::make_unique<Core::SceneDirector>(loop, *library, *project)));
  }
  void TearDown() override {
    // The library is released before the folder it reads from is deleted.
    library.reset();
    std::filesystem::remove_all(root);
  }
};

TEST_F(DirectorFixture, ALoadReplacesTheSceneAtTheStartOfTheNextFrame) {
  auto a = director->LoadSceneAsync("A");
  ASSERT_TRUE(a);
  // The call only queues the load. Scenes stay as they are until the next frame starts, so callers
  // have to wait for the operation.
  EXPECT_FALSE(a->IsDone());
  loop.RunFrames(1);
  EXPECT_TRUE(a->IsDone());
  EXPECT_FALSE(a->Failed());
  EXPECT_EQ(director->CurrentScene()->Name(), "A");
  EXPECT_EQ(loop.ActiveScene(), director->CurrentScene());

  auto b = director->LoadSceneAsync("B");
  loop.RunFrames(1);
  EXPECT_TRUE(b->IsDone());
  EXPECT_EQ(director->CurrentScene()->Name(), "B");
  // By the end of the frame that brings in B, A can no longer be found by name.
  EXPECT_EQ(loop.FindScene("A"), nullptr);
  // A never updates beside B: it leaves the frame as B wakes, and is freed at its end.
  EXPECT_EQ(events, (std::vector<std::string>{"create A", "update A", "create B", "update B", "destroy A"}));
}

TEST_F(DirectorFixture, NamesThatAreNoSceneFileAreRefused) {
  // Covers an empty name, a missing file, and names with slashes, backslashes, dots or a colon,
  // which could lead out of the scenes folder on some platform.
  for (const char* name : {"", "Missing", "../elsewhere/C", "elsewhere/C", "scenes/A", "..", "A\\..", "C:A"}) {
    EXPECT_EQ(director->LoadSceneAsync(name), nullptr) << name;
  }
  // Runs a frame to show that the refused names left no load waiting: there is still no current
  // scene.
  loop.RunFrames(1);
  EXPECT_EQ(director->CurrentScene(), nullptr);
}

TEST_F(DirectorFixture, ABrokenSceneIsLoggedAndTheCurrentOneStays) {
  director->LoadSceneAsync("A");
  loop.RunFrames(1);
  engine::log::LogCapture log;
  // An operation is returned here, unlike for a refused name, since the fault shows only once the
  // file is built.
  auto broken = director->LoadSceneAsync("Broken");
  loop.RunFrames(2);
  // A failed load also counts as done, so code waiting on it, such as the loading view, is not
  // left waiting. Failed tells the two outcomes apart.
  EXPECT_TRUE(broken->IsDone());
  EXPECT_TRUE(broken->Failed());
  EXPECT_EQ(director->CurrentScene()->Name(), "A");
  EXPECT_EQ(loop.ActiveScene(), director->CurrentScene());
  // Two frames have run but one error is logged, so the load is not tried again.
  ASSERT_EQ(log.Texts(Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(Level::Error)[0].find("Scene 'Broken' failed to load: scenes/Broken.json"), std::string::npos)
      << log.Texts(Level::Error)[0];
}

TEST_F(DirectorFixture, TheLoaderShowsTheViewUntilTheDirectorIsDone) {
  // View and loader live in the project scene, which the director does not replace, so they last
  // through the change of scene.
  auto& view = projectScene.CreateObject("View").AddComponent<Core::SceneLoaderView>();
  auto& loader = projectScene.CreateObject("Loader").AddComponent<Core::SceneLoader>();
  view.Deactivate();
  // The real director takes the place of the scripted loads here, through the same interface.
  loader.Construct(view, *director);
  ASSERT_TRUE(loader.Load("A"));
  EXPECT_TRUE(view.IsShown());
  loop.RunFrames(1);  // the load is carried out and seen done in this frame
  EXPECT_EQ(director->CurrentScene()->Name(), "A");
  EXPECT_FALSE(view.IsShown());
}

}  // namespace
