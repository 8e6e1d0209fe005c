// The end-of-level screens in a composed game scene, through the play driver
// and its event lines: win level 1, the win screen credits its reward (on
// disk too) and its continue button starts level 2; lose level 2, the lose
// screen's restart button starts level 2 again. The levels' gameplay is the
// level flow's stand-ins; the interface is the shipped content/ui.

#include "core/audio/audio_components.h"
#include "core/audio/global_audio.h"
#include "core/coins/coins_view.h"
#include "core/decor/decor.h"
#include "core/review/rate_us_service.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/settings/game_settings_service.h"
#include "core/settings_screen/settings_screen.h"
#include "core/ui/registration.h"
#include "engine/anim/anim_assets.h"
#include "engine/anim/registration.h"
#include "engine/audio/audio_device.h"
#include "engine/inject/context.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "game/level/level_container.h"
#include "game/player/registration.h"
#include "game/ui/tarvix_ui.h"
#include "tests/game/level/game_scene_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using tarvix_test::GameScene;

constexpr int kEndDelayFrames = 160;  // the 2.6 s hand-over, with a margin
constexpr int kCloseFrames = 30;      // the screens' closing animation, with a margin

class NoSceneLoading final : public Core::ISceneLoading {
 public:
  std::shared_ptr<Core::SceneLoadOperation> LoadSceneAsync(std::string_view) override { return nullptr; }
};

// The level flow's test scene with the shipped interface in place of its stand-ins.
std::string SceneWithGameUi() {
  nlohmann::json scene = nlohmann::json::parse(tarvix_test::SceneJson({"levels/F0.json", "levels/F1.json"}, {"levels/L0.json"}));
  for (nlohmann::json& object : scene["objects"]) {
    auto& components = object["components"];
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](const nlohmann::json& c) {
                                      const std::string type = c.value("type", "");
                                      return type == "FakeInterLevelUI" || type == "FakeTutorial" || type == "FakeRule";
                                    }),
                     components.end());
    for (nlohmann::json& c : components) {
      if (c.value("type", "") != "GameInstaller") continue;
      c["_progressionRule"] = {{"path", "GameUI"}, {"component", "TarvixProgressionRule"}};
      c["_replayButton"] = {{"path", "GameUI/GameCanvas/SafeArea/ReplayButton"}, {"component", "Button"}};
    }
  }
  scene["objects"].push_back({{"template", "ui/game_ui.json"}});
  return scene.dump();
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetAnimContentFolder(TARVIX_CONTENT_DIR "/anim");
    for (const char* name : {"F0", "F1", "L0"}) {
      game.content.Write(std::string("levels/") + name + ".json", tarvix_test::LevelJson(name));
    }
    for (const auto& entry : std::filesystem::directory_iterator(TARVIX_CONTENT_DIR "/ui")) {
      std::filesystem::create_directories(game.content.Root() / "ui");
      std::filesystem::copy_file(entry.path(), game.content.Root() / "ui" / entry.path().filename());
    }
    game.content.Write("scenes/Tarvix.json", SceneWithGameUi());

    engine::Registry& r = game.registry;
    engine::RegisterAnimComponents(r);
    Core::RegisterAudioComponents(r);
    Core::RegisterCoinsComponents(r);
    Core::UI::RegisterScreenComponents(r);
    Core::RegisterSettingsScreenComponents(r);
    Core::UI::RegisterDecorComponents(r);
    Core::RegisterReviewComponents(r);
    Tarvix::RegisterGameUiComponents(r);
    // The game canvas carries the input surface, the bullet plaque and the UI ratio service.
    Core::UI::RegisterUiRatioComponents(r);
    Tarvix::RegisterPlayerComponents(r);

    // What the app's project context holds for the screens: the hub's loader and the global sounds.
    engine::NullAudioSettings device;
    device.captureInMemory = true;
    game.loop->System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>(device));
    save = std::make_unique<Core::SaveLoadService>();
    progress = std::make_unique<Core::SessionProgressService>(*save);
    settings = std::make_unique<Core::GameSettingsService>(*progress);
    settings->Initialize();
    engine::Scene& extras = game.loop->CreateScene("Project extras");
    engine::GameObject& loaderObject = extras.CreateObject("SceneLoader");
    auto& view = extras.CreateObject("LoadingView", &loaderObject).AddComponent<Core::SceneLoaderView>();
    loader = &loaderObject.AddComponent<Core::SceneLoader>();
    loader->Construct(view, loading);
    engine::GameObject& audioObject = extras.CreateObject("GlobalAudio");
    audio = &audioObject.AddComponent<Core::GlobalAudioService>();
    engine::GameObject& sounds = audioObject.CreateChild("Sounds");
    for (auto [type, name] : {std::pair{Core::GlobalSoundType::LevelWin, "win"}, std::pair{Core::GlobalSoundType::LevelLose, "lose"}}) {
      auto& sound = sounds.CreateChild(name).AddComponent<Core::GlobalSound>();
      sound.SetType(type);
      sound.SetVariants({engine::AudioClip::FromSamples(name, std::vector<float>(4800, 0.25f), 1, 48000)});
    }
    audio->SetEntryParents(&sounds.GetTransform(), &audioObject.CreateChild("Musics").GetTransform());
    audio->ProvideSettings(*settings);
    audio->Initialize();

    app::DriverOptions options;
    options.startScene = "Tarvix";
    options.level = FirstLevel();
    options.events = true;
    game.driver = std::make_unique<app::Driver>(*game.loop, game.registry, options, game.events);
    game.driver->SetProjectBindings([this](engine::Context& c) {
      c.BindFromInstance(*loader);
      c.BindFromInstance<Core::AudioService<Core::GlobalSoundType, Core::GlobalMusicType>>(*audio);
    });
    std::string error;
    ASSERT_TRUE(game.driver->Prepare(error)) << error;
    game.driver->StartScene("Tarvix");
  }

  // The one-based level the driver starts on; 0 keeps the save.
  virtual int FirstLevel() const { return 0; }

  // The event lines from `from` on: each event's name and values, without its frame.
  std::vector<std::string> Events(std::size_t from = 0) const {
    std::vector<std::string> out;
    const std::vector<std::string> lines = game.EventLines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      const nlohmann::json e = nlohmann::json::parse(lines[i]);
      std::string text = e["event"].get<std::string>();
      for (const auto& [key, value] : e.items()) {
        if (key != "frame" && key != "event") text += " " + (value.is_string() ? value.get<std::string>() : value.dump());
      }
      out.push_back(text);
    }
    return out;
  }
  void Tap(const std::string& path) {
    engine::GameObject* button = game.Scene().Find("GameUI/" + path);
    ASSERT_NE(button, nullptr) << path;
    const engine::Vec2 at = button->GetComponent<engine::RectTransform>()->ScreenRect().Center();
    auto& events = game.loop->System<engine::EventSystem>();
    events.PointerDown(at);
    events.PointerUp(at);
    game.loop->RunFrames(1);
  }
  bool Shown(const std::string& path) const { return game.Scene().Find("GameUI/" + path) != nullptr; }
  std::string Title() const {
    return game.Scene().Find("GameUI/GameCanvas/SafeArea/LevelTitle/Text")->GetComponent<engine::Text>()->text;
  }

  // Declared before the game scene so that they outlive the services that use them.
  std::unique_ptr<Core::SaveLoadService> save;
  std::unique_ptr<Core::SessionProgressService> progress;
  std::unique_ptr<Core::GameSettingsService> settings;
  NoSceneLoading loading;
  GameScene game;
  Core::SceneLoader* loader = nullptr;
  Core::GlobalAudioService* audio = nullptr;
};

