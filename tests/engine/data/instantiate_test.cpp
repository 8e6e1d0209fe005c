// Instantiate: copies keep field values, flags and internal references (remapped
// to the copies), keep outside references on their originals, and leave runtime
// state at its defaults.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/scene/scene.h"
#include "tests/engine/data/test_components.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace testdata;
using engine::GameObject;

// Members are built in declaration order, so the registry and loop exist before the library that
// takes them, and they are destroyed after it. The types are registered in the constructor body,
// once the library is already built but before a test loads anything.
struct InstantiateTest : ::testing::Test {
  InstantiateTest() { RegisterTestComponents(registry); }
  engine::Registry registry;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Play");
  engine::TemplateLibrary library{registry, loop, std::filesystem::path(TARVIX_DATA_FIXTURES) / "content"};
};

// What every copy of every_field.json must show, whatever it was copied from.
void ExpectFaithfulCopy(GameObject& copy, const GameObject& original, engine::TemplateLibrary& library) {
  const auto& e = *copy.GetComponent<Everything>();
  const auto& o = *original.GetComponent<Everything>();
  EXPECT_EQ(copy.Name(), original.Name());
  EXPECT_EQ(copy.Layer(), original.Layer());
  EXPECT_EQ(copy.GetTransform().LocalScale(), original.GetTransform().LocalScale());
  EXPECT_EQ(e._count, o._count);
  EXPECT_EQ(e._label, o._label);
  EXPECT_EQ(e._mood, o._mood);
  EXPECT_EQ(e._tint, o._tint);
  EXPECT_EQ(e._numbers, o._numbers);
  EXPECT_EQ(e._corners, o._corners);
  EXPECT_FLOAT_EQ(e._baseSpeed, o._baseSpeed);

  GameObject& arm = *copy.FindChild("Arm");
  GameObject& hand = *copy.FindChild("Arm/Hand");
  EXPECT_FALSE(arm.ActiveSelf()) << "inactive flags survive";
  EXPECT_FALSE(hand.GetComponent<Target>()->Enabled()) << "enabled flags survive";
  // Compared with the original rather than with a fixed number, because this helper also runs on a
  // copy of a copy.
  EXPECT_EQ(hand.GetComponent<Target>()->_hits, original.FindChild("Arm/Hand")->GetComponent<Target>()->_hits);

  // Internal references point into the copy, in every field kind that holds them.
  EXPECT_EQ(e._object.Get(), &hand);
  // These checks compare addresses: equal contents are not enough, since a reference left on the
  // original would show the same values.
  EXPECT_EQ(e._transform.Get(), &arm.GetTransform());
  EXPECT_EQ(e._target.Get(), hand.GetComponent<Target>());
  // Target has two bases, so its IHit part may lie at another address than the Target itself. The
  // cast makes the same conversion that the copied reference must have made.
  EXPECT_EQ(e._hittable.Get(), static_cast<IHit*>(hand.GetComponent<Target>()));
  // The root of the copied tree counts as internal too, so a reference to it moves to the copy's
  // root.
  EXPECT_EQ(e._pair.Sprite.Get(), &copy);
  EXPECT_EQ(e._pairs[0].Sprite.Get(), &arm);
  EXPECT_EQ(e._targets[0].Get(), hand.GetComponent<Target>());
  // References outside the tree keep their originals.
  Target* prefab = library.Load("prefabs/target.json").GetComponent<Target>();
  // Repeated loads of one path give the same template object, which lets this compare with what
  // the copy still holds.
  EXPECT_EQ(e._prefab.Get(), prefab);
  EXPECT_EQ(e._targets[1].Get(), prefab);
}

