// Layer collision presets (adapt, put in force for the scene's life) and the ragdoll switch.

#include "core/physics/ragdoll_service.h"
#include "core/physics/scene_physics.h"
#include "engine/anim/animator.h"
#include "engine/anim/registration.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/registration.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <typeindex>

namespace {

using Core::LayerState;
using Core::ScenePhysics;
using Core::ScenePhysicsPreset;
using engine::CollisionMatrix;
using engine::Layers;

// Named layers 0, 1, 2 only (a small project); everything collides.
class LayerPresets : public ::testing::Test {
 protected:
  // Blanks all names first, so exactly three layers count. Three named layers give 3 + 2 + 1 = 6
  // pairs, the number that decides below whether a preset is adapted. The fixture's loop exists by
  // now, and the names are set for that loop.
  void SetUp() override {
    for (int i = 0; i < Layers::kCount; ++i) Layers::SetName(i, "");
    Layers::SetName(0, "Default");
    Layers::SetName(1, "Bullet");
    Layers::SetName(2, "Enemy");
    CollisionMatrix::Reset();
  }
  // Runs while the loop and its scene are still alive, as members are destroyed after it.
  void TearDown() override {
    Layers::Reset();
    CollisionMatrix::Reset();
  }
  // A snapshot of the rules in force, one mask per layer; two equal snapshots mean that no pair
  // differs.
  static std::array<std::uint32_t, 32> Masks() {
    std::array<std::uint32_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[static_cast<std::size_t>(i)] = CollisionMatrix::CollisionMask(i);
    return m;
  }
  // Applies `preset` through a ScenePhysics of a scene and returns it.
  ScenePhysics& Apply(const ScenePhysicsPreset& preset) {
    auto& physics = scene.CreateObject("Physics").AddComponent<ScenePhysics>();
    physics.SetPreset(preset);
    // Puts the preset in force, so the preset has to be set before this call.
    physics.Initialize();
    return physics;
  }
  // Must stay above the scene, which is created from it.
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Game");
};

TEST_F(LayerPresets, SnapshotListsEachNamedPairOnceInIndexOrder) {
  CollisionMatrix::IgnoreLayerCollision(1, 2);
  const auto list = ScenePhysicsPreset::CopyFromMainMatrix();
  // The smaller index comes first, and a layer paired with itself counts.
  const std::vector<std::pair<int, int>> pairs = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  ASSERT_EQ(list.size(), pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(list[i].Layer1, pairs[i].first);
    EXPECT_EQ(list[i].Layer2, pairs[i].second);
    // State is true when the pair collides, the opposite of the ignore flag, so only the ignored
    // pair 1, 2 gives false.
    EXPECT_EQ(list[i].State, !(pairs[i] == std::pair<int, int>{1, 2}));
  }
}

TEST_F(LayerPresets, EmptyPresetChangesNothing) {
  // Differs from the reset state, so a preset that wrongly reset the matrix would be noticed.
  CollisionMatrix::IgnoreLayerCollision(0, 2);
  const auto before = Masks();
  Apply(ScenePhysicsPreset{});
  EXPECT_EQ(Masks(), before);
}

TEST_F(LayerPresets, PresetOfTheSameCountIsAppliedAsStored) {
  // Six entries, as three named layers give, though authored for other indices.
  const ScenePhysicsPreset preset({{0, 0, true}, {0, 5, false}, {1, 1, false}, {1, 2, false}, {2, 2, true}, {3, 3, false}});
  // The number of entries decides: six entries match the six pairs of the named layers, so the
  // list is used as it stands, even for layers 3 and 5, which have no name.
  Apply(preset);
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(0, 5));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(1, 1));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(1, 2));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(3, 3));
  // The preset does not list this pair, so it goes on colliding as in the project's matrix.
  EXPECT_FALSE(CollisionMatrix::GetIgnoreLayerCollision(0, 2));
}

TEST_F(LayerPresets, OlderPresetIsAdaptedAndANewLayerKeepsTheProjectsPairs) {
  // Authored when only layers 0 and 1 were named: three entries.
  const ScenePhysicsPreset preset({{0, 0, false}, {0, 1, false}, {1, 1, false}});
  CollisionMatrix::IgnoreLayerCollision(2, 2);  // the project's own setting for the new layer
  // Three entries against six pairs, so the preset is adapted: the pairs it lists keep their
  // stored state, and the pairs with layer 2 take the project's, where only 2, 2 is ignored.
  const ScenePhysics& physics = Apply(preset);
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(0, 0));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(0, 1));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(1, 1));
  EXPECT_FALSE(CollisionMatrix::GetIgnoreLayerCollision(0, 2));
  EXPECT_FALSE(CollisionMatrix::GetIgnoreLayerCollision(1, 2));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(2, 2));
  // The list the component works with has grown from three entries to six.
  EXPECT_EQ(physics.Instance()->Matrix().size(), 6u);
}

