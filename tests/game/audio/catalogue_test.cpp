// The shipped catalogues: every sound and music value of every scope has a
// real, distinct clip that loads from its template and is heard through the
// null device; the game's facade and state player work from content.
//
// Listening: with TARVIX_LISTEN_DIR set, each entry's play is also written
// there as <Scope>_<Value>.wav (what the mixer produced, 48 kHz stereo).

#include "core/audio/audio_components.h"
#include "core/audio/global_audio.h"
#include "core/audio/reception_audio.h"
#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/audio/tarvix_audio.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using Tarvix::TarvixMusicType;
using Tarvix::TarvixSoundType;
using TarvixService = Core::AudioService<TarvixSoundType, TarvixMusicType>;
using GlobalService = Core::AudioService<Core::GlobalSoundType, Core::GlobalMusicType>;
using ReceptionService = Core::AudioService<Core::ReceptionSoundType, Core::ReceptionMusicType>;

// The AudioWorld base is built first, so its loop is there when the members below are made. The
// constructor only registers and binds; each test calls Compose itself, so a test can first put
// its own objects in the scene. Most checks go through Listen, which plays one entry and measures
// what the null device captured.
class CatalogueTest : public testing::Test, public audio_fw_test::AudioWorld {
 protected:
  // Component types are registered before the templates are loaded, because the library reads them
  // through this registry.
  CatalogueTest() : scene(loop.CreateScene("Tarvix")) {
    Tarvix::RegisterGameAudioComponents(registry);
    Core::RegisterAudioComponents(registry);  // the app may call both: registering again changes nothing
    context.BindFromInstance(settings);
    context.Bind<TarvixService>().FromTemplate(library.Load("audio/tarvix_audio.json"));
    context.Bind<ReceptionService>().FromTemplate(library.Load("audio/reception_audio.json"));
  }

  // Plays one entry and checks what was heard: one play of a real clip, audible and loud enough.
  struct Heard {
    std::string clip;
    // Length of the whole clip in seconds, not of the stretch that was heard.
    double length = 0;
    // Largest absolute sample over both channels; stays 0 when nothing played.
    float peak = 0;
  };
  // Clears the records and the capture, runs the play for the given time, then cuts the first
  // recorded play out of the captured mix and takes its peak. The records stay in place
  // afterwards, so a caller can still inspect them until the next Listen.
  Heard Listen(const std::string& name, const std::function<void()>& play, double seconds, bool oneShot = true) {
    SCOPED_TRACE(name);
    audio.ClearRecords();
    Device().ClearCaptured();
    const double clearedAt = audio.DeviceTime();  // device time of the first captured sample
    play();
    // Seconds become frames at 60 a second, plus six to spare: 1.2 s gives 72 + 6 = 78 frames, so
    // a one-shot near its limit still has time to be marked as finished.
    loop.RunFrames(static_cast<int>(std::ceil(seconds * 60)) + 6);
    Heard heard;
    if (audio.Records().empty()) {
      ADD_FAILURE() << "nothing played";
      // ADD_FAILURE does not leave the function, and front() below needs at least one record.
      return heard;
    }
    const engine::PlayRecord& r = audio.Records().front();
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.Audible());
    // The two sides must agree: a one-shot has to have ended by finishing, while a looped play
    // must not have finished by itself.
    EXPECT_EQ(r.ended && r.end == engine::PlayEnd::Finished, oneShot) << "a one-shot runs to its end; loops play on";
    // What the mixer produced from the first sample of the play to its end (or to now).
    const auto& captured = Device().Captured();
    const int rate = Device().Settings().sampleRate;
    // The capture holds interleaved stereo, so two samples make one frame.
    const std::size_t total = captured.size() / 2;
    // Turns a device time into a frame index within the capture, capped at its end. At 48000 Hz a
    // play that starts 0.1 s after the clearing begins at frame 4800, which is sample 9600.
    const auto frameAt = [&](double t) { return std::min(total, static_cast<std::size_t>(std::llround((t - clearedAt) * rate))); };
    const std::size_t from = frameAt(r.startTime), to = r.ended ? frameAt(r.endTime) : total;
    const std::vector<float> out(captured.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                 captured.begin() + static_cast<std::ptrdiff_t>(2 * to));
    for (float s : out) heard.peak = std::max(heard.peak, std::fabs(s));
    EXPECT_GT(heard.peak, 0.2f) << "loud enough to hear";
    heard.clip = r.clip;
    heard.length = r.clipLength;
    if (const char* dir = std::getenv("TARVIX_LISTEN_DIR")) {
      // WriteWav answers with an error text, so an empty string means the file was written.
      EXPECT_EQ(engine::WriteWav(std::string(dir) + "/" + name + ".wav", out, 2, rate), "");
    }
    return heard;
  }

  engine::Scene& scene;
  // The library and the context below are built from this registry, so it must stay declared
  // before them.
  engine::Registry registry;
  engine::TemplateLibrary library{registry, loop};
  engine::Context context{registry, scene};
};