TEST_F(EndToEnd, AWinPaysAndContinuesToTheNextLevelAndALossRestartsTheSameOne) {
  // The tutorial starts as the level is set up, before the level announces itself.
  EXPECT_EQ(Events(), (std::vector<std::string>{"scene_loaded Tarvix", "tutorial_shown 1", "level_started 1"}));
  EXPECT_TRUE(Shown("Tutorial")) << "level 1 has a tutorial";
  EXPECT_EQ(Title(), "LEVEL 1");
  Tap("Tutorial/SafeArea/CloseButton");
  EXPECT_FALSE(Shown("Tutorial"));

  // Win level 1.
  auto& enemies = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeEnemies>();
  for (engine::Vec2 at : std::vector<engine::Vec2>(enemies.alive)) enemies.Strike(at);
  game.loop->RunFrames(kEndDelayFrames);
  const auto& rule = game.Find<Tarvix::TarvixProgressionRule>();
  const int reward = rule.CoinsForWin;
  ASSERT_GT(reward, 0);
  EXPECT_EQ(Events(3), (std::vector<std::string>{"enemy_died 1", "enemy_died 0", "level_won", "stars 1 0 0 3",
                                                 "coins " + std::to_string(reward), "screen_shown WinScreen"}));
  EXPECT_EQ(Core::SaveLoadService().GameData->CoinsCount, reward) << "on disk while the screen is open";
  EXPECT_FALSE(Shown("GameCanvas"));
  EXPECT_EQ(game.Scene().Find("GameUI/WinScreen/Panel/Face/Reward/Amount")->GetComponent<engine::Text>()->text,
            "+" + std::to_string(reward));

  std::size_t mark = game.EventLines().size();
  Tap("WinScreen/Panel/Face/ContinueButton");
  game.loop->RunFrames(kCloseFrames);
  // On the way into level 2 the level map shows where the player stands:
  // level 1 won with its stars, level 2 next, the looping group's first after it.
  EXPECT_EQ(Events(mark), (std::vector<std::string>{"screen_shown LevelMapScreen", "screen_hidden WinScreen"}));
  auto node = [this](const std::string& node, const char* part) {
    return game.Scene().Find("GameUI/LevelMapScreen/Panel/ThreeLevels/" + node + "/" + part)->GetComponent<engine::Text>()->text;
  };
  EXPECT_EQ(node("Before", "Title"), "LEVEL 1");
  EXPECT_EQ(node("Before", "Stars"), "\u2605\u2605\u2605");
  EXPECT_EQ(node("Current", "Title"), "LEVEL 2");
  EXPECT_EQ(node("After", "Title"), "LOOPING 1");
  EXPECT_TRUE(Shown("LevelMapScreen/Panel/ThreeLevels/After/Lock"));
  EXPECT_EQ(game.LevelName(), "F0") << "level 2 waits for the map";
  mark = game.EventLines().size();
  Tap("LevelMapScreen/LevelMapSkip");
  // The continuation runs at the moment of hiding, before the screen is gone.
  EXPECT_EQ(Events(mark), (std::vector<std::string>{"tutorial_shown 2", "level_started 2", "screen_hidden LevelMapScreen"}));
  EXPECT_EQ(game.LevelName(), "F1");
  EXPECT_TRUE(Shown("GameCanvas"));
  EXPECT_EQ(Title(), "LEVEL 2");
  EXPECT_TRUE(Shown("Tutorial")) << "level 2 has a tutorial too";
  Tap("Tutorial/SafeArea/CloseButton");

  // Lose level 2: two misses, the grace time, the hand-over.
  mark = game.EventLines().size();
  auto& character = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeCharacter>();
  character.Shoot({9, 9, 0});
  character.Shoot({9, 9, 0});
  game.loop->RunFrames(70 + kEndDelayFrames);
  EXPECT_EQ(Events(mark), (std::vector<std::string>{"shot 1", "shot 0", "level_lost bullets", "screen_shown LoseScreen"}));
  EXPECT_EQ(game.Scene().Find("GameUI/LoseScreen/Panel/Face/Reward/Amount")->GetComponent<engine::Text>()->text, "+0");
  EXPECT_EQ(game.Scene().Find("GameUI/LoseScreen/Panel/Face/Caption")->GetComponent<engine::Text>()->text,
            "THE BULLETS RAN OUT");

  mark = game.EventLines().size();
  Tap("LoseScreen/Panel/Face/RestartButton");
  game.loop->RunFrames(kCloseFrames);
  EXPECT_EQ(Events(mark), (std::vector<std::string>{"tutorial_shown 2", "level_started 2", "screen_hidden LoseScreen"}));
  EXPECT_EQ(game.LevelName(), "F1");
  EXPECT_TRUE(Shown("Tutorial")) << "a restart shows the tutorial again";
  EXPECT_EQ(Core::SaveLoadService().GameData->CoinsCount, reward);
  EXPECT_EQ(Core::SaveLoadService().GameData->TarvixData->LevelsCompleted, 1);
}

}  // namespace

