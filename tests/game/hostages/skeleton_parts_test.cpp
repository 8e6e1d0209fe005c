// Every drawn part of a shipped rigged figure follows its ragdoll: each slot
// of the skeleton a template draws hangs on a bone that one of the
// template's view bones (EnemyViewBone beside a SkeletonUtilityBone) drives
// once the body goes limp. A slot on any other bone (the monster's tail on
// its hip, once) stays where the last pose left it while the body falls.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

nlohmann::json Read(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

// The bone names of the SkeletonUtilityBones that sit beside an EnemyViewBone.
void DrivenBones(const nlohmann::json& object, std::set<std::string>& out) {
  if (object.contains("components")) {
    std::string bone;
    bool view = false;
    for (const auto& c : object["components"]) {
      const std::string type = c.value("type", "");
      if (type == "SkeletonUtilityBone") bone = c.value("boneName", "");
      if (type == "EnemyViewBone") view = true;
    }
    if (view && !bone.empty()) out.insert(bone);
  }
  if (object.contains("children")) {
    for (const auto& child : object["children"]) DrivenBones(child, out);
  }
}

// The skeleton files a template draws.
void Skeletons(const nlohmann::json& object, std::set<std::string>& out) {
  if (object.contains("components")) {
    for (const auto& c : object["components"]) {
      if (c.contains("skeletonData") && c["skeletonData"].is_string()) out.insert(c["skeletonData"].get<std::string>());
    }
  }
  if (object.contains("children")) {
    for (const auto& child : object["children"]) Skeletons(child, out);
  }
}

TEST(ShippedSkeletons, EverySlotHangsOnABoneItsRagdollDrives) {
  const fs::path content = TARVIX_CONTENT_DIR;
  int rigged = 0;
  for (const auto& entry : fs::directory_iterator(content / "prefabs")) {
    if (entry.path().extension() != ".json") continue;
    const nlohmann::json prefab = Read(entry.path());
    std::set<std::string> driven, skeletons;
    DrivenBones(prefab, driven);
    Skeletons(prefab, skeletons);
    if (driven.empty()) continue;  // not a figure with a ragdoll
    ++rigged;
    for (const std::string& skeleton : skeletons) {
      SCOPED_TRACE(entry.path().filename().string() + " drawing " + skeleton);
      const nlohmann::json data = Read(content / "anim" / skeleton);
      ASSERT_TRUE(data.contains("slots"));
      for (const auto& slot : data["slots"]) {
        EXPECT_TRUE(driven.count(slot.value("bone", "")) == 1)
            << "slot '" << slot.value("name", "") << "' hangs on bone '" << slot.value("bone", "")
            << "', which no view bone of the ragdoll drives";
      }
    }
  }
  EXPECT_GE(rigged, 4) << "the three hostages' monsters and the rigged enemy";
}

}  // namespace