TEST_F(CatalogueTest, EveryValueOfEveryScopeHasADistinctAudibleClip) {
  context.Compose();
  auto& game = context.Resolve<TarvixService>();
  auto& hub = context.Resolve<ReceptionService>();
  // The global service is not bound in the constructor; it is instantiated from its template here
  // and handed its settings before Initialize.
  auto& global = *context.Instantiate(library.Load("audio/global_audio.json")).GetComponent<Core::GlobalAudioService>();
  global.ProvideSettings(settings);
  for (Core::IInitializable* s : std::vector<Core::IInitializable*>{&game, &hub, &global}) s->Initialize();

  // One set for all three scopes, variants included, so a clip reused in another scope fails too.
  std::set<std::string> clips;
  const auto distinct = [&](const std::string& name, const Heard& heard) {
    EXPECT_TRUE(clips.insert(heard.clip).second) << name << " shares its clip " << heard.clip;
  };
  const auto& soundNames = Core::AudioEnumTraits<TarvixSoundType>::kMembers;
  for (std::size_t i = 0; i < soundNames.size(); ++i) {
    // The index doubles as the enum value, which needs kMembers to list the names in value order
    // from zero.
    const auto type = static_cast<TarvixSoundType>(i);
    const std::string name = std::string("Tarvix_") + soundNames[i];
    Core::Sound<TarvixSoundType>* entry = game.FindSound(type);
    // Stops the test here, as the entry is dereferenced below.
    ASSERT_NE(entry, nullptr) << name;
    const bool looped = type == TarvixSoundType::StoneSpin || type == TarvixSoundType::WheelRoll;
    // Plays the sound once per variant and expects a new clip each time, so the service must not
    // repeat a variant within that many plays.
    for (int variant = 0; variant < entry->_variantsCount(); ++variant) {
      const Heard heard = Listen(name + (entry->_variantsCount() > 1 ? "_" + std::to_string(variant + 1) : ""), [&] {
        looped ? game.PlaySoundLooped(type, 0) : game.PlaySound(type, 0);
      }, looped ? 1.0 : 1.2, !looped);
      // A loop left running would be mixed into the capture of the next entry and distort its
      // peak.
      if (looped) game.StopSound(type);
      EXPECT_LE(heard.length, 1.0) << name << ": effects stay short";
      distinct(name, heard);
    }
  }
  const auto& globalNames = Core::AudioEnumTraits<Core::GlobalSoundType>::kMembers;
  for (std::size_t i = 0; i < globalNames.size(); ++i) {
    const std::string name = std::string("Global_") + globalNames[i];
    const Heard heard = Listen(name, [&] { global.PlaySound(static_cast<Core::GlobalSoundType>(i), 0); }, 1.3);
    EXPECT_LE(heard.length, 1.3) << name;
    distinct(name, heard);
  }
  const std::vector<std::pair<std::string, std::function<void()>>> musics = {
      {"Tarvix_Ambience", [&] { game.PlayMusic(TarvixMusicType::Ambience); }},
      {"Tarvix_MainTheme", [&] { game.PlayMusic(TarvixMusicType::MainTheme); }},
      {"Reception_MainTheme", [&] { hub.PlayMusic(Core::ReceptionMusicType::MainTheme); }},
  };
  for (const auto& [name, play] : musics) {
    // Ten seconds is longer than the 6 s minimum, so a clip of 6 to 10 s is also heard passing its
    // loop point.
    const Heard heard = Listen(name, play, 10.0, false);
    EXPECT_GE(heard.length, 6.0) << name;
    EXPECT_TRUE(audio.Records().front().loop) << name << ": the music source loops";
    // Both services are stopped whichever one played, so the next theme is captured alone.
    game.StopMusic();
    hub.StopMusic();
    distinct(name, heard);
  }
}

