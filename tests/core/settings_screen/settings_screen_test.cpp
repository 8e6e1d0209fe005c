// The settings screen over the real settings service (saves in a temporary
// folder) and a hub audio service heard through the recording null device;
// the links to the maker's site and where their base address comes from.

#include "core/audio/reception_audio.h"
#include "core/settings_screen/links.h"
#include "core/settings_screen/settings_screen.h"
#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "tests/core/audio/audio_fixture.h"

#include "engine/platform/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Core::CustomToggle;
using Core::SettingsScreen;
using engine::platform::Input;
using engine::platform::Key;

// Plain pointers into the scene, copied freely and owning nothing; they are valid only while the
// switch's objects exist.
struct Switch {
  CustomToggle* toggle = nullptr;
  engine::Image* on = nullptr;
  engine::Image* off = nullptr;
  engine::Image* panelImage = nullptr;
  engine::Text* onCaption = nullptr;
  engine::Text* offCaption = nullptr;

  // What the player sees: "on", "off", or "mixed" when the parts disagree.
  std::string Look() const {
    // All five parts must agree. If the panel shows "PanelOn" while the off caption is still
    // enabled, neither this test nor the mirrored one below holds, and the look is "mixed".
    const bool onLook = on->GetGameObject().ActiveSelf() && !off->GetGameObject().ActiveSelf() &&
                        panelImage->sprite == "PanelOn" && onCaption->Enabled() && !offCaption->Enabled();
    const bool offLook = !on->GetGameObject().ActiveSelf() && off->GetGameObject().ActiveSelf() &&
                         panelImage->sprite == "PanelOff" && !onCaption->Enabled() && offCaption->Enabled();
    return onLook ? "on" : offLook ? "off" : "mixed";
  }
};

// The settings, scene, loop and audio used here come from the base fixture. The tests drive either
// the toggles or the service, then compare three views of the outcome: the look of a switch, the
// announcements in "events" and the saved files.
class SettingsScreenTest : public audio_fw_test::AudioFixture {
 protected:
  SettingsScreenTest() {
    engine::platform::Device::SetScreenSize(1920, 1080);
    // Input is shared by the whole process, so it is cleared here and again in the destructor. A
    // key left down by one test would otherwise reach the next.
    Input::Reset();
    canvas = &scene.CreateObject("Canvas");
    engine::EnsureRectTransform(*canvas);
    canvas->AddComponent<engine::Canvas>();
    // The three handlers write to one list, so a test can check the order of announcements across
    // switches as well as their values, as in "music off", "vibration off".
    settings.OnMusicSet.Add([this](bool v) { events.push_back(std::string("music ") + (v ? "on" : "off")); });
    settings.OnSoundSet.Add([this](bool v) { events.push_back(std::string("sound ") + (v ? "on" : "off")); });
    settings.OnVibrationSet.Add([this](bool v) { events.push_back(std::string("vibration ") + (v ? "on" : "off")); });
  }
  ~SettingsScreenTest() override { Input::Reset(); }

  // Builds one switch the way the screen expects it: a panel image on the object itself and four
  // children for the two images and two captions. The callers keep the parent inactive, so the
  // toggle is created only once its parts are set.
  Switch MakeSwitch(engine::GameObject& parent, const std::string& name) {
    engine::GameObject& o = parent.CreateChild(name);
    engine::EnsureRectTransform(o);
    auto& panelImage = o.AddComponent<engine::Image>();
    auto& panel = o.AddComponent<Core::SwitchablePanel>();
    auto part = [&](const std::string& child) -> engine::GameObject& {
      engine::GameObject& c = o.CreateChild(child);
      engine::EnsureRectTransform(c);
      return c;
    };
    Switch s;
    s.panelImage = &panelImage;
    s.on = &part("On").AddComponent<engine::Image>();
    s.off = &part("Off").AddComponent<engine::Image>();
    s.onCaption = &part("OnCaption").AddComponent<engine::Text>();
    s.offCaption = &part("OffCaption").AddComponent<engine::Text>();
    // Look() compares against these same two sprite names, so they must change together.
    panel.SetParts(&panelImage, "PanelOn", "PanelOff", s.onCaption, s.offCaption);
    s.toggle = &o.AddComponent<CustomToggle>();  // authored on, as the shipped screen is
    s.toggle->SetSwitchablePanel(&panel);
    s.toggle->SetOnButtonImage(s.on);
    s.toggle->SetOffButtonImage(s.off);
    return s;
  }

