// The real project context (content/context/ProjectContext.json) and the
// real hub: what start-up composes, in which order, and what every scene
// shares.

#include "app/application.h"
#include "core/audio/global_audio.h"
#include "core/audio/reception_audio.h"
#include "core/coins/coins_service.h"
#include "core/install/project_installers.h"
#include "core/persistence/session_progress_service.h"
#include "core/runtime/app_settings_service.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/settings/game_settings_service.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/inject/context.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/layers.h"
#include "engine/data/loader.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using engine::platform::Device;
using GlobalAudio = Core::AudioService<Core::GlobalSoundType, Core::GlobalMusicType>;

// The analytics service as its module will bind it: it notes what the
// project's services looked like when the container started it.
struct ProbeAnalytics {
  // Static because the container creates the service itself, so the test has no instance to hand a
  // callback to. It must be set before Compose whenever ProbeAnalytics is bound, since calling an
  // empty std::function throws std::bad_function_call.
  static inline std::function<void()> onInitialize;
  void Initialize() { onInitialize(); }
};

// Gives each test its own folder, named after the running test, so one test's saves are not read
// by another. It must be built while a test is running, because current_test_info() is null
// otherwise.
struct TempDataFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tarvix_app_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  TempDataFolder() {
    // Clears what a run that ended before its destructor may have left, so the test starts with an
    // empty folder.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    engine::platform::SetDataFolder(path.string());
  }
  ~TempDataFolder() {
    // Unset before the removal, so the global setting does not go on naming a deleted folder.
    engine::platform::SetDataFolder({});
    std::filesystem::remove_all(path);
  }
};

// Member order matters: data is built first and destroyed last, and loop outlives the application
// that was constructed with it.
struct AppFixture : ::testing::Test {
  TempDataFolder data;
  engine::Loop loop;
  std::unique_ptr<app::Application> application;

  void SetUp() override {
    // Device state is static and shared by the whole process, so values set by an earlier test
    // would otherwise carry over.
    Device::Reset();
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    application = std::make_unique<app::Application>(loop);
  }
  void TearDown() override {
    // The application goes first, while the binder and the callback are still in place. Both are
    // static: a binder left behind would make the next test's Compose bind ProbeAnalytics, and its
    // Initialize would then call an empty function.
    application.reset();
    Core::AnalyticsInstaller::Binder() = nullptr;
    ProbeAnalytics::onInitialize = nullptr;
  }
};

// Both probes append to one vector during Compose, so its final content shows the order as well as
// the number of calls.
TEST_F(AppFixture, StartUpComposesTheProjectServicesInOrder) {
  std::vector<std::string> order;
  Core::AnalyticsInstaller::UseService<ProbeAnalytics>();
  // Runs inside Compose, so the project context must already be reachable through the application
  // by then. It captures the local vector by reference, which is why TearDown clears it.
  ProbeAnalytics::onInitialize = [&] {
    engine::Context& project = application->ProjectContext();
    auto& audio = project.Resolve<GlobalAudio>();
    order.push_back(std::string("analytics; global audio ") + (audio.IsInitialized() ? "initialised" : "not initialised"));
  };
  // Starts from a value other than the 60 expected below, so that check fails unless start-up
  // really sets the frame rate.
  Device::SetTargetFrameRate(30);
  // Music off in the saved settings: the global service must read it after
  // the settings service took the saved record.
  {
    // Writes into the fixture's temporary folder. The inner scope destroys this service before
    // Compose reads the record.
    Core::SaveLoadService save;
    save.SettingsData->IsMusic = false;
    save.SaveSettings();
  }
  application->Compose([&](engine::Context& project) {
    // Added before the installers bind: it runs first of the initialisables.
    project.AddStartupInitializable([&] { order.push_back("first initialisable"); });
  });
  engine::Context& project = application->ProjectContext();

  // Whole-vector equality also fails if either callback runs twice or not at all.
  EXPECT_EQ(order, (std::vector<std::string>{"first initialisable", "analytics; global audio initialised"}));
  // Settings applied; the music switch was read from the save by the global service.
  EXPECT_EQ(Device::TargetFrameRate(), 60);
  EXPECT_EQ(Device::SleepTimeout(), Device::kNeverSleep);
  EXPECT_FALSE(Device::MultiTouchEnabled());
  EXPECT_FALSE(project.Resolve<Core::GameSettingsService>().MusicIsOn());
  // The binding is looked up by its base type, and the cast is unchecked: it is valid only while
  // the installer binds a GlobalAudioService here.
  auto& global = static_cast<Core::GlobalAudioService&>(
      project.Resolve<GlobalAudio>());
  EXPECT_TRUE(global.GetGameObject().GetComponent<engine::AudioSource>()->mute);
  // The loading view exists from start-up, hidden.
  auto& view = project.Resolve<Core::SceneLoaderView>();
  EXPECT_FALSE(view.IsShown());
  EXPECT_EQ(&project.Resolve<Core::SceneLoader>().GetScene(), &application->ProjectScene());
  // Only the session progress reaches the save service.
  EXPECT_FALSE(project.IsBound(typeid(Core::SaveLoadService)));
}

