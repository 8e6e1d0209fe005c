// Loading templates and scenes: every field kind, references, nesting with
// overrides, scene files, and the exact message each kind of bad file gets.

#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/installer.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "tests/engine/data/test_components.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using namespace testdata;
using engine::GameObject;

// Binds nothing. It exists so that the name listed in the scene file has a registered installer
// behind it.
class PlainInstaller final : public engine::Installer {
 public:
  void InstallBindings() override {}
};

// Registers the component types and the installer before a test body runs, since files refer to
// both by name. The library is declared last because it takes the registry and the loop, and so it
// is also destroyed first.
struct LoaderTest : ::testing::Test {
  LoaderTest() {
    RegisterTestComponents(registry);
    registry.RegisterInstaller<PlainInstaller>("PlainInstaller");
  }
  engine::Registry registry;
  engine::Loop loop;
  engine::TemplateLibrary library{registry, loop, std::filesystem::path(TARVIX_DATA_FIXTURES) / "content"};
};

TEST_F(LoaderTest, EveryFieldKindLoads) {
  GameObject& rig = library.Load("prefabs/every_field.json");
  EXPECT_EQ(rig.Name(), "Rig");
  EXPECT_EQ(rig.Layer(), 4);
  EXPECT_EQ(rig.GetTransform().LocalPosition(), engine::Vec3(1, 2, 0));
  EXPECT_FLOAT_EQ(rig.GetTransform().LocalRotation(), 30);
  // The negative x must survive: a mirrored object is a valid scale, not an error.
  EXPECT_EQ(rig.GetTransform().LocalScale(), engine::Vec3(-1, 1, 1));
  EXPECT_FALSE(rig.ActiveInHierarchy()) << "a loaded template stays dormant";

  GameObject& arm = *rig.FindChild("Arm");
  GameObject& hand = *rig.FindChild("Arm/Hand");
  EXPECT_FALSE(arm.ActiveSelf());
  EXPECT_EQ(hand.Layer(), 3);
  EXPECT_FALSE(hand.GetComponent<Target>()->Enabled());

  const auto& e = *rig.GetComponent<Everything>();
  EXPECT_FLOAT_EQ(e._baseSpeed, 4);
  EXPECT_TRUE(e._flag);
  EXPECT_EQ(e._count, -12);
  // 4000000000 is above 2147483647, the largest signed 32-bit value, so it would not survive being
  // read through a signed integer.
  EXPECT_EQ(e._mask, 4000000000u);
  EXPECT_FLOAT_EQ(e._ratio, 0.25f);
  EXPECT_DOUBLE_EQ(e._precise, 1e-9);
  EXPECT_EQ(e._label, "rig");
  // Angry has the value 5 but stands third in the list, so a loader that stored the position would
  // give 2 and fail here.
  EXPECT_EQ(e._mood, Mood::Angry);
  EXPECT_EQ(e._offset, engine::Vec2(1.5f, -2));
  EXPECT_EQ(e._point, engine::Vec3(1, 2, 3));
  EXPECT_EQ(e._cell, engine::Vec2i(4, 5));
  EXPECT_EQ(e._voxel, engine::Vec3i(1, 2, 3));
  // The alpha is one byte, 128, scaled to 128/255, about 0.502. The outer parentheses keep the
  // commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(e._tint, (engine::Color{1, 0, 0, 128.0f / 255.0f}));
  EXPECT_EQ(e._object.Get(), &hand);
  EXPECT_EQ(e._transform.Get(), &arm.GetTransform());
  EXPECT_EQ(e._target.Get(), hand.GetComponent<Target>());
  // A reference typed as an interface is filled from the component that implements it, converted
  // to the address of its IHit part.
  EXPECT_EQ(e._hittable.Get(), static_cast<IHit*>(hand.GetComponent<Target>()));
  GameObject& prefab = library.Load("prefabs/target.json");
  // The reference into another file leads to that file's one template, the same object a direct
  // load returns, and not to a private copy.
  EXPECT_EQ(e._prefab.Get(), prefab.GetComponent<Target>());
  EXPECT_EQ(e._prefab->_hits, 3);
  EXPECT_EQ(e._numbers, (std::vector<float>{1, 2.5f, 3}));
  EXPECT_EQ(e._pair.Type, Mood::Scared);
  EXPECT_EQ(e._pair.Sprite.Get(), &rig);
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(e._pairs.size(), 2u);
  EXPECT_EQ(e._pairs[0].Type, Mood::Scared);
  EXPECT_EQ(e._pairs[0].Sprite.Get(), &arm);
  EXPECT_EQ(e._pairs[1].Type, Mood::Calm);
  // An element with no sprite holds an empty reference, which tests as false.
  EXPECT_FALSE(e._pairs[1].Sprite);
  ASSERT_EQ(e._targets.size(), 2u);
  EXPECT_EQ(e._targets[0].Get(), hand.GetComponent<Target>());
  EXPECT_EQ(e._targets[1].Get(), prefab.GetComponent<Target>());
  EXPECT_EQ(e._corners[1], engine::Vec2(2, 1));

  // Fields left out keep the constructor's defaults.
  const auto& plain = *rig.FindChild("Plain")->GetComponent<Everything>();
  // This and the next checks repeat the member initialisers of Everything and Base, so changing a
  // default there means changing it here.
  EXPECT_EQ(plain._count, 7);
  EXPECT_FLOAT_EQ(plain._baseSpeed, 2.5f);
  EXPECT_EQ(plain._label, "none");
  EXPECT_EQ(plain._tint, engine::Color::White());
  EXPECT_EQ(plain.created, 0) << "no hook runs on a template";
}

