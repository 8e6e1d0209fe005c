// StateAudioPlayer on a real animator: plays while its state is current,
// replays each pass of a looping state, stops on exit and destruction.

#include "core/audio/state_audio_player.h"
#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "tests/core/audio/audio_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Core::GlobalMusicType;
using Core::GlobalSoundType;
using Player = Core::StateAudioPlayer<GlobalSoundType, GlobalMusicType>;
using Linker = Core::AudioAnimationLinker<GlobalSoundType, GlobalMusicType>;

// Attaches a player to one state of a real animator and checks by play records when its sound
// starts, repeats and stops. Entering the state makes the player find its service through the
// linker on the animator's object and play its target. A looping state also starts a routine that
// stops the sound after each pass and plays it again one frame later. The state lengths here, 2 s
// for howl and 1 s for bark, set the frame counts in the tests, so changing them means changing
// those too.
constexpr const char* kController = R"({
  "name": "growler",
  "layers": [{"name": "Base", "default": "idle", "states": [
    {"name": "idle", "length": 1},
    {"name": "howl", "length": 2, "loop": true},
    {"name": "bark", "length": 1}
  ]}]
})";

class StateAudioPlayerTest : public audio_fw_test::AudioFixture {
 protected:
  // Both clips last 3 s, longer than either state, so a record's end tells a sound that was
  // stopped from one that ran out.
  StateAudioPlayerTest() {
    AddSound(GlobalSoundType::LevelWin, "howl", 1, 3.0);
    AddSound(GlobalSoundType::LevelLose, "bark", 1, 3.0);
    service->Initialize();
  }

  // An animator (with a linker unless told otherwise) whose `state` carries a player.
  Player& Growler(const std::string& state, GlobalSoundType target, bool linked = true) {
    engine::GameObject& object = scene.CreateObject("Growler");
    if (linked) object.AddComponent<Linker>().Construct(*service);
    animator = &object.AddComponent<engine::Animator>();
    animator->SetController(engine::ParseAnimatorController(kController, "growler"));
    auto player = std::make_unique<Player>();
    player->_target = target;
    // Taken before the move. The animator owns the player from then on, so the reference returned
    // is valid only as long as the animator keeps it.
    Player& raw = *player;
    animator->AddBehaviour(0, state, std::move(player));
    return raw;
  }
  const engine::PlayRecord& Rec(std::size_t i) const { return audio.Records().at(i); }

  // Points to the animator of the latest Growler call and must not be used once that object has
  // been destroyed in a frame.
  engine::Animator* animator = nullptr;
};

TEST_F(StateAudioPlayerTest, ALoopingStateReplaysItsSoundEachPassUntilLeft) {
  Growler("howl", GlobalSoundType::LevelWin);
  animator->Play("howl");
  ASSERT_EQ(audio.Records().size(), 1u) << "plays at once";

  // 120 frames are exactly the 2 s pass: the sound has been stopped, but the replay waits for the
  // next frame. One cycle is therefore 121 frames, which puts the third play at frame 242.
  loop.RunFrames(120);
  EXPECT_TRUE(Rec(0).ended) << "stopped after the 2 s pass";
  EXPECT_EQ(Rec(0).end, engine::PlayEnd::Stopped);
  EXPECT_EQ(audio.Records().size(), 1u);
  loop.RunFrames(1);
  ASSERT_EQ(audio.Records().size(), 2u) << "and played again one frame later";
  EXPECT_EQ(Rec(1).requestFrame - Rec(0).requestFrame, 121u);
  loop.RunFrames(121);
  EXPECT_EQ(audio.Records().size(), 3u);

  animator->Play("idle");
  // More than two further cycles, so a routine that survived the exit would show up in the count.
  loop.RunFrames(300);
  EXPECT_EQ(audio.Records().size(), 3u) << "leaving ends the replays";
  EXPECT_EQ(Rec(2).end, engine::PlayEnd::Stopped);
}

TEST_F(StateAudioPlayerTest, ReenteringRestartsTheOneReplayRoutine) {
  Player& player = Growler("howl", GlobalSoundType::LevelWin);
  // Only supplies a filled-in state info. Loop and length are overwritten below, and the hook is
  // called by hand, so the animator never has to enter howl.
  const engine::AnimatorStateInfo howl = animator->GetCurrentAnimatorStateInfo(0);
  engine::AnimatorStateInfo looping = howl;
  looping.loop = true;
  looping.length = 2;
  player.OnStateEnter(*animator, looping, 0);
  loop.RunFrames(60);
  player.OnStateEnter(*animator, looping, 0);  // no exit in between
  // This ends at frame 180. A first routine still running would have replayed at frame 121, while
  // the second, started at frame 60, is due at 181.
  loop.RunFrames(120);
  EXPECT_EQ(audio.Records().size(), 2u) << "the first routine was stopped: no replay 2 s after the first entry";
  loop.RunFrames(1);
  EXPECT_EQ(audio.Records().size(), 3u);
}