TEST_F(CatalogueTest, LoopingClipsJoinWithoutAClick) {
  for (const char* clip : {"tarvix_ambience", "tarvix_main_theme", "reception_main_theme", "stone_spin", "wheel_roll"}) {
    SCOPED_TRACE(clip);
    const engine::AudioClipPtr c = audio.Clips().Get(std::string("sounds/catalogue/") + clip + ".wav");
    ASSERT_TRUE(c);
    const auto& s = c->Samples();
    float largestStep = 0;
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
    EXPECT_LE(std::fabs(s.front() - s.back()), largestStep) << "the seam jumps more than any step inside the clip";
  }
}

// Regenerate after changing a recipe: tarvix_synth content/sounds/catalogue/recipes
TEST(CatalogueClips, AreWhatTheirRecipesRender) {
  const std::filesystem::path folder = std::filesystem::path(TARVIX_CONTENT_DIR) / "sounds/catalogue";
  for (const auto& file : std::filesystem::directory_iterator(folder / "recipes")) {
    SCOPED_TRACE(file.path().filename().string());
    const engine::AudioClipPtr rendered = engine::RenderSynth(engine::LoadSynthRecipe(file.path()));
    // The shipped file is found by the name of the rendered clip, not by the recipe's file name.
    const engine::ClipLoad shipped = engine::LoadWav(folder / (rendered->Name() + ".wav"));
    ASSERT_TRUE(shipped) << shipped.error;
    // Equal sizes are required first, because the loop below indexes both clips with the same
    // counter.
    ASSERT_EQ(shipped.clip->Samples().size(), rendered->Samples().size());
    float worst = 0;
    for (std::size_t i = 0; i < rendered->Samples().size(); ++i) {
      worst = std::max(worst, std::fabs(rendered->Samples()[i] - shipped.clip->Samples()[i]));
    }
    // A tolerance instead of equality, so tiny rounding differences pass; the single worst sample
    // decides.
    EXPECT_LT(worst, 1e-3f) << "stale: render the recipes again";
  }
}

TEST_F(CatalogueTest, GeneralFacadePlaysTheGameThemeFromContent) {
  // The facade joins the scene before Compose, and the service is initialized before the facade is
  // asked to play.
  auto& facade = scene.CreateObject("Music").AddComponent<Tarvix::GeneralAudioFacade>();
  context.Compose();
  context.Resolve<TarvixService>().Initialize();
  facade.PlayMusic();
  loop.RunFrames(2);
  ASSERT_EQ(audio.Records().size(), 1u);
  EXPECT_EQ(audio.Records()[0].clip, "tarvix_main_theme");
}

// Covers one good and one broken state player from the same controller text: the first must play
// after its delay, the second must be reported when the controller is set and then stay silent.
TEST_F(CatalogueTest, StatePlayersFromAControllerFilePlayTheirTarget) {
  constexpr const char* kController = R"({
    "name": "enemy",
    "layers": [{"name": "Base", "default": "idle", "states": [
      {"name": "idle"},
      {"name": "scream", "length": 2, "loop": true,
       "behaviours": [{"type": "TarvixStateAudioPlayer", "_target": "EnemyMidScream", "_delayBeforePlay": 0.25}]},
      {"name": "laugh", "behaviours": [{"type": "TarvixStateAudioPlayer", "_target": "Laughing"}]}
    ]}]
  })";
  engine::GameObject& enemy = scene.CreateObject("Enemy");
  enemy.AddComponent<Tarvix::TarvixAudioAnimationLinker>();
  auto& animator = enemy.AddComponent<engine::Animator>();
  context.Compose();
  context.Resolve<TarvixService>().Initialize();
  // The capture has to exist before SetController, since the bad target is reported there and not
  // when the state is entered.
  engine::log::LogCapture log;
  animator.SetController(engine::ParseAnimatorController(kController, "enemy"));
  EXPECT_TRUE(log.Contains(engine::log::Level::Error,
                           "TarvixStateAudioPlayer: _target: 'Laughing' is no member of TarvixSoundType; the state plays "
                           "no sound"));

  animator.Play("scream");
  // Ten frames are about 0.17 s, short of the 0.25 s delay; the ten after them reach about 0.33 s,
  // past it.
  loop.RunFrames(10);
  EXPECT_TRUE(audio.Records().empty()) << "the configured delay holds the play back";
  loop.RunFrames(10);
  ASSERT_EQ(audio.Records().size(), 1u);
  EXPECT_EQ(audio.Records()[0].clip, "enemy_mid_scream");
  animator.Play("laugh");
  // 200 frames are over 3 s, longer than the scream's 2 s length, so a late or repeated play would
  // show up as a second record.
  loop.RunFrames(200);
  EXPECT_EQ(audio.Records().size(), 1u) << "left the scream; the broken player plays nothing";
}

}  // namespace
