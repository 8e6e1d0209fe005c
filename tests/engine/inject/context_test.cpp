// The injection container: composition order, project services shared by
// scene contexts, scene services made anew per scene, and its errors.

#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::GameObject;

// One log shared by the services, components and installers below, so that a single comparison
// shows the order across all of them. The fixture clears it for each test.
std::vector<std::string> g_order;

struct Coins {
  int balance = 0;
};
// Logs its own creation, which shows when the container builds it.
struct Audio {
  explicit Audio(Coins& c) : coins(&c) { g_order.push_back("create Audio"); }
  Coins* coins;
};
struct Analytics {
  void Start() { g_order.push_back("initialisable Analytics"); }
};

class Shop final : public engine::Component {
 public:
  // Describe registers the price as data and Construct as the injection method. The container
  // finds the arguments by the parameter types, so adding a parameter adds a binding that some
  // context must provide.
  static void Describe(engine::TypeBuilder<Shop>& t) { t.Field("_price", &Shop::_price).Construct(&Shop::Construct); }
  void Construct(Coins& coins, Audio& audio) {
    coins_ = &coins;
    audio_ = &audio;
    g_order.push_back("inject Shop");
  }
  // Logs which of the two cases happened, so a wake-up before injection shows in the order and
  // does not pass unseen.
  void OnCreate() override { g_order.push_back(coins_ != nullptr ? "OnCreate Shop (injected)" : "OnCreate Shop"); }
  Coins* coins_ = nullptr;
  Audio* audio_ = nullptr;
  int _price = 1;
};

// A scene's own service, served from a template copy.
class SceneAudio final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SceneAudio>& t) { t.Construct(&SceneAudio::Construct); }
  void Construct(Coins& coins) { coins_ = &coins; }
  Coins* coins_ = nullptr;
};

class Factory final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Factory>& t) { t.Construct(&Factory::Construct); }
  // Asking for the Context itself yields the one doing the injecting, here the scene's and not the
  // project's.
  void Construct(engine::Context& container) { container_ = &container; }
  engine::Context* container_ = nullptr;
};

class ProjectInstaller final : public engine::Installer {
 public:
  void InstallBindings() override {
    g_order.push_back("bind Project");
    Container().Bind<Coins>().FromInstance(coins);
    // The factory takes its own dependency from the context it is handed, so Audio shares the
    // Coins bound above.
    Container().Bind<Audio>().FromFactory([](engine::Context& c) { return std::make_unique<Audio>(c.Resolve<Coins>()); });
    Container().Bind<Analytics>().FromNew();
    // Start is called while the context composes, after the OnCreated hooks.
    Container().AddStartupInitializable(&Analytics::Start);
  }
  void OnCreated() override { g_order.push_back("hook Project"); }
  Coins coins;
};

// Being a component as well lets the scene file fill in its template reference. The installers
// entry then points at it by object path and component name.
class SceneInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<SceneInstaller>& t) { t.Field("_audioTemplate", &SceneInstaller::_audioTemplate); }
  void InstallBindings() override {
    g_order.push_back("bind Scene");
    // The reference is followed here, so the loader must have filled it before the bindings are
    // installed.
    Container().Bind<SceneAudio>().FromTemplate(*_audioTemplate);
    // Served by the Factory already placed on an object of the scene; no new one is made.
    Container().Bind<Factory>().FromScene();
  }
  void OnCreate() override { g_order.push_back("OnCreate SceneInstaller"); }
  void OnCreated() override { g_order.push_back("hook Scene"); }
  engine::Ref<SceneAudio> _audioTemplate;
};

// Works without files on disk: the scenes and the one template come from text, so the library's
// folder is never read.
struct ContextTest : ::testing::Test {
  ContextTest() {
    g_order.clear();
    registry.Register<Shop>("Shop");
    registry.Register<SceneAudio>("SceneAudio");
    registry.Register<Factory>("Factory");
    registry.Register<SceneInstaller>("SceneInstaller");
    // Has to follow the registration of SceneAudio, whose name it uses, and to come before the
    // scenes, which refer to this path.
    library.LoadText("prefabs/audio.json", R"({"components": [{"type": "SceneAudio"}]})");
    project.AddInstaller(std::make_unique<ProjectInstaller>());
  }
  // The text is the same for every name, so two calls give two separate scenes with equal content.
  engine::LoadedScene LoadScene(const char* name) {
    return engine::LoadSceneText(library, name, R"({
      "installers": [{"path": "Context", "component": "SceneInstaller"}],
      "objects": [
        {"name": "Context", "components": [{"type": "SceneInstaller", "_audioTemplate": {"template": "prefabs/audio.json"}}]},
        {"name": "Shop", "components": [{"type": "Shop", "_price": 4}, {"type": "Factory"}]}
      ]})");
  }
  engine::Registry registry;
  engine::Loop loop;
  engine::TemplateLibrary library{registry, loop, "unused"};
  engine::Scene& projectScene = loop.CreateScene("Project");
  engine::Context project{registry, projectScene};
};