TEST_F(LayerPresets, BlankNamedLayersAndLayer31AreNeverTouched) {
  Layers::SetName(4, "   ");
  Layers::SetName(31, "Last");
  // Both pairs are ignored beforehand, so a preset entry with State true that reached them would
  // switch them back on and be seen.
  CollisionMatrix::IgnoreLayerCollision(4, 4);
  CollisionMatrix::IgnoreLayerCollision(0, 31);
  for (const LayerState& s : ScenePhysicsPreset::CopyFromMainMatrix()) {
    EXPECT_NE(s.Layer1, 4);
    EXPECT_NE(s.Layer2, 4);
    // The smaller index comes first, so layer 31 always shows up as Layer2, even in a pair with
    // itself.
    EXPECT_NE(s.Layer2, 31);
  }
  // A preset that would rescale; its pairs with layers 4 and 31 cannot reach them.
  Apply(ScenePhysicsPreset({{4, 4, true}, {0, 31, true}, {0, 0, false}}));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(4, 4));
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(0, 31));
  // The pair of a named layer does take effect, which shows that the preset was applied and not
  // dropped as a whole.
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(0, 0));
}

TEST_F(LayerPresets, TheProjectsMatrixComesBackWhenTheSceneGoes) {
  CollisionMatrix::IgnoreLayerCollision(0, 1);
  const auto before = Masks();
  // The first entry turns on a pair the project ignores and the other two turn pairs off, so
  // changes in both directions have to be undone.
  const ScenePhysics& physics = Apply(ScenePhysicsPreset({{0, 1, true}, {1, 2, false}, {2, 2, false}}));
  ASSERT_TRUE(physics.InForce());
  ASSERT_NE(Masks(), before);
  // The scene's rules lie over the project's, which can still be read on their own.
  EXPECT_EQ(CollisionMatrix::ProjectCollisionMask(1), before[1]) << "the project's matrix is never written";
  CollisionMatrix::IgnoreLayerCollision(0, 0);  // a change while the scene plays is the scene's
  loop.UnloadScene(scene);
  // Destruction is deferred, so the project's rules are sure to be back only after the flush.
  loop.FlushDestroys();
  EXPECT_EQ(Masks(), before);
}

// The director composes a scene before the one it replaces is freed (at the
// end of that frame): the newer scene's rules stay when the older one goes.
TEST_F(LayerPresets, ASceneComposedBeforeTheOldOneIsFreedKeepsItsRules) {
  const auto project = Masks();
  Apply(ScenePhysicsPreset({{1, 2, false}}));
  engine::Scene& next = loop.CreateScene("Next");
  auto& nextPhysics = next.CreateObject("Physics").AddComponent<ScenePhysics>();
  nextPhysics.SetPreset(ScenePhysicsPreset({{0, 2, false}}));
  // The newer rules take over here while the older scene still exists, so the older one's end must
  // not put the project's matrix back over them.
  nextPhysics.Initialize();
  loop.UnloadScene(scene);
  loop.FlushDestroys();
  EXPECT_TRUE(nextPhysics.InForce());
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(0, 2));
  // Only the old scene ignored this pair. Adapting the new preset to the rules in force at that
  // moment would have carried it over.
  EXPECT_FALSE(CollisionMatrix::GetIgnoreLayerCollision(1, 2)) << "adapted to the project's matrix, not the old scene's";
  loop.UnloadScene(next);
  loop.FlushDestroys();
  EXPECT_EQ(Masks(), project);
}