// An end screen titles the level it closes exactly as the in-game title did
// while it was played: a looping level by its group and its number in the
// group (not the counter), a level of the player's own by its name.
struct TitleCase {
  const char* what;
  int level;   // one-based start level (the counter + 1)
  bool guest;  // the looping group's template played as a guest level named "castle"
  const char* title;
};
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.what; }

class EndScreenTitles : public EndToEnd, public ::testing::WithParamInterface<TitleCase> {
 protected:
  int FirstLevel() const override { return GetParam().level; }
  std::string EndTitle(const char* screen) const {
    return game.Scene().Find(std::string("GameUI/") + screen + "/Panel/Face/Ribbon/Title")->GetComponent<engine::Text>()->text;
  }
};

TEST_P(EndScreenTitles, TheLoseAndWinScreensTitleTheLevelAsTheGameDoes) {
  const TitleCase& c = GetParam();
  if (c.guest) {
    auto& container = *game.Switcher().GetLevelContainer();
    container.StartGuest(*container.GetLevel(2), "castle");
    game.Switcher().StartLevel(false);
  }
  EXPECT_EQ(Title(), c.title);
  if (Shown("Tutorial")) Tap("Tutorial/SafeArea/CloseButton");

  auto& character = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeCharacter>();
  character.Shoot({9, 9, 0});
  character.Shoot({9, 9, 0});
  game.loop->RunFrames(70 + kEndDelayFrames);
  ASSERT_TRUE(Shown("LoseScreen"));
  EXPECT_EQ(EndTitle("LoseScreen"), c.title);
  Tap("LoseScreen/Panel/Face/RestartButton");
  game.loop->RunFrames(kCloseFrames);
  EXPECT_EQ(Title(), c.title) << "the same level again";

  auto& enemies = *game.Level().GetGameObject().GetComponentInChildren<tarvix_test::FakeEnemies>();
  for (engine::Vec2 at : std::vector<engine::Vec2>(enemies.alive)) enemies.Strike(at);
  game.loop->RunFrames(kEndDelayFrames);
  ASSERT_TRUE(Shown("WinScreen"));
  EXPECT_EQ(EndTitle("WinScreen"), c.title) << "the won level, though the counter has moved on";
}

INSTANTIATE_TEST_SUITE_P(Levels, EndScreenTitles,
                         ::testing::Values(TitleCase{"first", 1, false, "LEVEL 1"},
                                           // Counter 4 with two first levels and one looping level.
                                           TitleCase{"looping", 5, false, "LOOPING 1"},
                                           TitleCase{"players", 1, true, "CASTLE"}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.what); });