TEST_F(LoaderTest, NestedTemplateTakesOverridesAndKeepsItsOwnReferences) {
  GameObject& holder = library.Load("prefabs/nested.json");
  GameObject& inner = *holder.FindChild("Inner");
  EXPECT_FALSE(inner.ActiveSelf());
  // Set by the node in the nesting file, which places its copy without touching the nested
  // template.
  EXPECT_EQ(inner.GetTransform().LocalPosition(), engine::Vec3(9, 9, 0));
  EXPECT_EQ(inner.Layer(), 4) << "what the node does not say comes from the nested file";

  const auto& e = *inner.GetComponent<Everything>();
  EXPECT_EQ(e._count, 99);
  // The nested file fills this list with two targets. An override replaces the whole list, so an
  // empty one clears it instead of adding nothing.
  EXPECT_TRUE(e._targets.empty());
  EXPECT_EQ(e._label, "rig");
  GameObject& hand = *inner.FindChild("Arm/Hand");
  EXPECT_EQ(e._object.Get(), &hand) << "references inside the nested copy point into the copy";
  // The override reaches a component two levels down inside the nested copy, not just the one on
  // its root.
  EXPECT_EQ(hand.GetComponent<Target>()->_hits, 42);
  // The nested file disables this component, so the override has turned it back on.
  EXPECT_TRUE(hand.GetComponent<Target>()->Enabled());

  const auto& outer = *holder.GetComponent<Everything>();
  // The outer file can refer to objects that only exist once the nested template has been copied
  // in, and it gets the copy's objects, not those of the nested file.
  EXPECT_EQ(outer._target.Get(), hand.GetComponent<Target>());
  EXPECT_EQ(outer._object.Get(), &inner);

  const auto& original = *library.Load("prefabs/every_field.json").GetComponent<Everything>();
  // Loads the nested file on its own after the override to 99 was applied, and still finds its
  // authored -12.
  EXPECT_EQ(original._count, -12) << "overrides never touch the nested file itself";
}

TEST_F(LoaderTest, SceneFileBuildsDormantRootsAndListsInstallers) {
  engine::LoadedScene loaded = engine::LoadScene(library, "scenes/level.json");
  engine::Scene& scene = loaded.GetScene();
  EXPECT_EQ(scene.Name(), "Level");
  // Stops the test here if the count is wrong, because the roots are indexed below.
  ASSERT_EQ(scene.Roots().size(), 3u);
  ASSERT_EQ(loaded.Installers().size(), 1u);
  EXPECT_EQ(loaded.Installers()[0].name, "PlainInstaller");
  GameObject& world = *scene.Roots()[0];
  auto& e = *world.GetComponent<Everything>();
  // The first root refers to an object under the second, so a reference may point forward to
  // something listed later in the file.
  EXPECT_EQ(e._object.Get(), scene.Roots()[1]->FindChild("Label"));
  EXPECT_EQ(e._prefab.Get(), library.Load("prefabs/target.json").GetComponent<Target>());
  EXPECT_EQ(scene.Roots()[2]->Name(), "Spawned");
  EXPECT_EQ(scene.Roots()[2]->GetComponent<Target>()->_hits, 3);

  // Taken before and after Activate: loading fills the fields but runs no OnCreate, and activation
  // then runs it exactly once.
  EXPECT_EQ(e.created, 0);
  loaded.Activate();
  EXPECT_EQ(e.created, 1);
  EXPECT_TRUE(world.ActiveInHierarchy());
  EXPECT_FALSE(scene.Roots()[1]->ActiveSelf()) << "an inactive root stays inactive";
}