TEST_F(InstantiateTest, FileToObjectsToCopiesRoundTrip) {
  const GameObject& templ = library.Load("prefabs/every_field.json");
  GameObject& parent = scene.CreateObject("Parent");
  // The template is dormant, yet its copy wakes at once because it lands under an active parent.
  GameObject& first = engine::Instantiate(registry, templ, parent);
  EXPECT_EQ(first.Parent(), &parent);
  EXPECT_TRUE(first.ActiveInHierarchy());
  // The created counter is not a registered field, so it starts from 0 in the copy, and the 1 is
  // the copy's own OnCreate.
  EXPECT_EQ(first.GetComponent<Everything>()->created, 1);
  ExpectFaithfulCopy(first, templ, library);

  // A copy of the live copy (runtime state changed meanwhile) is as faithful,
  // remaps to itself, and leaves unregistered state at its default.
  first.GetComponent<Everything>()->runtimeCounter = 5;
  // Copied into the scene as a root this time, with a live object as the source instead of a
  // loaded template.
  GameObject& second = engine::Instantiate(registry, first, scene);
  ExpectFaithfulCopy(second, first, library);
  EXPECT_EQ(second.GetComponent<Everything>()->runtimeCounter, 0);
  EXPECT_NE(second.GetComponent<Everything>()->_object.Get(), first.FindChild("Arm/Hand"));
}

TEST_F(InstantiateTest, ReferencesOutsideTheCopiedSubtreeKeepTheirOriginals) {
  GameObject& root = engine::Instantiate(registry, library.Load("prefabs/every_field.json"), scene);
  GameObject& arm = *root.FindChild("Arm");
  // Copy only the Plain child, after pointing it at objects outside itself.
  auto& plain = *root.FindChild("Plain")->GetComponent<Everything>();
  // Arm is a sibling of Plain, so it lies outside the subtree copied below, although both belong
  // to the same root.
  plain._object = &arm;
  // A reference to the copied object itself, the internal case next to the external one above.
  plain._pair.Sprite = root.FindChild("Plain");
  GameObject& copy = engine::Instantiate(registry, *root.FindChild("Plain"), root);
  auto& e = *copy.GetComponent<Everything>();
  EXPECT_EQ(e._object.Get(), &arm);
  EXPECT_EQ(e._pair.Sprite.Get(), &copy);
}

TEST_F(InstantiateTest, InactiveTemplateGivesInactiveCopyCreatedOnFirstActivation) {
  GameObject& templ = scene.CreateObject("Live");
  auto& original = templ.AddComponent<Everything>();
  original._count = 3;
  templ.SetActive(false);
  // Starts at -1 so that a hook that never ran cannot pass for one that saw 0 constructions.
  int constructsBeforeActivation = -1;
  GameObject& copy = engine::Instantiate(registry, templ, scene, [&](GameObject& c) {
    constructsBeforeActivation = c.GetComponent<Everything>()->created;
  });
  EXPECT_EQ(constructsBeforeActivation, 0) << "the hook sees the copy before any OnCreate";
  EXPECT_FALSE(copy.ActiveSelf());
  auto& e = *copy.GetComponent<Everything>();
  EXPECT_EQ(e._count, 3);
  EXPECT_EQ(e.created, 0);
  // The first activation runs the OnCreate that the inactive copy had put off.
  copy.SetActive(true);
  EXPECT_EQ(e.created, 1);
}

TEST_F(InstantiateTest, ComponentCopyAndUnregisteredComponents) {
  Target& t = *library.Load("prefabs/target.json").GetComponent<Target>();
  Target& copy = engine::Instantiate(registry, t, scene);
  EXPECT_NE(&copy, &t);
  // The constructor's default is 1, so 3 can only have come from the template.
  EXPECT_EQ(copy._hits, 3);

  struct Unregistered final : engine::Component {};
  GameObject& odd = scene.CreateObject("Odd");
  odd.AddComponent<Unregistered>();
  odd.AddComponent<Target>();
  // Must exist before the copy is made in order to catch the error logged during it.
  engine::log::LogCapture log;
  GameObject& oddCopy = engine::Instantiate(registry, odd, scene);
  EXPECT_EQ(oddCopy.Components().size(), 1u);
  EXPECT_EQ(log.Texts(engine::log::Level::Error).size(), 1u);
  // Copying the whole object can drop the unregistered component, log one error and go on. Copying
  // that component alone would leave nothing to return, so it throws instead.
  EXPECT_THROW(engine::Instantiate(registry, *odd.GetComponent<Unregistered>(), scene), std::invalid_argument);
}

}  // namespace
