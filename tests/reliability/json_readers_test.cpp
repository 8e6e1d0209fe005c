// Every reader of authored JSON refuses text the JSON library rejects with
// its own error naming the file, whichever exception the library throws for
// it: a number too large for a double ("1e999") is an out-of-range error,
// not a parse error, and once escaped the readers and aborted the game.

#include "core/physics/scene_physics.h"
#include "engine/anim/anim_assets.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/project_physics.h"
#include "engine/render/sprite.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

TEST(JsonReaders, RefuseBadTextWithTheirOwnErrorForEveryKindOfJsonFault) {
  // A scratch content root for the reader that finds its files by name.
  tarvix_test::TempDataFolder scratch;
  std::filesystem::create_directories(scratch.Path() + "/anim");
  engine::SetDefaultContentRoot(scratch.Path());

  const char* texts[] = {R"({"a": 1e999})", R"({"a": [1, 2)", "", R"({"a": "\ud800"})"};
  engine::Registry registry;
  engine::Loop loop;
  const std::pair<const char*, std::function<std::string(const std::string&)>> readers[] = {
      {"content template",
       [&](const std::string& text) {
         engine::TemplateLibrary library(registry, loop, scratch.Path());
         try {
           library.LoadText("prefabs/huge.json", text);
         } catch (const engine::ContentError& e) {
           return std::string(e.what());
         }
         return std::string();
       }},
      {"sprite sheet",
       [](const std::string& text) {
         std::string error;
         return engine::SpriteLibrary::LoadSheetText(text, "sprites/huge.json", &error) ? std::string() : error;
       }},
      {"project physics",
       [](const std::string& text) { return engine::LoadProjectPhysicsText(text, "huge/project.json").error; }},
      {"scene physics preset",
       [](const std::string& text) {
         try {
           Core::ScenePhysicsPreset::Parse(text, "presets/huge.json");
         } catch (const engine::ContentError& e) {
           return std::string(e.what());
         }
         return std::string();
       }},
      {"animation asset",
       [&](const std::string& text) {
         static int n = 0;
         const std::string name = "huge" + std::to_string(n++) + ".controller.json";
         std::ofstream(scratch.Path() + "/anim/" + name) << text;
         try {
           engine::LoadAnimatorController(name);
         } catch (const engine::AnimAssetError& e) {
           return std::string(e.what());
         }
         return std::string();
       }},
  };
  for (const auto& [what, read] : readers) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(what) + " reading " + text);
      std::string error;
      EXPECT_NO_THROW(error = read(text));
      EXPECT_NE(error.find("huge"), std::string::npos) << "the error names the file: " << error;
    }
  }
  engine::SetDefaultContentRoot({});
}

}  // namespace
