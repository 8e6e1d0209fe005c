#pragma once
// The settings screen: three switches (music, sounds, vibration) that write
// through to the GameSettingsService, a fourth, optional one for the aim
// guide (its own options file, kept by the same service; it shows the saved
// option at the first showing like music and sound), a close button, and the two buttons that
// open the privacy policy and the terms of use (LinkOpen, links.h).
//
// Who owns what: SettingsScreen is an AnimatedScreen on the panel's root and
// owns the three listeners it adds to its toggles' value-changed events (added
// when injected, removed when destroyed). The GameSettingsService belongs to
// the project context and outlives every screen. Each switch is a
// CustomToggle: a toggle that also shows an on or an off image and flips a
// SwitchablePanel (a sprite and a caption per state).
//
// When the toggles take the saved settings: once, at injection if the screen
// is active then, else at its first showing, and never again; later showings
// keep whatever the toggles show. Music and sound take the saved switches,
// vibration is always set off. The listeners are attached first, so a toggle
// that changes there reports to the settings service like a tap (a saved
// vibration on is written off); one that already shows the value reports
// nothing. Every report is saved by the service and heard at once by the audio
// services that follow its switches.
//
// While shown, the keyboard keys A and S flip music and sound (both in one
// frame flip both). The line that says so (`_keysHint`) shows only on the
// desktop: a phone has no keys. Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "core/ui/screen.h"
#include "engine/core/event.h"
#include "engine/scene/ref.h"
#include "engine/ui/selectable.h"

#include <string>

namespace engine {
class Image;
class Registry;
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class GameSettingsService;

// Shows one of two looks: a sprite on `_image` and one of two captions.
class SwitchablePanel final : public engine::Component, public IActivable {
 public:
  static void Describe(engine::TypeBuilder<SwitchablePanel>& t);

  // `_image` shows `_imagePresetActivate`; the activate caption on, the other off.
  void Activate() override;
  // `_image` shows `_imagePresetDeactivate`; the deactivate caption on, the other off.
  void Deactivate() override;

  // For panels built in code; templates set the fields.
  void SetParts(engine::Ref<engine::Image> image, std::string activateSprite, std::string deactivateSprite,
                engine::Ref<engine::Text> activateText, engine::Ref<engine::Text> deactivateText);

 private:
  engine::Ref<engine::Image> _image;
  std::string _imagePresetActivate;    // sprite names
  std::string _imagePresetDeactivate;
  engine::Ref<engine::Text> _textPresetActivate;
  engine::Ref<engine::Text> _textPresetDeactivate;
};

// A toggle that also shows its state on an on image, an off image and a
// switchable panel. Without any of the three it still changes state, with no
// visual change. When created it shows the state it has.
class CustomToggle final : public engine::Toggle, public IInitializable {
 public:
  static void Describe(engine::TypeBuilder<CustomToggle>& t);

  // Adds SetState to the toggle's own value-changed event.
  void Initialize() override;
  // Nothing unless CheckValidate; then the active or the deactivated look.
  void SetState(bool isActive);
  bool CheckValidate() const;
  void SetActiveState();
  void SetDeactivateState();

  SwitchablePanel* GetSwitchablePanel() const { return _switchablePanel.Get(); }
  engine::Image* OnImage() const { return _onImage.Get(); }
  engine::Image* OffImage() const { return _offImage.Get(); }
  void SetSwitchablePanel(engine::Ref<SwitchablePanel> panel) { _switchablePanel = panel; }
  void SetOnButtonImage(engine::Ref<engine::Image> image) { _onImage = image; }
  void SetOffButtonImage(engine::Ref<engine::Image> image) { _offImage = image; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<SwitchablePanel> _switchablePanel;
  engine::Ref<engine::Image> _onImage;
  engine::Ref<engine::Image> _offImage;
  engine::ListenerId listener_ = 0;
};

class SettingsScreen final : public UI::AnimatedScreen {
 public:
  static void Describe(engine::TypeBuilder<SettingsScreen>& t);

  // Injected: stores the service, then Initialize.
  void Construct(GameSettingsService& gameSettingsService);
  // Attaches the three listeners; if the screen's object is active now, the
  // toggles take the saved settings (InitializationSubscribe).
  void Initialize() override;
  // The animated showing, then InitializationSubscribe.
  void Activate() override;
  // The first time only: music and sound as saved, vibration off.
  void InitializationSubscribe();

  void SwitchMusic(bool isSwitch);
  void SwitchSounds(bool isSwitch);
  void SwitchVibration(bool isSwitch);
  void SwitchAimGuide(bool isSwitch);
  // Bound to the close button: the animated close.
  void OnCloseButtonPressed();

  CustomToggle* Music() const { return _music.Get(); }
  CustomToggle* Sound() const { return _sound.Get(); }
  CustomToggle* Vibration() const { return _vibration.Get(); }
  CustomToggle* AimGuide() const { return _aimGuide.Get(); }
  // For screens built in code; templates set the fields. Before Construct.
  void SetToggles(engine::Ref<CustomToggle> music, engine::Ref<CustomToggle> sound, engine::Ref<CustomToggle> vibration);
  void SetAimGuideToggle(engine::Ref<CustomToggle> aimGuide) { _aimGuide = aimGuide; }
  void SetKeysHint(engine::Ref<engine::GameObject> hint) { _keysHint = hint; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  engine::Ref<CustomToggle> _music;
  engine::Ref<CustomToggle> _sound;
  engine::Ref<CustomToggle> _vibration;
  engine::Ref<CustomToggle> _aimGuide;  // optional
  bool _isInitialized = false;
  GameSettingsService* _gameSettingsService = nullptr;
  engine::Ref<engine::Button> _closeButton;
  engine::Ref<engine::GameObject> _keysHint;  // optional

  engine::ListenerId musicListener_ = 0, soundListener_ = 0, vibrationListener_ = 0, aimGuideListener_ = 0, closeListener_ = 0;
  bool listening_ = false;
};

// Registers SettingsScreen, CustomToggle, SwitchablePanel, LinkOpen and the
// Links enumeration.
void RegisterSettingsScreenComponents(engine::Registry& registry);

}  // namespace Core