// Two games in one process: each loop's scene has its own preset, and
// neither sees the other's, while both play or when one of them ends.
TEST_F(LayerPresets, TwoLoopsWithDifferentPresetsDoNotSeeEachOthers) {
  Apply(ScenePhysicsPreset({{1, 2, false}}));
  engine::Loop other;  // current from here on, as the latest loop
  // Layer names belong to the current loop, which is now other, so the names given in SetUp do not
  // reach it.
  for (int i = 0; i < Layers::kCount; ++i) Layers::SetName(i, "");
  Layers::SetName(0, "Default");
  Layers::SetName(1, "Bullet");
  Layers::SetName(2, "Enemy");
  engine::Scene& otherScene = other.CreateScene("Other");
  auto& otherPhysics = otherScene.CreateObject("Physics").AddComponent<ScenePhysics>();
  otherPhysics.SetPreset(ScenePhysicsPreset({{0, 1, false}}));
  otherPhysics.Initialize();
  auto ignores = [](engine::Loop& in, int a, int b) {
    // The matrix answers for the current loop, so the scope makes the given loop current for this
    // one query.
    engine::Loop::Scope scope(in);
    return CollisionMatrix::GetIgnoreLayerCollision(a, b);
  };
  EXPECT_TRUE(ignores(loop, 1, 2));
  EXPECT_FALSE(ignores(loop, 0, 1));
  EXPECT_TRUE(ignores(other, 0, 1));
  EXPECT_FALSE(ignores(other, 1, 2));
  {
    // The first loop is no longer the current one; it has to be while its scene is taken down.
    engine::Loop::Scope scope(loop);
    loop.UnloadScene(scene);
    loop.FlushDestroys();
  }
  EXPECT_FALSE(ignores(loop, 1, 2)) << "the first loop's project matrix is back";
  EXPECT_TRUE(ignores(other, 0, 1)) << "the other loop's scene plays on with its own";
  EXPECT_FALSE(ignores(other, 1, 2));
}

// A scene whose preset asset lists an ordered pair twice is refused, as any
// content error refuses it: Initialize throws the file's error and changes
// nothing, instead of playing on with the project's matrix.
TEST_F(LayerPresets, APresetThatDoesNotLoadRefusesTheSceneAndChangesNothing) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tarvix-presets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "physics");
  std::ofstream(root / "physics/twice.json")
      << R"({"_cache": [{"Layer1": 0, "Layer2": 1, "State": false}, {"Layer1": 0, "Layer2": 1, "State": false}]})";
  // The default root outlives this test, so it is kept here and put back at the end.
  const std::filesystem::path previous = engine::DefaultContentRoot();
  engine::SetDefaultContentRoot(root);
  engine::GameObject& o = scene.CreateObject("Physics");
  auto& physics = o.AddComponent<ScenePhysics>();
  engine::Registry registry;
  Core::RegisterScenePhysicsComponents(registry);
  // The registry finds the field by its name in the data, and address points into this very
  // component, so _preset can be set without loading a scene.
  const engine::TypeInfo* info = registry.Find(std::type_index(typeid(ScenePhysics)));
  ASSERT_NE(info, nullptr);
  *static_cast<std::string*>(info->FindField("_preset")->address(&physics)) = "physics/twice.json";
  const auto before = Masks();
  try {
    physics.Initialize();
    // Reached only when nothing was thrown. It records the failure and goes on, so the clean-up
    // below still runs.
    ADD_FAILURE() << "the scene played on";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.File(), "physics/twice.json");
    // Entries count from 0, so this points at the repeat and not at the first of the two.
    EXPECT_EQ(e.JsonPath(), "/_cache/1");
  }
  EXPECT_EQ(Masks(), before);
  loop.UnloadScene(scene);
  loop.FlushDestroys();
  EXPECT_EQ(Masks(), before) << "nothing to roll back";
  engine::SetDefaultContentRoot(previous);
  std::filesystem::remove_all(root);
}

TEST(LayerStateValue, EqualityIgnoresStateAndKeepsOrder) {
  EXPECT_EQ((LayerState{3, 5, true}), (LayerState{3, 5, false}));
  EXPECT_NE((LayerState{3, 5, true}), (LayerState{5, 3, true}));
  // The hash takes Layer1 times 397, then XORs in Layer2: 3 * 397 = 1191, and 1191 ^ 5 = 1186.
  // State stays out of it, so equal values have equal hashes.
  EXPECT_EQ((LayerState{3, 5, true}).GetHashCode(), (3 * 397) ^ 5);
  EXPECT_EQ((LayerState{30, 0, true}).GetHashCode(), 30 * 397);
}