// One row per kind of bad file, with the exact message it gets.
struct Broken {
  // Relative to the broken folder, and also the start of the message, since each error opens with
  // the file it was found in.
  const char* file;
  // The full text of the exception: file, then the place in the JSON, then the detail. For example
  // /components/0/_ratio is the field _ratio of the first component, and a lone / stands for the
  // document as a whole.
  const char* message;
};
// Two tests read this table: one loads each row, and the other expects a check of the whole folder
// to report exactly these messages plus a few of its own. A new broken file therefore needs a row
// here, and a new row needs its file.
const Broken kBroken[] = {
    {"prefabs/unknown_component.json", "prefabs/unknown_component.json: /components/0/type: unknown component type 'Nope'"},
    {"prefabs/unknown_field.json", "prefabs/unknown_field.json: /components/0/_speed: unknown field '_speed' of Everything"},
    {"prefabs/wrong_type.json", "prefabs/wrong_type.json: /components/0/_ratio: expected number, found string \"fast\""},
    {"prefabs/int_range.json",
     "prefabs/int_range.json: /components/0/_count: expected 32-bit integer, found number 3000000000 (out of range)"},
    {"prefabs/int_fraction.json",
     "prefabs/int_fraction.json: /components/0/_count: expected 32-bit integer, found number 1.5 (not a whole number)"},
    {"prefabs/bad_enum.json",
     "prefabs/bad_enum.json: /components/0/_mood: 'Happy' is not a member of enumeration Mood (expected one of Calm, "
     "Scared, Angry, or a number)"},
    {"prefabs/short_vector.json", "prefabs/short_vector.json: /components/0/_point: expected 3-vector [x, y, z], found an array of 2"},
    {"prefabs/bad_colour.json",
     "prefabs/bad_colour.json: /components/0/_tint: expected colour [r, g, b(, a)] from 0 to 1 or \"#rrggbb(aa)\", found "
     "string \"red\""},
    {"prefabs/record_field.json",
     "prefabs/record_field.json: /components/0/_pair/Colour: unknown field 'Colour' of record testdata::Pair"},
    {"prefabs/array_size.json",
     "prefabs/array_size.json: /components/0/_corners: expected list of 2 x 2-vector [x, y], found an array of 1"},
    {"prefabs/dangling_object.json",
     "prefabs/dangling_object.json: /components/0/_object: dangling reference: no object at path 'Arm/Nose' in this file"},
    {"prefabs/dangling_component.json",
     "prefabs/dangling_component.json: /components/0/_target: dangling reference: no testdata::Target component on 'Arm'"},
    {"prefabs/wrong_component.json",
     "prefabs/wrong_component.json: /components/0/_target: component Everything on 'Arm' is not a testdata::Target"},
    {"prefabs/missing_template.json", "prefabs/missing_template.json: /children/0/template: template file 'prefabs/missing.json' not found"},
    {"prefabs/escaping_path.json",
     "prefabs/escaping_path.json: /children/0/template: file path '../outside.json' leaves the content folder"},
    {"prefabs/self.json", "prefabs/self.json: /: template files include each other: prefabs/self.json -> prefabs/self.json"},
    {"prefabs/unknown_layer.json",
     "prefabs/unknown_layer.json: /layer: unknown layer 'Nowhere' (expected a layer name or 0 to 31)"},
    {"prefabs/unknown_key.json",
     "prefabs/unknown_key.json: /nmae: unknown key 'nmae' (expected one of name, active, layer, transform, components, "
     "children, template, overrides)"},
    {"prefabs/far_position.json",
     "prefabs/far_position.json: /transform/position/0: expected a number from -10000 to 10000, found number 1e+308"},
    {"prefabs/huge_number.json",
     "prefabs/huge_number.json: /components/0/_ratio: expected a number from -1000000 to 1000000, found number 1e+308"},
    {"prefabs/float_overflow.json",
     "prefabs/float_overflow.json: /components/0/_point/1: expected a number from -1000000 to 1000000, found number 1e+39"},
    {"prefabs/number_overflow.json",
     "prefabs/number_overflow.json: /: invalid JSON: number overflow parsing '1e999'"},
    {"prefabs/syntax.json",
     "prefabs/syntax.json: /: invalid JSON: parse error at line 4, column 1: syntax error while parsing value - unexpected "
     "'}'; expected '[', '{', or a literal"},
};

// Adds a second library over the broken folder, on the same registry and loop. The base fixture is
// complete by then, so the types are already registered.
struct BrokenTest : LoaderTest {
  engine::TemplateLibrary broken{registry, loop, std::filesystem::path(TARVIX_DATA_FIXTURES) / "broken"};
};