  // A hidden settings screen with its three switches (and the aim guide's,
  // authored off, when asked for), injected with the settings service.
  void MakeScreen(Switch* aimGuide = nullptr) {
    engine::GameObject& o = scene.CreateObject("SettingsScreen", canvas);
    // Hidden before anything is added, so that nothing below is created until the first
    // Activate().
    o.SetActive(false);
    engine::EnsureRectTransform(o);
    music = MakeSwitch(o, "Music");
    sound = MakeSwitch(o, "Sound");
    vibration = MakeSwitch(o, "Vibration");
    if (aimGuide != nullptr) {
      *aimGuide = MakeSwitch(o, "AimGuide");
      // Must come before the screen is shown, so that a saved "on" has to come from the settings
      // and not from the switch's starting state.
      aimGuide->toggle->SetIsOn(false);
    }
    // Added after the switches because it takes pointers to their toggles; the service is handed
    // over last, while the screen is still hidden.
    screen = &o.AddComponent<SettingsScreen>();
    screen->SetToggles(music.toggle, sound.toggle, vibration.toggle);
    if (aimGuide != nullptr) screen->SetAimGuideToggle(aimGuide->toggle);
    screen->Construct(settings);
  }

  // The switches as a fresh load of the save files sees them.
  std::string Saved() const {
    // Local services instead of the fixture's, so a value that was changed in memory but never
    // saved would show up as a difference.
    Core::SaveLoadService saves;
    Core::SessionProgressService reloaded(saves);
    const auto s = reloaded.SettingsLocalData();
    return std::string("music ") + (s->IsMusic ? "on" : "off") + ", sound " + (s->IsSound ? "on" : "off") +
           ", vibration " + (s->IsVibration ? "on" : "off");
  }
  // One frame with the platform's input step first (the window does it in a run).
  void Frame() {
    Input::BeginFrame();
    loop.RunFrames(1);
  }
  // Takes two frames, one with the key down and one with it up, so that pressing the same key
  // again counts as a new press.
  void Press(Key key) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
  }

  engine::GameObject* canvas = nullptr;
  SettingsScreen* screen = nullptr;
  Switch music, sound, vibration;
  std::vector<std::string> events;
};

TEST_F(SettingsScreenTest, FirstOpeningShowsSavedMusicAndSoundAndWritesVibrationOff) {
  settings.SwitchMusic(false);
  settings.SwitchSounds(true);
  // Saved as on, so that the off found after the opening can only have been written by the opening
  // itself.
  settings.SwitchVibration(true);
  // The three calls above have announced their values already; from here on the list holds only
  // what the screen causes.
  events.clear();
  MakeScreen();
  EXPECT_TRUE(events.empty()) << "a hidden screen takes the settings at its first showing";

  // The toggles start on. Music is saved off, so its toggle changes and reports; vibration is
  // turned off whatever was saved, and reports too.
  screen->Activate();
  loop.RunFrames(1);
  EXPECT_EQ(music.Look(), "off");
  EXPECT_EQ(sound.Look(), "on");
  EXPECT_EQ(vibration.Look(), "off");
  // The sound toggle already showed on, so it reported nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"music off", "vibration off"}));
  EXPECT_EQ(Saved(), "music off, sound on, vibration off");
}

// The aim guide's switch shows the saved option at the first opening and
// writes a tap through to the options file, not to the settings record.
TEST_F(SettingsScreenTest, TheAimGuideSwitchShowsAndWritesTheOption) {
  settings.SwitchAimGuide(true);
  Switch aimGuide;
  MakeScreen(&aimGuide);
  screen->Activate();
  loop.RunFrames(1);
  EXPECT_EQ(aimGuide.Look(), "on");
  // Taken after the opening, because the first opening itself writes vibration off. Taken earlier,
  // it would differ from the later reading for a reason unrelated to the aim guide.
  const std::string record = Saved();

  aimGuide.toggle->SetIsOn(false);
  EXPECT_FALSE(settings.AimGuideIsOn());
  // Opens the options file directly, so the check covers the write itself and not just the value
  // the service holds.
  std::ifstream in(std::filesystem::path(engine::platform::DataFolder()) / Core::GameSettingsService::kOptionsFile);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "{\"aimGuide\": false}\n");
  EXPECT_EQ(Saved(), record);
}

TEST_F(SettingsScreenTest, ReopeningKeepsWhatTheTogglesShow) {
  MakeScreen();
  screen->Activate();
  loop.RunFrames(1);
  sound.toggle->SetIsOn(false);  // the player turns sounds off
  screen->OnCloseButtonPressed();
  // Gives the closing time to finish; the assertion below stops the test if the screen is still
  // shown, since the second Activate() would then not be a reopening.
  loop.RunFrames(30);
  ASSERT_FALSE(screen->IsShown());
  // Makes the service and the toggle disagree on purpose: the service says on, the toggle was left
  // off.
  settings.SwitchSounds(true);  // changed elsewhere meanwhile
  events.clear();

  screen->Activate();
  loop.RunFrames(1);
  EXPECT_EQ(sound.Look(), "off") << "not reloaded from the settings";
  EXPECT_TRUE(events.empty());
}