// Addresses are compared, not values: a scene must resolve the very objects the project owns,
// while the hub audio must come from the scene's own context.
TEST_F(AppFixture, EveryScenesSeesTheSameProjectServicesAndItsOwnHubAudio) {
  application->Compose();
  engine::Context& project = application->ProjectContext();
  using HubAudio = Core::AudioService<Core::ReceptionSoundType, Core::ReceptionMusicType>;
  std::vector<HubAudio*> hubAudio;
  // The second visit starts the same scene again while it is current, which must still build a
  // fresh hub audio service.
  for (int visit = 0; visit < 2; ++visit) {
    ASSERT_TRUE(application->StartScene("Reception"));
    loop.RunFrames(2);
    ASSERT_NE(application->CurrentScene(), nullptr);
    ASSERT_EQ(application->CurrentScene()->Name(), "Reception");
    // Fetched anew on each visit, because the context belongs to the scene just started.
    engine::Context& scene = *application->SceneContext();
    EXPECT_EQ(scene.Parent(), &project);
    EXPECT_EQ(&scene.Resolve<Core::CoinsService>(), &project.Resolve<Core::CoinsService>());
    EXPECT_EQ(&scene.Resolve<Core::GameSettingsService>(), &project.Resolve<Core::GameSettingsService>());
    EXPECT_EQ(&scene.Resolve<Core::SessionProgressService>(), &project.Resolve<Core::SessionProgressService>());
    EXPECT_EQ(&scene.Resolve<Core::SceneLoader>(), &project.Resolve<Core::SceneLoader>());
    EXPECT_EQ(&scene.Resolve<GlobalAudio>(),
              &project.Resolve<GlobalAudio>());
    // The project must not know the hub audio, otherwise the scene could be getting it from its
    // parent.
    EXPECT_EQ(project.TryResolve<HubAudio>(), nullptr);
    hubAudio.push_back(&scene.Resolve<HubAudio>());
    EXPECT_TRUE(hubAudio.back()->IsInitialized());
    EXPECT_EQ(&hubAudio.back()->GetScene(), application->CurrentScene());
  }
  // Only the addresses are compared. The first pointer belongs to the earlier visit's scene and
  // must not be dereferenced here.
  EXPECT_NE(hubAudio[0], hubAudio[1]);
}

TEST_F(AppFixture, ASiblingGameIsNotFoundAndTheHubStays) {
  application->Compose();
  ASSERT_TRUE(application->StartScene("Reception"));
  loop.RunFrames(1);
  // Capturing starts after the hub has loaded, so the exact list below holds warnings from the
  // refused names alone.
  engine::log::LogCapture log;
  // The last two are paths instead of plain names. The first of them climbs out to the real
  // project context file, so joining a name to a folder without checking it would find a file.
  for (const char* name : {"Wobrix", "Lentaro", "Sivrane", "Hoskel", "../context/ProjectContext", "scenes/Reception"}) {
    EXPECT_FALSE(application->StartScene(name)) << name;
  }
  // Gives anything a refused call might have queued a frame to take effect before the hub is
  // checked.
  loop.RunFrames(1);
  EXPECT_EQ(application->CurrentScene()->Name(), "Reception");
  EXPECT_FALSE(application->ProjectContext().Resolve<Core::SceneLoaderView>().IsShown());
  EXPECT_EQ(log.Texts(engine::log::Level::Warning),
            (std::vector<std::string>{"Scene not found: Wobrix", "Scene not found: Lentaro", "Scene not found: Sivrane",
                                      "Scene not found: Hoskel", "Scene not found: ../context/ProjectContext",
                                      "Scene not found: scenes/Reception"}));
}

// The first half checks that good settings reach the layers and physics, the second that a refused
// file throws and leaves both loops' layers as they were.
TEST_F(AppFixture, ProjectSettingsApplyBeforeTheContextAndABadFileStopsStartUp) {
  // Layers and gravity are cleared first, so the values checked below can only come from Compose.
  engine::Layers::Reset();
  engine::PhysicsWorld::ProjectSettings().gravity = {0, 0};
  application->Compose();
  // Templates and scene presets name the project's layers.
  EXPECT_EQ(engine::Layers::NameToLayer("Bullet"), 6);
  EXPECT_EQ(engine::Layers::NameToLayer("Layer 2"), 3);
  EXPECT_FLOAT_EQ(engine::PhysicsWorld::ProjectSettings().gravity.y, -9.81f);

  const std::filesystem::path previous = engine::DefaultContentRoot();
  const std::filesystem::path broken = data.path / "content";
  std::filesystem::create_directories(broken);
  // Two names where 32 are required: valid JSON, so the refusal comes from the check on the list
  // and not from the parser.
  std::ofstream(broken / "project.json") << R"({"layers": ["Default", "TransparentFX"]})";
  engine::SetDefaultContentRoot(broken);
  engine::Loop other;
  app::Application second(other);
  // Restored before Compose runs, so the second application must have taken its content root at
  // construction. Doing it here also keeps a throw from leaving the broken root set.
  engine::SetDefaultContentRoot(previous);
  try {
    second.Compose();
    ADD_FAILURE() << "a bad project.json composed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("project.json: $.layers: expected an array of 32 layer names"),
              std::string::npos)
        << e.what();
  }
  // Asked while the second loop is current, so -1 shows that the refused file gave it no layer
  // names.
  EXPECT_EQ(engine::Layers::NameToLayer("Bullet"), -1) << "a refused file changes nothing";
  // Makes the first loop current again until the end of the test.
  engine::Loop::Scope first(loop);
  EXPECT_EQ(engine::Layers::NameToLayer("Bullet"), 6) << "each loop keeps its own project's layers";
}

}  // namespace
