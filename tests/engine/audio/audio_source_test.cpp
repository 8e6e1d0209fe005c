// AudioSource through the recording null device: every case reads what was
// played from the records (and, where the sound itself matters, from the
// mixed output).

#include "audio_test_util.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"

#include <filesystem>

using namespace audio_test;
using engine::PlayEnd;

namespace {

using AudioSourceTest = AudioScene;

TEST_F(AudioSourceTest, OneShotStartsInTheFrameOfPlayAndEndsAfterItsLength) {
  auto& source = Source("Gun");
  source.clip = Constant("shot", 0.5, 0.25f);
  loop.RunFrames(9);
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  loop.RunFrames(1);  // frame 10 mixes device time [0.15, 0.1667)

  ASSERT_EQ(audio.Records().size(), 1u);
  // The reference stays on the live record, so the later checks through it see the end that is
  // filled in when the clip finishes.
  const auto& r = Record(0);
  EXPECT_EQ(r.source, "Gun");
  EXPECT_EQ(r.clip, "shot");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.startFrame, 10u);
  EXPECT_DOUBLE_EQ(r.startTime, 0.15);
  EXPECT_FALSE(r.StartedMuted());
  EXPECT_FLOAT_EQ(r.StartPitch(), 1.0f);
  EXPECT_TRUE(r.Audible());

  loop.RunFrames(15);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(source.Time(), 16 / 60.0, 1e-6);  // 16 frames mixed since the start
  EXPECT_FLOAT_EQ(Out(0.3), 0.25f);

  loop.RunFrames(15);  // frame 39 mixes up to 0.65 s, where the clip ends
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.end, PlayEnd::Finished);
  EXPECT_DOUBLE_EQ(r.endTime, 0.65);
  EXPECT_EQ(r.endFrame, 39u);
  EXPECT_FALSE(source.IsPlaying());
  // A finished source reports position 0, not the length of its clip.
  EXPECT_EQ(source.Time(), 0.0f);
  EXPECT_FLOAT_EQ(Out(0.6499), 0.25f);
  EXPECT_EQ(Out(0.6501), 0.0f);
}

// Both delays count from frame 0. Thirty frames take the device to 0.5 s, so the late sound begins
// with frame 31. The other is stopped after ten frames, about 0.17 s, before its 0.25 s are over.
TEST_F(AudioSourceTest, DelayedStartWaitsItsDeviceSecondsAndStopCancelsIt) {
  auto& late = Source("Late");
  auto& cancelled = Source("Cancelled");
  late.clip = Constant("sting", 0.2, 0.25f);
  cancelled.clip = Constant("never", 0.2, 0.5f);
  late.PlayDelayed(0.5f);
  cancelled.PlayDelayed(0.25f);
  loop.RunFrames(10);
  EXPECT_TRUE(late.IsPlaying()) << "a source waiting for its delayed start counts as playing";
  EXPECT_EQ(late.Time(), 0.0f);
  cancelled.Stop();
  EXPECT_FALSE(cancelled.IsPlaying());
  loop.RunFrames(30);

  const auto& r = Record(0);
  EXPECT_TRUE(r.started);
  EXPECT_DOUBLE_EQ(r.delay, 0.5);
  EXPECT_EQ(r.requestFrame, 0u);
  EXPECT_DOUBLE_EQ(r.startTime, 0.5);
  EXPECT_EQ(r.startFrame, 31u);  // frame 31 mixes [0.5, 0.5167)
  EXPECT_EQ(Out(0.4999), 0.0f);
  EXPECT_FLOAT_EQ(Out(0.5), 0.25f);

  // A cancelled play keeps its record, marked as ended but not started. The stop was made after
  // frame 10 and is recorded in frame 11.
  const auto& c = Record(1);
  EXPECT_FALSE(c.started);
  EXPECT_TRUE(c.ended);
  EXPECT_EQ(c.end, PlayEnd::Stopped);
  EXPECT_EQ(c.endFrame, 11u);
}