TEST_F(StateAudioPlayerTest, ANonLoopingStatePlaysOnceAndExitStopsItUnlessTold) {
  for (bool stopOnExit : {true, false}) {
    SCOPED_TRACE(stopOnExit);
    audio.ClearRecords();
    Player& player = Growler("bark", GlobalSoundType::LevelLose);
    player._stopSoundOnExit = stopOnExit;
    animator->Play("bark");
    loop.RunFrames(30);
    animator->Play("idle");
    // With the 30 frames before it this makes about 3.8 s, enough for the 3 s clip to finish when
    // the exit leaves it alone.
    loop.RunFrames(200);
    ASSERT_EQ(audio.Records().size(), 1u);
    EXPECT_EQ(Rec(0).end, stopOnExit ? engine::PlayEnd::Stopped : engine::PlayEnd::Finished);
    // Removes this round's animator before the next round creates another one.
    engine::Destroy(animator->GetGameObject());
    loop.RunFrames(1);
  }
}

TEST_F(StateAudioPlayerTest, DestroyingTheAnimatorStopsTheRoutineAndTheSoundUnlessTold) {
  for (bool stopOnDestroy : {true, false}) {
    SCOPED_TRACE(stopOnDestroy);
    audio.ClearRecords();
    Player& player = Growler("howl", GlobalSoundType::LevelWin);
    player._stopSoundOnDestroy = stopOnDestroy;
    animator->Play("howl");
    loop.RunFrames(30);
    engine::Destroy(animator->GetGameObject());
    // 5 s cover both the replay that would have been due about 2 s after entry and the natural end
    // of the 3 s clip.
    loop.RunFrames(300);
    ASSERT_EQ(audio.Records().size(), 1u) << "no replay from a destroyed state player";
    EXPECT_EQ(Rec(0).end, stopOnDestroy ? engine::PlayEnd::Stopped : engine::PlayEnd::Finished);
  }
}

TEST_F(StateAudioPlayerTest, WithoutALinkerTheEntryHookFailsAndNothingPlays) {
  engine::log::LogCapture log;
  Growler("howl", GlobalSoundType::LevelWin, false);
  animator->Play("howl");
  // Longer than one 121-frame cycle, so this also shows that no replay routine was started after
  // the failed entry.
  loop.RunFrames(150);
  EXPECT_TRUE(audio.Records().empty());
  const auto errors = log.Texts(engine::log::Level::Error);
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.front(), testing::HasSubstr("no AudioAnimationLinker of its scope on that object"));
}

TEST_F(StateAudioPlayerTest, APlayerFindsTheServiceOnceAndAgainOnlyWhenItIsGone) {
  Player& player = Growler("bark", GlobalSoundType::LevelLose);
  animator->Play("bark");
  EXPECT_EQ(player.GetServiceIfFound(), service);

  // A second scope service on the linker: the player keeps the first while it lives.
  engine::GameObject& other = scene.CreateObject("Other");
  auto& replacement = other.AddComponent<Core::GlobalAudioService>();
  engine::GameObject& otherSounds = other.CreateChild("Sounds");
  // Goes under the second service's own parent. Its clip name differs from "bark_0", so a record
  // tells which service played.
  AddSound(GlobalSoundType::LevelLose, "yelp", 1, 0.5, &otherSounds);
  replacement.SetEntryParents(&otherSounds.GetTransform(), nullptr);
  replacement.ProvideSettings(settings);
  replacement.Initialize();
  // From here the linker offers the replacement, but the player still holds the first service and
  // doesn't ask again.
  animator->GetGameObject().GetComponent<Linker>()->Construct(replacement);
  animator->Play("bark");
  EXPECT_EQ(player.GetServiceIfFound(), service);

  // Destroys the first service together with its entries. After the next frame the fixture's
  // service, sounds and root pointers must not be used.
  engine::Destroy(*root);
  loop.RunFrames(1);
  // Drops the earlier bark plays so that record 0 is the play made through the replacement.
  audio.ClearRecords();
  animator->Play("bark");
  EXPECT_EQ(player.GetServiceIfFound(), &replacement);
  ASSERT_EQ(audio.Records().size(), 1u);
  EXPECT_EQ(Rec(0).clip, "yelp_0");
}

}  // namespace