TEST(PresetAsset, ReadsPairsAndRefusesWhatCannotBeAdapted) {
  const ScenePhysicsPreset ok =
      ScenePhysicsPreset::Parse(R"({"_cache": [{"Layer1": 0, "Layer2": 6, "State": false}]})", "physics/p.json");
  ASSERT_EQ(ok.Matrix().size(), 1u);
  EXPECT_FALSE(ok.Matrix()[0].State);
  struct Case {
    const char* json;
    const char* pointer;
  };
  // The pointer names the closest place: the whole entry for a repeated pair or an absent Layer2,
  // the field for a bad value, the key for an unknown one, and the root for text that is not
  // complete JSON. The first case omits State in its first entry and is faulted only at the
  // second, so State may be left out.
  const Case bad[] = {
      {R"({"_cache": [{"Layer1": 0, "Layer2": 1}, {"Layer1": 0, "Layer2": 1, "State": false}]})", "/_cache/1"},
      {R"({"_cache": [{"Layer1": 31, "Layer2": 1}]})", "/_cache/0/Layer1"},
      {R"({"_cache": [{"Layer1": 0, "Layer2": 1, "State": 1}]})", "/_cache/0/State"},
      {R"({"_cache": [{"Layer1": 0}]})", "/_cache/0"},
      {R"({"cache": []})", "/cache"},
      {R"({"_cache": [)", "/"},
  };
  for (const Case& c : bad) {
    try {
      ScenePhysicsPreset::Parse(c.json, "physics/p.json");
      // Parsing any of these without an error is itself the failure.
      ADD_FAILURE() << c.json;
    } catch (const engine::ContentError& e) {
      EXPECT_EQ(e.File(), "physics/p.json");
      EXPECT_EQ(e.JsonPath(), c.pointer) << c.json;
    }
  }
}

TEST(ShippedPreset, GameScenePresetLoads) {
  // An exception from Load fails the test as well as an empty list does.
  EXPECT_FALSE(ScenePhysicsPreset::Load(engine::DefaultContentRoot(), "physics/tarvix.json").Matrix().empty());
}

// The two bodies differ only in _isPhysicalByDefault. Arm gives no bodyType while Leg asks for
// Kinematic, so the service has to set both parts rather than rely on how they start.
constexpr const char* kPosedBody = R"({"components": [{"type": "Animator"}, {"type": "RagdollService",
    "_isPhysicalByDefault": false, "_animator": "", "_bodies": ["Arm", "Leg"]}],
  "children": [{"name": "Arm", "components": [{"type": "Rigidbody2D"}]},
               {"name": "Leg", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"}]}]})";
constexpr const char* kBody = R"({"components": [{"type": "Animator"}, {"type": "RagdollService",
    "_isPhysicalByDefault": true, "_animator": "", "_bodies": ["Arm", "Leg"]}],
  "children": [{"name": "Arm", "components": [{"type": "Rigidbody2D"}]},
               {"name": "Leg", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"}]}]})";

class Ragdoll : public ::testing::Test {
 protected:
  // Builds the body from template text, as content is built, and must be called first: it sets
  // root, which the two helpers below use without a check.
  Core::Yarnim::Scripts::Physics::RagdollService& Body(bool physicalByDefault) {
    // The component types have to be registered before text that names them is loaded.
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterAnimComponents(registry);
    Core::RegisterScenePhysicsComponents(registry);
    const char* json = physicalByDefault ? kBody : kPosedBody;
    const engine::GameObject& original = library.LoadText("prefabs/body.json", json);
    // The template stays with the library; the tests act on this copy in the scene.
    root = &engine::Instantiate(registry, original, scene);
    return *root->GetComponent<Core::Yarnim::Scripts::Physics::RagdollService>();
  }
  // Both parts must match, so AllKinematic(false) means that neither part is kinematic, not just
  // that one is free.
  bool AllKinematic(bool kinematic) const {
    for (const char* part : {"Arm", "Leg"}) {
      if (root->FindChild(part)->GetComponent<engine::Rigidbody2D>()->IsKinematic() != kinematic) return false;
    }
    return true;
  }
  bool AnimatorOn() const { return root->GetComponent<engine::Animator>()->Enabled(); }

  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Game");
  engine::Registry registry;
  // Built from the registry and the loop, so both must be declared above it.
  engine::TemplateLibrary library{registry, loop};
  engine::GameObject* root = nullptr;
};

TEST_F(Ragdoll, InitializeWithPosedDefaultKeepsPartsKinematicAndTheAnimatorOn) {
  auto& ragdoll = Body(false);
  // Switched off beforehand, so Initialize has to turn the animator on and cannot pass by leaving
  // it alone.
  root->GetComponent<engine::Animator>()->SetEnabled(false);
  ragdoll.Initialize();
  EXPECT_TRUE(AllKinematic(true));
  EXPECT_TRUE(AnimatorOn());
}

TEST_F(Ragdoll, ReleasingTwiceLeavesTheBodyPhysicalAndTheAnimatorOff) {
  auto& ragdoll = Body(false);
  ragdoll.SetPhysical(true);
  // The second call must not act as a toggle, and releases are not counted: a single call with
  // false below brings the pose back.
  ragdoll.SetPhysical(true);
  EXPECT_TRUE(AllKinematic(false));
  EXPECT_FALSE(AnimatorOn());
  ragdoll.SetPhysical(false);
  EXPECT_TRUE(AllKinematic(true));
  EXPECT_TRUE(AnimatorOn());
}

}  // namespace