// The ramp climbs to 0.5 over its 0.25 s, so an output value tells the position in the clip. At
// 0.9 s three loops are over and 0.15 s of the fourth has played, which gives 0.3.
TEST_F(AudioSourceTest, LoopWrapsUntilStopped) {
  auto& source = Source("Music");
  source.clip = Ramp("theme", 0.25);
  source.loop = true;
  source.Play();
  loop.RunFrames(60);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_FALSE(Record(0).ended);
  EXPECT_LT(source.Time(), 0.25f);
  // Position in the clip wraps every 0.25 s: the ramp's value shows where.
  EXPECT_NEAR(Out(0.1), Out(0.6), 1e-6);
  EXPECT_NEAR(Out(0.9), 0.5f * 0.15f / 0.25f, 1e-3);

  // Sixty frames are 1 s, exactly four loops. Clearing the flag lets the fifth one finish instead
  // of cutting it.
  source.SetLoop(false);  // the clip now ends at its next end: 1.25 s
  loop.RunFrames(20);
  EXPECT_TRUE(Record(0).ended);
  EXPECT_EQ(Record(0).end, PlayEnd::Finished);
  EXPECT_DOUBLE_EQ(Record(0).endTime, 1.25);

  source.loop = true;
  source.Play();
  loop.RunFrames(30);
  source.Stop();
  loop.RunFrames(1);
  EXPECT_EQ(Record(1).end, PlayEnd::Stopped);
  // Sixty, twenty and thirty frames have run by the time of the stop, so it takes effect in frame
  // 111.
  EXPECT_EQ(Record(1).endFrame, 111u);
  EXPECT_FALSE(source.IsPlaying());
}

// Muting silences the output but does not hold the clip back. The record splits the play into
// spans: muted to 0.5 s, heard to 0.75 s, then muted again.
TEST_F(AudioSourceTest, MutedSourcePlaysOnSilentlyAndUnmutesWhereItHasGot) {
  auto& source = Source("Pet");
  source.clip = Ramp("help", 1.0);
  source.SetMute(true);
  source.Play();
  loop.RunFrames(30);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(source.Time(), 0.5f, 1e-6);
  source.SetMute(false);
  loop.RunFrames(15);
  source.mute = true;  // a plain field write is picked up at the end of the frame
  loop.RunFrames(30);

  const auto& r = Record(0);
  EXPECT_TRUE(r.StartedMuted());
  // One span that can be heard is enough, even though the play started muted.
  EXPECT_TRUE(r.Audible());
  ASSERT_EQ(r.spans.size(), 3u);
  EXPECT_DOUBLE_EQ(r.spans[1].time, 0.5);
  EXPECT_FALSE(r.spans[1].muted);
  EXPECT_EQ(r.spans[1].frame, 31u);
  EXPECT_DOUBLE_EQ(r.spans[2].time, 0.75);
  EXPECT_TRUE(r.spans[2].muted);
  EXPECT_TRUE(r.SpanAt(0.6) != nullptr && !r.SpanAt(0.6)->muted);

  EXPECT_EQ(Out(0.25), 0.0f);
  EXPECT_NEAR(Out(0.5), 0.25f, 1e-4) << "unmuted at 0.5 s, the clip is heard from its middle";
  // The ramp reaches 0.5 after 1 s, so 0.7 s into the clip it stands at 0.35.
  EXPECT_NEAR(Out(0.7), 0.35f, 1e-4);
  EXPECT_EQ(Out(0.8), 0.0f);
  EXPECT_TRUE(r.ended) << "the muted clip still ends on time";
  EXPECT_DOUBLE_EQ(r.endTime, 1.0);
}

// One row of the rate table. The expected end is the clip's length divided by its pitch, whatever
// the clip's own sample rate.
struct PitchCase {
  const char* what;
  int clipRate;
  float pitch;
  int changeFrame;  // -1: no change
  float newPitch;
  double end;       // seconds after the start
};

// Combines the audio fixture with gtest's parameter, so each row runs with a fresh scene and
// device.
class PitchTest : public AudioScene, public testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, PlaybackRateDecidesTheEnd) {
  const PitchCase& c = GetParam();
  auto& source = Source("Voice");
  source.clip = Constant("tone", 1.0, 0.25f, c.clipRate);
  source.pitch = c.pitch;
  source.Play();
  // The one changing case waits 15 frames, 0.25 s, and then doubles the rate. The remaining 0.75 s
  // take 0.375 s, so the end comes at 0.625 s.
  if (c.changeFrame >= 0) {
    loop.RunFrames(c.changeFrame);
    source.SetPitch(c.newPitch);
  }
  // About 3.3 s, well beyond the longest case, which lasts 2 s.
  loop.RunFrames(200);
  const auto& r = Record(0);
  ASSERT_TRUE(r.ended) << c.what;
  // Resampling may move the end by a fraction of a sample, so two output samples are allowed.
  EXPECT_NEAR(r.endTime - r.startTime, c.end, 2.0 / kRate) << c.what;
  // The record holds the clamped pitch: 9 becomes 4, and the 1 s clip ends after 0.25 s. The
  // clip's sample rate does not show in this value.
  EXPECT_FLOAT_EQ(r.StartPitch(), std::min(c.pitch, engine::AudioSystem::kMaxPitch)) << c.what;
  if (c.changeFrame >= 0) {
    ASSERT_EQ(r.spans.size(), 2u) << c.what;
    EXPECT_FLOAT_EQ(r.spans[1].pitch, c.newPitch) << c.what;
  }
}

