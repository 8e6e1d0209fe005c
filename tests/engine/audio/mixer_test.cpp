// Skipping a block (the device nobody listens to) against mixing it: the same
// voice positions, states, events and published statuses, block after block,
// and a mix taken up after skipping sounds exactly as if it had never stopped.

#include "audio_test_util.h"

#include "engine/audio/mixer.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Mixer;
using engine::MixerCommand;
using engine::MixerEvent;

// Feeds the same commands and block sizes to two mixers, one that renders and one that skips, and
// compares them after each block. A case is a list of steps: a step's commands go into both mixers
// before its block runs, then the drained events, the clock and the status of eight voices must
// match. A last stretch rendered by both must give equal samples. The second test makes the
// comparison through a whole loop, running one scene on a null device with and without capture.
struct Step {
  std::vector<MixerCommand> commands;  // pushed before the block
  // One loop frame at 48,000 Hz: 48000 / 60 = 800. An empty {} in a case's list is therefore a
  // step with no commands and a block of 800 frames.
  int frames = 800;
};

MixerCommand Play(std::uint32_t voice, std::uint32_t seq, const engine::AudioClip& clip, bool loop, float pitch = 1,
                  double delay = 0) {
  MixerCommand c;
  c.kind = MixerCommand::Kind::Play;
  c.voice = voice;
  c.seq = seq;
  // The command holds a bare pointer, so the clip must outlive the mixers that play it; the test
  // keeps its clips in locals declared before them.
  c.clip = &clip;
  c.loop = loop;
  c.pitch = pitch;
  c.delay = delay;
  return c;
}

// Builds the commands other than Play. The flag goes into both mute and loop, so one helper serves
// SetMute and SetLoop, and the kind tells which of the two is meant.
MixerCommand Set(MixerCommand::Kind kind, std::uint32_t voice, std::uint32_t seq, float pitch = 1, bool flag = false) {
  MixerCommand c;
  c.kind = kind;
  c.voice = voice;
  c.seq = seq;
  c.pitch = pitch;
  c.mute = flag;
  c.loop = flag;
  return c;
}

// Turns an event into text so that whole lists compare with one EXPECT_EQ and a mismatch prints
// readably. Floating-point fields are compared to six decimals here; the exact comparison is the
// one on voice positions.
std::string Describe(const MixerEvent& e) {
  return std::to_string(static_cast<int>(e.kind)) + "/" + std::to_string(static_cast<int>(e.end)) + " voice " +
         std::to_string(e.voice) + " play " + std::to_string(e.playSeq) + " muted " + std::to_string(e.muted) +
         " at " + std::to_string(e.time) + " pitch " + std::to_string(e.pitch) + " volume " + std::to_string(e.volume);
}

// Empties the queue, so the next block's comparison sees only the events of that block.
std::vector<std::string> Drain(Mixer& m) {
  std::vector<std::string> out;
  MixerEvent e;
  while (m.PopEvent(e)) out.push_back(Describe(e));
  return out;
}

