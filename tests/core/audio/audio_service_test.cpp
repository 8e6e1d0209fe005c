// AudioService, Sound and Music, heard through the recording null device.

#include "core/audio/reception_audio.h"
#include "engine/core/log.h"
#include "tests/core/audio/audio_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using audio_fw_test::AudioFixture;
using Core::GlobalSoundType;
using testing::ElementsAre;
using testing::HasSubstr;

using AudioServiceTest = AudioFixture;

// Plays sounds and music through the audio services, their entries and the facades, then judges
// the result by the play records and source state of a null device. Entries are added before the
// service's Initialize, because those added later are neither registered nor ready to play. Time
// moves only when the loop runs frames of 1/60 s, so delayed plays, loop switching and destruction
// need frames, while immediate plays are recorded at once. The settings service is shared state:
// its switches reach the audio services through events and change the mute flags.
TEST_F(AudioServiceTest, VariantsFollowTheRandomStepRuleForAnySeed) {
  struct Case {
    int variants;
    std::vector<std::string> expected;  // variant indices of five plays
  };
  // The index starts at 0 and may neither stay nor step back by one, counted cyclically. With
  // three variants only the next one is left, 0 to 1 to 2 to 0, and with two they alternate, so
  // the seed can't change these sequences.
  const std::vector<Case> cases = {
      {1, {"0", "0", "0", "0", "0"}},
      {2, {"1", "0", "1", "0", "1"}},
      {3, {"1", "2", "0", "1", "2"}},
  };
  for (std::uint64_t seed : {1u, 2u, 99u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.variants << " variants, seed " << seed);
      engine::random::Seed(seed);
      Core::GlobalSound& sound = AddSound(GlobalSoundType::LevelWin, "v" + std::to_string(c.variants) + "s" +
                                                                         std::to_string(seed), c.variants);
      sound.Initialize();
      std::vector<std::string> played;
      for (int i = 0; i < 5; ++i) {
        sound.Play(0);
        // Clip names end in the variant index, as in "v3s99_2". One character is enough because
        // the cases have fewer than ten variants.
        played.push_back(std::string(1, sound.Source()->clip->Name().back()));
      }
      EXPECT_EQ(played, c.expected);
    }
  }

  // Four and more: never the same twice, never the one just before.
  Core::GlobalSound& four = AddSound(GlobalSoundType::LevelLose, "four", 4);
  four.Initialize();
  // Matches the index an entry has after Initialize, so the first choice is checked too.
  int last = 0;
  for (int i = 0; i < 200; ++i) {
    four.ChooseRandomSound();
    const int now = four.Index();
    EXPECT_NE(now, last);
    // (last + 3) % 4 is last - 1 with wrap-around: from 0 it rules out 3, leaving 1 or 2.
    EXPECT_NE(now, (last + 3) % 4);
    last = now;
  }
}

TEST_F(AudioServiceTest, DelayedPlaysFireWhenDueAndAreNotCancelledByLaterPlays) {
  AddSound(GlobalSoundType::LevelWin, "win", 2);
  service->Initialize();

  // Two variants reveal when the clip is chosen. The immediate play below gets win_1 although it
  // was requested second, so the delayed one picks its variant when it fires.
  service->PlaySound(GlobalSoundType::LevelWin, 0.5f);
  loop.RunFrames(1);
  EXPECT_TRUE(audio.Records().empty()) << "a delayed play waits";
  service->PlaySound(GlobalSoundType::LevelWin, 0);
  EXPECT_THAT(Played(), ElementsAre("win_1")) << "an immediate play sounds at once";

  loop.RunFrames(Frames(0.5));
  EXPECT_THAT(Played(), ElementsAre("win_1", "win_0")) << "the earlier delayed play still fires";
  EXPECT_FALSE(audio.Records()[1].loop);
  // The delayed play is due about 30 frames after its request, and the immediate one came after
  // frame 1, hence 29 with some room for rounding.
  EXPECT_NEAR(static_cast<double>(audio.Records()[1].requestFrame - audio.Records()[0].requestFrame), 29, 1.5);
}

TEST_F(AudioServiceTest, StopSoundCancelsDelayedPlaysAndTheLoopSwitching) {
  AddSound(GlobalSoundType::LevelWin, "win");
  Core::GlobalSound& lose = AddSound(GlobalSoundType::LevelLose, "lose", 2, 0.2);
  service->Initialize();

  service->PlaySound(GlobalSoundType::LevelWin, 0.3f);
  service->PlaySound(GlobalSoundType::LevelWin, 0.6f);
  service->PlaySoundLooped(GlobalSoundType::LevelLose, 0);
  // In the first 0.5 s lose_1 starts at 0, lose_0 at 0.2, win_0 at 0.3 and lose_1 again at 0.4.
  // The next win and the next switch are both due at 0.6, so the stops below have something to
  // cancel.
  loop.RunFrames(Frames(0.5));
  EXPECT_THAT(Played(), ElementsAre("lose_1", "lose_0", "win_0", "lose_1")) << "the loop switches every 0.2 s";
  EXPECT_TRUE(audio.Records()[0].loop);

  service->StopSound(GlobalSoundType::LevelWin);
  service->StopSound(GlobalSoundType::LevelLose);
  // Runs well past 0.6 s, when the cancelled play and switch would have shown up as extra records.
  loop.RunFrames(Frames(2));
  EXPECT_EQ(audio.Records().size(), 4u) << "nothing plays after the stops";
  EXPECT_FALSE(lose.Source()->IsPlaying());
}