// The tests are named by index because the descriptions contain spaces, which gtest does not
// accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Rates, PitchTest,
    testing::Values(PitchCase{"normal", kRate, 1.0f, -1, 0, 1.0}, PitchCase{"octave up", kRate, 2.0f, -1, 0, 0.5},
                    PitchCase{"half speed", kRate, 0.5f, -1, 0, 2.0},
                    PitchCase{"a 24 kHz clip still lasts its length", 24000, 1.0f, -1, 0, 1.0},
                    PitchCase{"a 22.05 kHz clip at 1.5", 22050, 1.5f, -1, 0, 1.0 / 1.5},
                    PitchCase{"doubled after 0.25 s", kRate, 1.0f, 15, 2.0f, 0.25 + 0.75 / 2},
                    PitchCase{"clamped above 4", kRate, 9.0f, -1, 0, 0.25}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A starts at 0 and B at 0.2 s, so at 0.3 s the output is 0.25 + 0.5. A's second play begins at
// 0.4 s, the same moment at which its first is cut, while B plays on undisturbed.
TEST_F(AudioSourceTest, SourcesOverlapAndANewPlayCutsTheOld) {
  auto& a = Source("A");
  auto& b = Source("B");
  a.clip = Constant("low", 1.0, 0.25f);
  b.clip = Constant("high", 1.0, 0.5f);
  a.Play();
  loop.RunFrames(12);
  b.Play();
  loop.RunFrames(12);
  EXPECT_FLOAT_EQ(Out(0.1), 0.25f);
  EXPECT_FLOAT_EQ(Out(0.3), 0.75f) << "overlapping sources add up";
  a.Play();  // cuts its first play
  loop.RunFrames(1);

  ASSERT_EQ(audio.Records().size(), 3u);
  EXPECT_EQ(Record(0).end, PlayEnd::Cut);
  EXPECT_DOUBLE_EQ(Record(0).endTime, 0.4);
  EXPECT_EQ(Record(0).endFrame, 25u);
  EXPECT_FALSE(Record(1).ended);
  EXPECT_DOUBLE_EQ(Record(2).startTime, 0.4);
  EXPECT_EQ(Record(2).startFrame, 25u);
  EXPECT_EQ(audio.RecordsOf("low").size(), 2u);
}

// Six sources at full level add up to 6.0. The upper bound shows that the mix is limited, and the
// lower one that it is not simply turned down too far.
TEST_F(AudioSourceTest, LoudMixesAreLimitedBelowFullScale) {
  std::vector<engine::AudioSource*> sources;
  auto loud = Constant("boom", 0.5, 1.0f);
  for (int i = 0; i < 6; ++i) {
    auto& s = Source("Charge" + std::to_string(i));
    s.clip = loud;
    s.Play();
  }
  loop.RunFrames(10);
  float peak = 0;
  for (float s : device->Captured()) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, 0.99f);
  EXPECT_GT(peak, 0.95f);
}

TEST_F(AudioSourceTest, StereoClipKeepsItsChannels) {
  auto& source = Source("Stereo");
  source.clip = engine::AudioClip::FromSamples("pan", {0.5f, -0.25f, 0.5f, -0.25f}, 2, kRate);
  source.loop = true;
  source.Play();
  // Captured samples are interleaved, so even indices are the left channel and odd ones the right.
  // The two-frame clip loops to fill the block.
  loop.RunFrames(1);
  EXPECT_FLOAT_EQ(device->Captured()[100], 0.5f);
  EXPECT_FLOAT_EQ(device->Captured()[101], -0.25f);
}

// Deactivating stops at once, and a play refused while inactive leaves a warning but no record,
// hence two records for three calls.
TEST_F(AudioSourceTest, LifecycleStopsAndReleases) {
  engine::log::LogCapture log;
  auto& source = Source("Crate");
  source.clip = Constant("creak", 2.0, 0.25f);
  source.Play();
  loop.RunFrames(5);
  source.GetGameObject().SetActive(false);  // deactivating stops
  EXPECT_FALSE(source.IsPlaying());
  source.Play();  // refused while inactive
  EXPECT_EQ(log.Texts(engine::log::Level::Warning).size(), 1u);
  source.GetGameObject().SetActive(true);
  source.Play();
  loop.RunFrames(5);
  engine::Destroy(source.GetGameObject());  // disabled first (stops), then its voice is freed
  loop.RunFrames(2);

  ASSERT_EQ(audio.Records().size(), 2u);
  EXPECT_EQ(Record(0).end, PlayEnd::Stopped);
  EXPECT_EQ(Record(1).end, PlayEnd::Stopped);
  // Ten frames had run when Destroy was called. The stop is recorded in frame 12, one frame later
  // than a direct Stop would be.
  EXPECT_EQ(Record(1).endFrame, 12u);
  EXPECT_EQ(audio.VoicesInUse(), 0);

  auto& empty = Source("Empty");
  empty.Play();
  EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "AudioSource on Empty has no clip to play"));
  EXPECT_EQ(audio.Records().size(), 2u);
}