TEST_F(SettingsScreenTest, TheMusicToggleMutesTheMusicAtOnceAndSaves) {
  auto& hub = scene.CreateObject("HubAudio").AddComponent<Core::ReceptionAudioService>();
  auto& themes = hub.GetGameObject().CreateChild("Musics");
  auto& theme = themes.CreateChild("Theme").AddComponent<Core::ReceptionMusic>();
  theme.SetType(Core::ReceptionMusicType::MainTheme);
  theme.SetClip(audio_fw_test::Clip("theme", 4.0));
  // No parent for sound entries is given, only the one for music, since this test plays nothing
  // else.
  hub.SetEntryParents(nullptr, &themes.GetTransform());
  hub.Construct(settings);
  hub.Initialize();
  // Started before the screen is opened, so there is music playing for the tap to mute.
  hub.PlayMusic(Core::ReceptionMusicType::MainTheme);
  MakeScreen();
  screen->Activate();
  loop.RunFrames(30);
  ASSERT_EQ(audio.Records().size(), 1u);
  EXPECT_FALSE(audio.Records()[0].StartedMuted());

  music.toggle->OnPointerClick({});  // a tap on the switch
  EXPECT_TRUE(hub.GetMusicSource()->mute) << "muted in the same call";
  // Read with no frame run since the tap, so it is the tap's own frame and the bound of tapFrame +
  // 1 below means the very next one.
  const std::uint64_t tapFrame = engine::Time::FrameCount();
  loop.RunFrames(30);
  const engine::PlayRecord& r = audio.Records()[0];
  // One span would mean that the muted state never changed during playback. The check also guards
  // the calls to back() below.
  ASSERT_GE(r.spans.size(), 2u);
  EXPECT_TRUE(r.spans.back().muted);
  EXPECT_LE(r.spans.back().frame, tapFrame + 1) << "heard muted from the next mix on";
  EXPECT_FALSE(r.ended) << "muted, not stopped";
  EXPECT_EQ(music.Look(), "off");
  EXPECT_EQ(Saved(), "music off, sound on, vibration off");
}

TEST_F(SettingsScreenTest, KeysAAndSFlipMusicAndSoundWhileShown) {
  MakeScreen();
  // The screen exists but was never activated, so the key arrives while it is hidden.
  Press(Key::A);
  EXPECT_TRUE(events.empty()) << "hidden: keys do nothing";

  screen->Activate();
  loop.RunFrames(1);
  // Drops what the first opening announced, which includes vibration going off.
  events.clear();
  Press(Key::A);
  EXPECT_EQ(events, std::vector<std::string>{"music off"});
  Press(Key::S);
  // Queued together instead of through Press(), which would spread them over separate frames. Both
  // settings are off by now, so this flips them back on, music first. The keys stay down until the
  // fixture's destructor clears the input.
  Input::QueueKey(Key::A, true);
  Input::QueueKey(Key::S, true);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"music off", "sound off", "music on", "sound on"}))
      << "both keys in one frame flip both";
  EXPECT_EQ(music.Look(), "on");
  EXPECT_EQ(sound.Look(), "on");
}

TEST_F(SettingsScreenTest, TheKeysHintShowsOnTheDesktopOnly) {
  MakeScreen();
  engine::GameObject& hint = screen->GetGameObject().CreateChild("KeysHint");
  screen->SetKeysHint(&hint);
  using engine::platform::RuntimePlatform;
  // Desktop comes last, so the hint has to be shown again after two platforms that hide it.
  for (auto [platform, shown] : {std::pair{RuntimePlatform::Android, false}, std::pair{RuntimePlatform::IOS, false},
                                 std::pair{RuntimePlatform::Desktop, true}}) {
    engine::platform::Device::SimulatePlatform(platform);
    // The screen isn't closed between rounds, so each call to Activate() has to decide about the
    // hint anew.
    screen->Activate();
    loop.RunFrames(1);
    EXPECT_EQ(hint.ActiveSelf(), shown) << engine::platform::ToString(platform);
  }
}