TEST_F(AudioServiceTest, PlayAfterPlayLoopedEndsTheLoop) {
  Core::GlobalSound& lose = AddSound(GlobalSoundType::LevelLose, "lose", 2, 0.2);
  service->Initialize();
  service->PlaySoundLooped(GlobalSoundType::LevelLose, 0.1f);
  // The first clip starts at 0.1 s and lasts 0.2 s, so the switch comes at 0.3 and the next would
  // come at 0.5. Stopping at 0.45 leaves exactly two records.
  loop.RunFrames(Frames(0.45));
  ASSERT_EQ(audio.Records().size(), 2u);
  EXPECT_NEAR(audio.Records()[0].delay, 0.1, 1e-6) << "the looped start is the source's own delayed start";

  // This play is the third record. Any further one would mean the switching routine outlived the
  // loop it belonged to.
  service->PlaySound(GlobalSoundType::LevelLose, 0);
  EXPECT_FALSE(lose.Source()->loop);
  EXPECT_FALSE(audio.Records().back().loop);
  loop.RunFrames(Frames(2));
  EXPECT_EQ(audio.Records().size(), 3u) << "no more switching";
  EXPECT_FALSE(lose.Source()->IsPlaying()) << "the one-shot ran to its end";
}

TEST_F(AudioServiceTest, SoundSwitchMutesEveryEntryOnceAndAPlayWhileMutedBecomesAudibleMidway) {
  Core::GlobalSound& win = AddSound(GlobalSoundType::LevelWin, "win", 1, 1.0);
  Core::GlobalSound& lose = AddSound(GlobalSoundType::LevelLose, "lose");
  service->Initialize();

  settings.SwitchSounds(false);
  EXPECT_TRUE(service->SoundsMuted());
  EXPECT_TRUE(win.Source()->mute);
  EXPECT_TRUE(lose.Source()->mute);
  // Muting again changes nothing: an entry unmuted on its own stays so.
  lose.UnMute();
  settings.SwitchSounds(false);
  EXPECT_FALSE(lose.Source()->mute);
  // Mutes the entry again so that the unmuting checked below is a real change for it.
  lose.Mute();

  // The clip lasts 1 s: it runs muted for 0.5 s, then audibly, and the 0.7 s after the switch
  // takes it past its end.
  service->PlaySound(GlobalSoundType::LevelWin, 0);
  loop.RunFrames(Frames(0.5));
  settings.SwitchSounds(true);
  EXPECT_FALSE(win.Source()->mute);
  EXPECT_FALSE(lose.Source()->mute);
  loop.RunFrames(Frames(0.7));

  const engine::PlayRecord& r = audio.Records().at(0);
  EXPECT_TRUE(r.StartedMuted());
  // One span for the muted half and one for the audible half. It is an ASSERT because spans[1] is
  // indexed next.
  ASSERT_EQ(r.spans.size(), 2u);
  EXPECT_FALSE(r.spans[1].muted);
  EXPECT_NEAR(r.spans[1].time - r.startTime, 0.5, 0.05) << "heard from where the clip had got to";
  EXPECT_EQ(r.end, engine::PlayEnd::Finished);
  const auto& out = audio.DeviceAs<engine::NullAudioDevice>()->Captured();
  // Turns a time within the play into an index into the captured output, which holds two samples
  // for each of the 48,000 frames per second.
  const auto at = [&](double t) { return out.at(2 * static_cast<std::size_t>((r.startTime + t) * 48000)); };
  EXPECT_EQ(at(0.25), 0.0f);
  EXPECT_GT(at(0.75), 0.1f);
}