TEST_F(AudioSourceTest, AssigningAnotherClipStopsThePlay) {
  auto& source = Source("Switch");
  source.clip = Constant("first", 1.0, 0.25f);
  source.Play();
  loop.RunFrames(3);
  // Changing the clip ends the current play but does not start the new one, so Play has to be
  // called again.
  source.SetClip(Constant("second", 1.0, 0.5f));
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  loop.RunFrames(3);
  EXPECT_EQ(Record(0).end, PlayEnd::Stopped);
  EXPECT_EQ(Record(1).clip, "second");
  // The second play starts at 0.05 s, so the output at 0.09 s already comes from the new clip.
  EXPECT_FLOAT_EQ(Out(0.09), 0.5f);
}

TEST_F(AudioSourceTest, ClipsLiveUntilTheMixerHasLetGo) {
  auto& source = Source("Drop");
  // Weak pointers watch the clips without keeping them alive. Once the block below ends, only the
  // source and the audio system can still hold them.
  std::weak_ptr<const engine::AudioClip> first, second;
  {
    auto a = Constant("a", 1.0, 0.25f);
    auto b = Constant("b", 1.0, 0.5f);
    first = a;
    second = b;
    source.clip = a;
    source.Play();
    source.clip = b;
    source.Play();  // the mixer has not seen the first play yet: 'a' must survive it
  }
  EXPECT_FALSE(first.expired());
  loop.RunFrames(2);
  EXPECT_TRUE(first.expired()) << "freed once the mixer moved past it";
  EXPECT_FLOAT_EQ(Out(0.01), 0.5f);
  engine::Destroy(source.GetGameObject());  // the source's own reference goes with it
  loop.RunFrames(1);
  EXPECT_FALSE(second.expired()) << "the release reaches the mixer in the next block";
  loop.RunFrames(1);
  EXPECT_TRUE(second.expired());
}

// The system is built with two voices. No frame is run, so the count shows that a voice is taken
// by Play itself, and the third play is turned down rather than taking over a voice in use.
TEST(AudioVoices, PlaysBeyondTheVoiceCountAreRefused) {
  engine::Loop loop;
  engine::NullAudioSettings settings;
  // AddSystem's result is cast back to the audio system so that its voice count can be read.
  auto& audio = static_cast<engine::AudioSystem&>(
      loop.AddSystem(std::make_unique<engine::AudioSystem>(std::make_unique<engine::NullAudioDevice>(settings), 2)));
  auto& scene = loop.CreateScene("Voices");
  auto clip = Constant("hit", 1.0, 0.1f);
  engine::log::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    auto& s = scene.CreateObject("S" + std::to_string(i)).AddComponent<engine::AudioSource>();
    s.clip = clip;
    s.Play();
  }
  EXPECT_EQ(audio.VoicesInUse(), 2);
  EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "AudioSource on S2: all 2 voices are in use; 'hit' is not played"));
}

}  // namespace

namespace {

TEST_F(AudioSourceTest, ClipPathLoadsFromTheContentFolderOnFirstPlay) {
  const auto dir = std::filesystem::temp_directory_path() / "tarvix_audio_clip_path";
  std::filesystem::create_directories(dir / "sounds");
  // At the shared rate, 4800 mono samples make the 0.1 s that is checked below.
  ASSERT_EQ(engine::WriteWav(dir / "sounds" / "hit.wav", std::vector<float>(4800, 0.25f), 1, kRate), "");
  // Set before the first Play, because that is when the relative clip paths are looked up.
  audio.SetContentFolder(dir);
  engine::log::LogCapture log;

  auto& good = Source("Good");
  auto& bad = Source("Bad");
  good.clipPath = "sounds/hit.wav";
  bad.clipPath = "sounds/missing.wav";
  good.Play();
  bad.Play();
  // The repeated call must neither log a second error nor leave a record.
  bad.Play();
  loop.RunFrames(1);
  // The files are removed before the checks, so a failed assertion below does not leave them
  // behind. The clip has been loaded by then.
  std::filesystem::remove_all(dir);

  ASSERT_EQ(audio.Records().size(), 1u);
  // A clip loaded from a path is named after its file, without folder or extension.
  EXPECT_EQ(Record(0).clip, "hit");
  EXPECT_NEAR(Record(0).clipLength, 0.1, 1e-9);
  const auto errors = log.Texts(engine::log::Level::Error);
  ASSERT_EQ(errors.size(), 1u) << "a bad path is reported once";
  EXPECT_NE(errors[0].find("missing.wav: cannot read"), std::string::npos) << errors[0];
}

}  // namespace