TEST(MixerSkip, LeavesEveryVoiceWhereRenderWould) {
  const auto ramp = audio_test::Ramp("ramp", 0.05);                    // 2,400 frames
  const auto slow = audio_test::Ramp("slow", 0.05, 44100);             // another rate: a fractional step
  const auto tiny = audio_test::Constant("tiny", 0.01, 0.25f);         // 480 frames, shorter than a block
  // 2,000 interleaved samples are 1,000 frames; at pitch 1.1 they last about 909 output frames and
  // so end in the second block.
  const auto stereo = engine::AudioClip::FromSamples("stereo", std::vector<float>(2 * 1000, 0.1f), 2, 48000);
  using K = MixerCommand::Kind;

  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Ends and starts are placed inside blocks where possible. At pitch 0.73 the 2,400-frame ramp
  // lasts about 3,288 output frames, 88 into the fifth block; a delay of 0.021 s is 1,008 frames,
  // 208 into the second.
  const std::vector<Case> cases = {
      {"looping at the clip's rate", {{{Play(0, 1, *ramp, true)}}, {}, {}, {}, {}}},
      {"looping, pitched", {{{Play(0, 1, *ramp, true, 1.37f)}}, {}, {}, {}, {}, {}}},
      {"looping, other clip rate", {{{Play(0, 1, *slow, true)}}, {}, {}, {}}},
      {"one-shot ending mid-block", {{{Play(0, 1, *ramp, false)}}, {}, {}, {}, {}}},
      {"one-shot, pitched, ending mid-block", {{{Play(0, 1, *ramp, false, 0.73f)}}, {}, {}, {}, {}, {}}},
      {"shorter than one block", {{{Play(0, 1, *tiny, false)}}, {}}},
      {"delayed into the middle of a block", {{{Play(0, 1, *ramp, false, 1, 0.021)}}, {}, {}, {}, {}, {}}},
      {"delayed and looping, pitched", {{{Play(0, 1, *ramp, true, 1.5f, 0.03)}}, {}, {}, {}, {}}},
      {"stopped mid-clip", {{{Play(0, 1, *ramp, false)}}, {{Set(K::Stop, 0, 2)}}, {}}},
      {"stopped while waiting", {{{Play(0, 1, *ramp, false, 1, 0.5)}}, {{Set(K::Stop, 0, 2)}}, {}}},
      {"cut by a new play", {{{Play(0, 1, *ramp, true)}}, {{Play(0, 2, *tiny, false)}}, {}}},
      {"pitch changed mid-play, then back to 1",
       {{{Play(0, 1, *ramp, true)}}, {{Set(K::SetPitch, 0, 2, 1.9f)}}, {{Set(K::SetPitch, 0, 3, 1.0f)}}, {}, {}}},
      {"loop switched off mid-play", {{{Play(0, 1, *ramp, true)}}, {}, {}, {{Set(K::SetLoop, 0, 2, 1, false)}}, {}, {}}},
      {"muted, then unmuted", {{{Play(0, 1, *ramp, true, 1.2f)}}, {{Set(K::SetMute, 0, 2, 1, true)}}, {},
                               {{Set(K::SetMute, 0, 3, 1, false)}}, {}}},
      {"stereo", {{{Play(0, 1, *stereo, false, 1.1f)}}, {}}},
      {"several voices, odd blocks",
       {{{Play(0, 1, *ramp, true), Play(3, 1, *tiny, false, 0.9f), Play(7, 1, *slow, false, 1, 0.004)}, 333},
        {{}, 1},
        {{}, 4096},
        {{Set(K::Release, 3, 2)}, 777},
        {{}, 0}}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer rendered(8, 64), skipped(8, 64);
    // Sized for the longest block in the cases, 4,096 frames; a longer step would need a larger
    // buffer.
    std::vector<float> out(4096 * Mixer::kChannels);
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      SCOPED_TRACE("block " + std::to_string(s));
      const Step& step = c.steps[s];
      for (const MixerCommand& command : step.commands) {
        ASSERT_TRUE(rendered.Push(command));
        ASSERT_TRUE(skipped.Push(command));
      }
      rendered.Render(out.data(), step.frames);
      skipped.Skip(step.frames);
      EXPECT_EQ(Drain(skipped), Drain(rendered));
      EXPECT_EQ(skipped.Time(), rendered.Time());
      for (std::uint32_t v = 0; v < 8; ++v) {
        const engine::VoiceStatus a = rendered.Status(v), b = skipped.Status(v);
        EXPECT_EQ(b.state, a.state) << "voice " << v;
        EXPECT_EQ(b.appliedSeq, a.appliedSeq) << "voice " << v;
        EXPECT_EQ(b.position, a.position) << "voice " << v;  // exactly, not nearly
      }
    }
    // Taken up again, the skipped mixer sounds sample for sample like the other.
    std::vector<float> a(1500 * Mixer::kChannels), b(a.size());
    rendered.Render(a.data(), 1500);
    skipped.Render(b.data(), 1500);
    EXPECT_EQ(b, a);
  }
}

// The game's null device is the one nobody hears: it skips, and what plays
// there ends and is recorded in the same frames as on a capturing device.
TEST(MixerSkip, NullDeviceWithoutCaptureKeepsTheSameTimeline) {
  auto run = [](bool capture) {
    engine::Loop loop;
    auto& audio = loop.System<engine::AudioSystem>();
    engine::NullAudioSettings settings;
    settings.captureInMemory = capture;
    audio.Open(std::make_unique<engine::NullAudioDevice>(settings));
    auto& scene = loop.CreateScene("S");
    auto& shot = scene.CreateObject("Gun").AddComponent<engine::AudioSource>();
    // At pitch 1.3 the 0.2 s shot lasts about 0.154 s, so with its 0.05 s delay it ends near 0.204
    // s, in the thirteenth frame. The 40 frames cover 0.667 s, enough for the 0.3 s theme to wrap
    // twice.
    shot.clip = audio_test::Ramp("shot", 0.2);
    shot.pitch = 1.3f;
    auto& music = scene.CreateObject("Music").AddComponent<engine::AudioSource>();
    music.clip = audio_test::Ramp("theme", 0.3, 44100);
    music.loop = true;
    shot.PlayDelayed(0.05f);
    music.Play();
    std::vector<std::string> timeline;
    for (int f = 0; f < 40; ++f) {
      loop.RunFrames(1);
      // Noted after every frame, so an end or a wrap that came one frame early or late would show
      // as a differing line.
      timeline.push_back(std::to_string(shot.IsPlaying()) + std::to_string(music.IsPlaying()) + " " +
                         std::to_string(music.Time()));
    }
    return timeline;
  };
  EXPECT_EQ(run(false), run(true));
}

}  // namespace