TEST_F(AudioServiceTest, StoredSwitchesApplyAtInitializeAndAreFollowedUntilDestroyed) {
  settings.SwitchMusic(false);
  settings.SwitchSounds(false);
  // Taken before the hub exists, so later counts show just what the hub adds and removes. It also
  // serves as the baseline for OnSoundSet further down, which relies on both events starting with
  // equally many listeners.
  const std::size_t musicListeners = settings.OnMusicSet.Count();

  auto& hub = scene.CreateObject("Hub").AddComponent<Core::ReceptionAudioService>();
  auto& themes = hub.GetGameObject().CreateChild("Musics");
  auto& theme = themes.CreateChild("Theme").AddComponent<Core::ReceptionMusic>();
  theme.SetType(Core::ReceptionMusicType::MainTheme);
  theme.SetClip(audio_fw_test::Clip("theme", 2.0));
  // This hub has no sound entries, so it gets no sounds parent. SoundsMuted must then come from
  // the service's own state and not from an entry.
  hub.SetEntryParents(nullptr, &themes.GetTransform());
  hub.Construct(settings);
  hub.Initialize();
  EXPECT_TRUE(hub.SoundsMuted()) << "sounds off at start mute (no entries here)";
  hub.PlayMusic(Core::ReceptionMusicType::MainTheme);
  loop.RunFrames(Frames(0.5));
  const engine::PlayRecord& r = audio.Records().at(0);
  EXPECT_EQ(r.source, hub.GetGameObject().Path()) << "music plays on the service's own source";
  EXPECT_TRUE(r.StartedMuted()) << "music off at start stays muted";
  loop.RunFrames(Frames(0.5));
  EXPECT_TRUE(hub.GetMusicSource()->mute);

  settings.SwitchMusic(true);
  EXPECT_FALSE(hub.GetMusicSource()->mute);
  settings.SwitchSounds(true);
  EXPECT_FALSE(hub.SoundsMuted());
  hub.StopMusic();
  loop.RunFrames(1);
  EXPECT_TRUE(audio.Records().at(0).ended);

  EXPECT_EQ(settings.OnMusicSet.Count(), musicListeners + 1);
  hub.Initialize();
  EXPECT_EQ(settings.OnMusicSet.Count(), musicListeners + 1) << "subscribed once";
  engine::Destroy(hub.GetGameObject());
  // Destroy takes effect in a frame, so the listener counts are read only after one has run.
  loop.RunFrames(1);
  EXPECT_EQ(settings.OnMusicSet.Count(), musicListeners);
  EXPECT_EQ(settings.OnSoundSet.Count(), musicListeners);
  settings.SwitchMusic(false);  // reaches no freed service (the sanitizer run would say)
}

TEST_F(AudioServiceTest, TheLaterOfTwoEntriesWinsAndInactiveEntriesAreNotRegistered) {
  AddSound(GlobalSoundType::LevelWin, "first");
  AddSound(GlobalSoundType::LevelWin, "second");
  engine::GameObject& hidden = sounds->CreateChild("Hidden");
  hidden.SetActive(false);
  // The entry itself is active but its parent is not, which is enough to keep it out of the
  // catalogue.
  AddSound(GlobalSoundType::SplashScreen, "splash", 1, 0.25, &hidden);
  service->Initialize();

  service->PlaySound(GlobalSoundType::LevelWin, 0);
  EXPECT_THAT(Played(), ElementsAre("second_0"));
  EXPECT_THROW(service->PlaySound(GlobalSoundType::SplashScreen, 0), Core::AudioLookupError);
}