TEST_F(BrokenTest, EachBadTemplateFailsWithItsMessageAndLeavesNothing) {
  for (const Broken& row : kBroken) {
    SCOPED_TRACE(row.file);
    try {
      broken.Load(row.file);
      // ADD_FAILURE records the failure without leaving the loop, so the remaining rows are still
      // tried.
      ADD_FAILURE() << "loaded without an error";
    } catch (const engine::ContentError& e) {
      // Wrapped in a string because comparing two character pointers with EXPECT_EQ would compare
      // addresses, not text.
      EXPECT_EQ(std::string(e.what()), row.message);
    }
    // Find only looks up what the library already holds, so a null result shows that the failed
    // load left no entry behind.
    EXPECT_EQ(broken.Find(row.file), nullptr) << "nothing half-loaded stays";
  }
}

TEST_F(BrokenTest, BadSceneFailsAndIsGoneByTheEndOfTheFrame) {
  // Scene files fail in places that templates do not have: the installers list, and references
  // between the objects of the scene.
  const std::pair<const char*, const char*> rows[] = {
      {"scenes/bad_installer.json", "scenes/bad_installer.json: /installers/0: unknown installer 'Nope'"},
      {"scenes/dangling.json",
       "scenes/dangling.json: /objects/0/components/0/_object: dangling reference: no object at path 'B' in this file"},
  };
  for (const auto& [file, message] : rows) {
    SCOPED_TRACE(file);
    try {
      engine::LoadScene(broken, file);
      ADD_FAILURE() << "loaded without an error";
    } catch (const engine::ContentError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A scene abandoned by a failed load is not required to vanish at once; the check waits for one
  // frame to finish before it looks.
  loop.RunFrames(1);
  EXPECT_TRUE(loop.Scenes().empty());
}

TEST_F(BrokenTest, CheckContentReportsEveryErrorOnceAndCleanFoldersPass) {
  // Errors in the folder that kBroken does not list: the two bad scenes and a sound file, which
  // shows that the check reads more than prefabs and scenes.
  std::vector<std::string> expected = {
      "scenes/bad_installer.json: /installers/0: unknown installer 'Nope'",
      "scenes/dangling.json: /objects/0/components/0/_object: dangling reference: no object at path 'B' in this file",
      "sounds/recipe.json: /: invalid JSON: parse error at line 2, column 1: syntax error while parsing array - "
      "unexpected end of input; expected ']'"};
  for (const Broken& row : kBroken) expected.emplace_back(row.message);
  // Both lists are sorted, so the test does not depend on the order in which the check walks the
  // folder.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> found = engine::CheckContent(registry, std::filesystem::path(TARVIX_DATA_FIXTURES) / "broken");
  std::sort(found.begin(), found.end());
  // Comparing whole lists also catches duplicates: an error reported twice makes the found list
  // longer than the expected one.
  EXPECT_EQ(found, expected);

  EXPECT_TRUE(engine::CheckContent(registry, std::filesystem::path(TARVIX_DATA_FIXTURES) / "content").empty());
  // A folder that does not exist gives an empty list and not an exception, so an empty result
  // alone does not prove that files were read.
  EXPECT_TRUE(engine::CheckContent(registry, std::filesystem::path(TARVIX_DATA_FIXTURES) / "no_such_folder").empty());
}

// A tree nested far deeper than any authored one is refused with its depth
// before it can exhaust the stack (50,000 levels did, in play and in the
// check); so is a chain of template files each nesting the next.
TEST_F(LoaderTest, NestingIsBoundedInAFileAndAcrossFiles) {
  // Builds a root with the given number of levels below it: nest(2) is {"children": [{"children":
  // [{}]}]}. The root is level 0, so nest(128) holds 129 objects.
  auto nest = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"children": [)";
    text += "{}";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
  };
  // The deepest tree still accepted. LoadText takes the content directly, so the path is only a
  // name and no such file is needed on disk.
  EXPECT_NO_THROW(library.LoadText("prefabs/deep_ok.json", nest(128)));
  // One level past the limit, and one far past it, must fail in the same way.
  for (int depth : {129, 50000}) {
    SCOPED_TRACE(depth);
    try {
      library.LoadText("prefabs/deep_" + std::to_string(depth) + ".json", nest(depth));
      ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
      EXPECT_NE(e.Detail().find("objects are nested more than 128 levels deep"), std::string::npos) << e.Detail();
      // The error names the first object past the limit, however deep the text goes on. Each level
      // adds the 11 characters of /children/0, so the path has 11 * 129 = 1419 characters for both
      // depths.
      EXPECT_EQ(e.JsonPath().size(), std::string("/children/0").size() * 129);
    }
  }

  // Files of 40 levels each nesting the next: loaded last to first, each on
  // its own, every file is shallow, but the fourth from the end would hold
  // 160 levels. Loaded first to last, 20 files load inside each other.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarvix_nesting_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "prefabs");
  auto link = [](int i) { return "prefabs/link" + std::to_string(i) + ".json"; };
  for (int i = 0; i < 20; ++i) {
    std::string text = nest(40);
    // The innermost object is the only empty one in the text, so the search finds exactly that
    // spot and turns it into a node nesting the next file. The last file keeps its empty object
    // and ends the chain.
    if (i < 19) text.replace(text.find("{}"), 2, R"({"template": ")" + link(i + 1) + R"("})");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // library reads it.
    std::ofstream(folder / link(i)) << text;
  }
  engine::TemplateLibrary shallowFirst(registry, loop, folder);
  // The depths add up along the chain: link 19 holds 40 levels, link 18 holds 80 and link 17 holds
  // 120, all within the limit of 128.
  for (int i = 19; i >= 17; --i) EXPECT_NO_THROW(shallowFirst.Load(link(i))) << link(i);
  EXPECT_THROW(shallowFirst.Load(link(16)), engine::ContentError) << "160 levels";
  // A fresh library holds none of the files loaded above, so loading the first one has to load the
  // others inside it.
  engine::TemplateLibrary deepFirst(registry, loop, folder);
  EXPECT_THROW(deepFirst.Load(link(0)), engine::ContentError);
  std::filesystem::remove_all(folder);
}

TEST_F(LoaderTest, FilePathsMustStayInsideTheContentFolder) {
  // The third path enters a folder and then climbs two, ending one level above the content folder,
  // so looking only at how a path begins would miss it.
  for (const char* path : {"/etc/passwd", "../fixtures/content/prefabs/target.json", "prefabs/../../x.json", ""}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(library.Load(path), engine::ContentError);
  }
  // Compares addresses: two spellings of one file share a single template. Otherwise references to
  // it could lead to different objects.
  EXPECT_EQ(&library.Load("prefabs/./target.json"), &library.Load("prefabs/target.json"));
}

// A component takes the role its type was registered with wherever the
// registry makes it (a loaded template, a copy); the object counts its
// scripted components as they come and go.
struct Prop final : engine::Component {};

TEST_F(LoaderTest, ComponentsTakeTheirRegisteredRoleAndObjectsCountThem) {
  registry.Register<Prop>("Prop", engine::ComponentRole::Scenery);
  // Registering again with the same name and role is harmless, so setup code may run twice.
  EXPECT_NO_THROW(registry.Register<Prop>("Prop", engine::ComponentRole::Scenery));
  // Leaving the role out means Scripted, which contradicts the Scenery given before.
  EXPECT_THROW(registry.Register<Prop>("Prop"), std::logic_error) << "one type, two roles";

  engine::Scene& scene = loop.CreateScene("Roles");
  GameObject& wall = scene.CreateObject("Wall");
  wall.AddSceneryComponent<Prop>();
  EXPECT_TRUE(wall.IsScenery());
  auto& script = wall.AddComponent<Target>();
  EXPECT_EQ(script.Role(), engine::ComponentRole::Scripted) << "made in code: scripted";
  // One scripted component is enough to stop the whole object from being scenery, whatever else it
  // carries.
  EXPECT_FALSE(wall.IsScenery());

  // The registry makes the components of the copy, so their roles come from the registration of
  // each type.
  GameObject& copy = engine::Instantiate(registry, wall, scene);
  EXPECT_EQ(copy.GetComponent<Prop>()->Role(), engine::ComponentRole::Scenery);
  EXPECT_EQ(copy.GetComponent<Target>()->Role(), engine::ComponentRole::Scripted);
  EXPECT_FALSE(copy.IsScenery());
  engine::Destroy(*copy.GetComponent<Target>());
  // Destroy only marks the component. It still counts as scripted until the flush removes it.
  loop.FlushDestroys();
  EXPECT_TRUE(copy.IsScenery()) << "the scripted part is gone";

  // Changing the role of a component already on an object must correct the object's count as well,
  // since nothing is added or removed here.
  script.SetRole(engine::ComponentRole::Scenery);
  EXPECT_TRUE(wall.IsScenery());
  // SetRole changed one component, not the type, so a loaded Target is still scripted.
  EXPECT_FALSE(library.Load("prefabs/target.json").IsScenery()) << "loaded with the test's scripted types";
}

}  // namespace