TEST_F(SettingsScreenTest, AToggleMissingAPartChangesStateWithoutAnyLook) {
  engine::GameObject& o = scene.CreateObject("Holder", canvas);
  o.SetActive(false);
  Switch full = MakeSwitch(o, "Full");
  std::vector<Switch> partial;
  // Round 0 takes away the panel, round 1 the on image and round 2 the off image, so each required
  // part is missing exactly once.
  for (int missing = 0; missing < 3; ++missing) {
    Switch s = MakeSwitch(o, "Partial" + std::to_string(missing));
    if (missing == 0) s.toggle->SetSwitchablePanel({});
    if (missing == 1) s.toggle->SetOnButtonImage({});
    if (missing == 2) s.toggle->SetOffButtonImage({});
    partial.push_back(s);
  }
  o.SetActive(true);  // created now, with their parts set
  for (const Switch& s : partial) {
    EXPECT_FALSE(s.toggle->CheckValidate());
    // Remembered before the change, so the check below is that the image's state didn't move,
    // whichever state it had.
    const bool onShown = s.on->GetGameObject().ActiveSelf();
    s.toggle->SetIsOn(false);
    EXPECT_FALSE(s.toggle->IsOn());
    EXPECT_EQ(s.on->GetGameObject().ActiveSelf(), onShown);
    // In rounds 1 and 2 the panel itself is present, yet its image gets no sprite: one missing
    // part holds back the whole look.
    EXPECT_EQ(s.panelImage->sprite, "");
  }
  // The complete switch has the same parent and the same moment of creation, so the missing part
  // alone explains the difference.
  EXPECT_TRUE(full.toggle->CheckValidate());
  EXPECT_EQ(full.Look(), "on") << "created showing its state";
  full.toggle->SetIsOn(false);
  EXPECT_EQ(full.Look(), "off");
}

TEST(LinksTest, LinksOpenThePolicyAndTermsPagesAndAnUnknownLinkThrows) {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("UI");
  std::vector<std::string> opened;
  // Replaces the process-wide opener with one that only records the address. It refers to the
  // local list, so it must be removed before the test returns, as the last line does.
  engine::platform::Device::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  engine::GameObject& o = scene.CreateObject("Policy");
  auto& button = o.AddComponent<engine::Button>();
  auto& link = o.AddComponent<Core::LinkOpen>();

  link.SetLink(Core::Links::PrivacyPolicy);
  button.Press();
  link.SetLink(Core::Links::TermsOfUse);
  button.Press();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], Core::LinksConstants::PrivacyPolicy());
  EXPECT_EQ(opened[1], Core::LinksConstants::TermsOfUse());
  EXPECT_TRUE(opened[0].ends_with("/policy")) << opened[0];
  EXPECT_TRUE(opened[1].ends_with("/terms")) << opened[1];

  // A value that stands for neither of the two pages, made by a cast.
  link.SetLink(static_cast<Core::Links>(2));
  // Caught by hand instead of with EXPECT_THROW, because the message is checked as well. The
  // failure line is reached only if nothing was thrown.
  try {
    link.OpenLink();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Не хватает ссылки");
  }
  EXPECT_EQ(opened.size(), 2u) << "no page opens";
  engine::platform::Device::SetUrlOpener({});
}

TEST(LinksTest, TheSiteAddressIsASettingWithADefault) {
  tarvix_test::TempDataFolder folder;
  const std::string config = folder.Path() + "/config.json";
  struct Case {
    const char* name;
    const char* file;  // null: no config file
    const char* env;   // null: unset
    const char* site;
    int warnings;
  };
  // The rows fix the order of sources: the environment, then the config file, then the default. A
  // trailing slash is dropped, as in the "config" row. A value that is present but unusable gives
  // the default with one warning, while a file that merely lacks the key gives it silently.
  const Case cases[] = {
      {"default", nullptr, nullptr, "https://example.com", 0},
      {"config", R"({"siteAddress": "https://studio.test/games/"})", nullptr, "https://studio.test/games", 0},
      {"environment wins", R"({"siteAddress": "https://studio.test"})", "http://mirror.test", "http://mirror.test", 0},
      {"not a web address", R"({"siteAddress": "file:///etc/passwd"})", nullptr, "https://example.com", 1},
      {"an option in disguise", nullptr, "--help", "https://example.com", 1},
      {"not a string", R"({"siteAddress": 7})", nullptr, "https://example.com", 1},
      {"not JSON", "{nope", nullptr, "https://example.com", 1},
      {"other keys only", R"({"saveKey": "secret"})", nullptr, "https://example.com", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder, so the file of the previous row has to go first; a row without a
    // file would otherwise read it.
    std::filesystem::remove(config);
    if (c.file != nullptr) std::ofstream(config) << c.file;
    // The environment belongs to the process and outlives a row, so it is set or cleared every
    // time, and cleared once more after the loop.
    if (c.env != nullptr) {
      ::setenv("TARVIX_SITE_ADDRESS", c.env, 1);
    } else {
      ::unsetenv("TARVIX_SITE_ADDRESS");
    }
    // Created for each row and before the load, so the count below covers that row's warnings
    // alone.
    engine::log::LogCapture log;
    EXPECT_EQ(Core::LoadSiteAddress(config), c.site);
    EXPECT_EQ(log.Texts(engine::log::Level::Warning).size(), static_cast<std::size_t>(c.warnings));
  }
  ::unsetenv("TARVIX_SITE_ADDRESS");
}

}  // namespace