TEST_F(ContextTest, ComposesInOrderBindCreateInjectHooksInitialisables) {
  // The project goes first, because the scene's components ask for services that only the project
  // binds.
  project.Compose();
  engine::LoadedScene loaded = LoadScene("scenes/a.json");
  engine::Context scene(registry, loaded.GetScene(), &project);
  // Passing the loaded scene lets Compose wake it between injection and the hooks, so the test
  // makes no call to Activate.
  scene.Compose(&loaded);
  // Audio is built while the project composes, before anything has asked for it. The shop is
  // injected before the first OnCreate of the scene, although its object comes after the
  // installer's.
  EXPECT_EQ(g_order, (std::vector<std::string>{
                         "bind Project", "create Audio", "hook Project", "initialisable Analytics",  // project
                         "bind Scene", "inject Shop", "OnCreate SceneInstaller", "OnCreate Shop (injected)",
                         "hook Scene"}));
  Shop& shop = *loaded.GetScene().Roots()[1]->GetComponent<Shop>();
  EXPECT_EQ(shop.coins_, &project.Resolve<Coins>());
  EXPECT_EQ(shop._price, 4);
  EXPECT_EQ(loaded.GetScene().Roots()[1]->GetComponent<Factory>()->container_, &scene);
  // Resolving gives the very component that sits next to the shop in the scene.
  EXPECT_EQ(&scene.Resolve<Factory>(), loaded.GetScene().Roots()[1]->GetComponent<Factory>());
}

TEST_F(ContextTest, ProjectServicesAreSharedAndSceneServicesAreMadePerScene) {
  project.Compose();
  engine::LoadedScene a = LoadScene("scenes/a.json");
  engine::Context contextA(registry, a.GetScene(), &project);
  contextA.Compose(&a);
  engine::LoadedScene b = LoadScene("scenes/b.json");
  engine::Context contextB(registry, b.GetScene(), &project);
  contextB.Compose(&b);

  EXPECT_EQ(&contextA.Resolve<Coins>(), &contextB.Resolve<Coins>());
  EXPECT_EQ(&contextA.Resolve<Audio>(), &contextB.Resolve<Audio>());
  SceneAudio& audioA = contextA.Resolve<SceneAudio>();
  SceneAudio& audioB = contextB.Resolve<SceneAudio>();
  // Both contexts bind the same template, yet each gets its own copy, placed in its own scene.
  EXPECT_NE(&audioA, &audioB);
  EXPECT_EQ(&audioA.GetScene(), &a.GetScene());
  EXPECT_EQ(audioA.coins_, &project.Resolve<Coins>()) << "template copies bound at once are injected too";
  EXPECT_TRUE(audioA.GetGameObject().ActiveInHierarchy());
  // Lookup goes from a scene up to its project and not back down. TryResolve answers null where
  // Resolve would throw.
  EXPECT_EQ(project.TryResolve<SceneAudio>(), nullptr) << "the project never sees a scene's bindings";
}

TEST_F(ContextTest, CopiesMadeLaterThroughTheContainerAreInjectedBeforeTheyWake) {
  project.Compose();
  engine::LoadedScene a = LoadScene("scenes/a.json");
  engine::Context scene(registry, a.GetScene(), &project);
  scene.Compose(&a);
  const GameObject& shopTemplate = *a.GetScene().Roots()[1];
  // Drops the entries from composing, so the comparison below sees only what the copy causes.
  g_order.clear();
  // Goes through the context and not through engine::Instantiate, which is given no context to
  // inject from.
  GameObject& copy = scene.Instantiate(shopTemplate);
  EXPECT_EQ(g_order, (std::vector<std::string>{"inject Shop", "OnCreate Shop (injected)"}));
  EXPECT_EQ(copy.GetComponent<Shop>()->audio_, &project.Resolve<Audio>());
  Shop& shopCopy = scene.Instantiate(*shopTemplate.GetComponent<Shop>());
  // The price is a registered field and is copied: 4, not the default 1. The coins pointer is not
  // registered, so finding it set below shows that the copy was injected itself.
  EXPECT_EQ(shopCopy._price, 4);
  EXPECT_NE(shopCopy.coins_, nullptr);
}

TEST_F(ContextTest, ErrorsNameWhoAskedAndWhat) {
  // A scene context without its project: the shop asks for Coins, which nobody binds.
  engine::LoadedScene a = LoadScene("scenes/a.json");
  // No parent is given, so the search for Coins ends in this context.
  engine::Context orphan(registry, a.GetScene());
  try {
    orphan.Compose(&a);
    ADD_FAILURE() << "composed without its bindings";
  } catch (const engine::InjectError& e) {
    // The message names the component, its object and the missing type, with the namespace spelled
    // out. Moving Coins or renaming the object changes the expected text.
    EXPECT_STREQ(e.what(),
                 "Shop on 'Shop' asks for (anonymous namespace)::Coins in its Construct, but no context binds it");
  }

  engine::Context c(registry, projectScene);
  // The first binding is valid. The error belongs to the second one, even though both are the
  // same.
  c.Bind<Coins>().FromNew();
  try {
    c.Bind<Coins>().FromNew();
    ADD_FAILURE() << "bound twice";
  } catch (const engine::InjectError& e) {
    EXPECT_STREQ(e.what(), "Bindings are single: (anonymous namespace)::Coins is already bound in this context");
  }
  // Names a type but not where it comes from. That is only an error once the context composes,
  // because the source is given in a separate call.
  c.Bind<Analytics>();
  EXPECT_THROW(c.Compose(), engine::InjectError) << "a binding that nothing serves";
  // Audio was never bound here and there is no parent to ask, so Resolve throws.
  EXPECT_THROW(c.Resolve<Audio>(), engine::InjectError);
}

}  // namespace