TEST_F(AudioServiceTest, AValueWithoutAnEntryIsALookupErrorNamingItAndNothingPlays) {
  AddSound(GlobalSoundType::LevelWin, "win");
  service->Initialize();
  // Each call goes through its own lookup. Stopping or pitching a missing entry is an error as
  // well, not a silent no-op.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"PlaySound", [&] { service->PlaySound(GlobalSoundType::LevelLose, 0); }},
      {"PlaySoundLooped", [&] { service->PlaySoundLooped(GlobalSoundType::LevelLose, 0); }},
      {"StopSound", [&] { service->StopSound(GlobalSoundType::LevelLose); }},
      {"SetSoundPitch", [&] { service->SetSoundPitch(GlobalSoundType::LevelLose, 2); }},
      {"PlayMusic", [&] { service->PlayMusic(Core::GlobalMusicType{}); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    try {
      call();
      // Records a failure without throwing, so the catch below can't swallow it.
      ADD_FAILURE() << "no error";
    } catch (const Core::AudioLookupError& e) {
      // The default-constructed music value has no name to print, so the message falls back to the
      // type with its number.
      EXPECT_THAT(e.what(), HasSubstr(name == "PlayMusic" ? "GlobalMusicType(0)" : "GlobalSoundType.LevelLose"));
      EXPECT_THAT(e.what(), HasSubstr("GlobalAudioService on Audio"));
    }
  }
  loop.RunFrames(5);
  EXPECT_TRUE(audio.Records().empty());
}

TEST_F(AudioServiceTest, MisuseFailsClearlyInsteadOfPlayingGarbage) {
  // Zero variants give an entry with an empty clip list. Initialize only logs that and goes on;
  // the exception comes when the entry is played.
  Core::GlobalSound& empty = AddSound(GlobalSoundType::LevelWin, "empty", 0);
  {
    engine::log::LogCapture log;
    service->Initialize();
    EXPECT_TRUE(log.Contains(engine::log::Level::Error,
                             "Sound entry GlobalSoundType.LevelWin on Audio/Sounds/empty has no clip it can play"));
  }
  EXPECT_THROW(service->PlaySound(GlobalSoundType::LevelWin, 0), std::logic_error);
  EXPECT_THROW(empty.PlayLooped(0), std::logic_error);

  // Added after the service's Initialize, so nothing has initialized this entry.
  Core::GlobalSound& loose = AddSound(GlobalSoundType::LevelLose, "loose");
  EXPECT_THROW(loose.Play(0), std::logic_error) << "used before Initialize";

  auto& unsettled = scene.CreateObject("Unsettled").AddComponent<Core::GlobalAudioService>();
  EXPECT_THROW(unsettled.Initialize(), std::logic_error) << "no settings service";
  EXPECT_THROW(unsettled.StopMusic(), std::logic_error);
  EXPECT_TRUE(audio.Records().empty());
}

TEST_F(AudioServiceTest, PitchAndStopAllReachEveryEntry) {
  Core::GlobalSound& win = AddSound(GlobalSoundType::LevelWin, "win", 1, 1.0);
  Core::GlobalSound& lose = AddSound(GlobalSoundType::LevelLose, "lose", 2, 1.0);
  service->Initialize();
  service->SetSoundPitch(GlobalSoundType::LevelWin, 1.5f);
  service->PlaySound(GlobalSoundType::LevelWin, 0);
  service->PlaySoundLooped(GlobalSoundType::LevelLose, 0);
  // Leaves a play pending at 0.5 s while the looped sound has a switch due at 1 s. StopAllSounds
  // must cancel both, so the 3 s run below adds no record.
  service->PlaySound(GlobalSoundType::LevelWin, 0.5f);
  loop.RunFrames(1);
  EXPECT_FLOAT_EQ(audio.Records().at(0).StartPitch(), 1.5f);
  service->StopAllSounds();
  loop.RunFrames(Frames(3));
  EXPECT_EQ(audio.Records().size(), 2u);
  EXPECT_FALSE(win.Source()->IsPlaying());
  EXPECT_FALSE(lose.Source()->IsPlaying());
}

}  // namespace

namespace {

// Calls `what` in every OnUpdate, as gameplay code does.
class Caller final : public engine::Component {
 public:
  // Must be set before the next frame: OnUpdate calls it unchecked, and calling an empty
  // std::function throws.
  std::function<void()> what;

 protected:
  void OnUpdate() override { what(); }
};

TEST_F(AudioServiceTest, GlobalFacadesPlayTheirValuesAndAFailedLookupInAFrameIsLoggedAndPlaysNothing) {
  AddSound(GlobalSoundType::LevelWin, "win");
  AddSound(GlobalSoundType::SplashScreen, "splash");
  // A music entry placed where sounds are collected, to show that it gets a warning and doesn't
  // stop Initialize.
  sounds->CreateChild("Stray").AddComponent<Core::GlobalMusic>();
  {
    engine::log::LogCapture log;
    service->Initialize();
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning,
                             "GlobalMusic entry on Audio/Sounds/Stray is never played: the global scope has no music"));
  }
  auto& screens = scene.CreateObject("Screens");
  auto& interLevel = screens.AddComponent<Core::InterLevelAudioFacade>();
  auto& intro = screens.AddComponent<Core::IntroAudioFacade>();
  interLevel.Construct(*service);
  intro.Construct(*service);

  interLevel.PlayWin();
  intro.PlayIntro();
  EXPECT_THAT(Played(), ElementsAre("win_0", "splash_0"));

  // Begins capturing after the setup, so the count below holds only what the two frames log.
  engine::log::LogCapture log;
  auto& lose = screens.AddComponent<Caller>();
  // The lookup error is thrown inside OnUpdate. The loop logs it and carries on, so two frames
  // give two errors and the record count stays at 2.
  lose.what = [&] { interLevel.PlayLose(); };  // no LevelLose entry in this catalogue
  loop.RunFrames(2);
  const auto errors = log.Texts(engine::log::Level::Error);
  ASSERT_EQ(errors.size(), 2u) << "logged each frame, and the frames went on";
  EXPECT_THAT(errors[0], HasSubstr("No sound entry for GlobalSoundType.LevelLose"));
  EXPECT_EQ(audio.Records().size(), 2u);

  auto& orphan = scene.CreateObject("Orphan").AddComponent<Core::IntroAudioFacade>();
  // Called outside a frame, so the exception reaches the test directly and isn't logged by the
  // loop.
  EXPECT_THROW(orphan.PlayIntro(), std::logic_error) << "a facade that was never injected";
}

}  // namespace
