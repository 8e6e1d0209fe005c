/*
 * Shows the saved game settings as toggles and passes their changes on to the settings service. A
 * toggle's value-changed event has two listeners here: CustomToggle's own, which swaps its images
 * and captions, and the SettingsScreen's, which forwards the new value. The screen needs the
 * service from Construct before it can fill its toggles, which happens at most once. Taps, the A
 * and S keys and that first fill go through the same event, so the look and the saved value change
 * together. Listener ids are kept so that destruction can detach them.
 */
#include "core/settings_screen/settings_screen.h"

#include "core/settings/game_settings_service.h"
#include "core/settings_screen/links.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

namespace Core {

// ---------------------------------------------------------------- SwitchablePanel

void SwitchablePanel::Describe(engine::TypeBuilder<SwitchablePanel>& t) {
  // Templates fill these fields by the quoted names, so renaming a string cuts the field off from
  // data written with the old one.
  t.Field("_image", &SwitchablePanel::_image)
      .Field("_imagePresetActivate", &SwitchablePanel::_imagePresetActivate)
      .Field("_imagePresetDeactivate", &SwitchablePanel::_imagePresetDeactivate)
      .Field("_textPresetActivate", &SwitchablePanel::_textPresetActivate)
      .Field("_textPresetDeactivate", &SwitchablePanel::_textPresetDeactivate);
}

void SwitchablePanel::SetParts(engine::Ref<engine::Image> image, std::string activateSprite,
                               std::string deactivateSprite, engine::Ref<engine::Text> activateText,
                               engine::Ref<engine::Text> deactivateText) {
  // The parts are only stored. The look changes at the next Activate or Deactivate, so a caller
  // that replaces parts later has to call one of them.
  _image = image;
  _imagePresetActivate = std::move(activateSprite);
  _imagePresetDeactivate = std::move(deactivateSprite);
  _textPresetActivate = activateText;
  _textPresetDeactivate = deactivateText;
}

void SwitchablePanel::Activate() {
  // Each part is checked on its own, so a panel with only captions or only a sprite still switches
  // what it has.
  if (engine::Image* image = _image.Get()) image->sprite = _imagePresetActivate;
  if (engine::Text* text = _textPresetActivate.Get()) text->SetEnabled(true);
  if (engine::Text* text = _textPresetDeactivate.Get()) text->SetEnabled(false);
}

void SwitchablePanel::Deactivate() {
  if (engine::Image* image = _image.Get()) image->sprite = _imagePresetDeactivate;
  if (engine::Text* text = _textPresetActivate.Get()) text->SetEnabled(false);
  if (engine::Text* text = _textPresetDeactivate.Get()) text->SetEnabled(true);
}

// ---------------------------------------------------------------- CustomToggle

void CustomToggle::Describe(engine::TypeBuilder<CustomToggle>& t) {
  t.Inherit<engine::Toggle>()
      .Field("_switchablePanel", &CustomToggle::_switchablePanel)
      .Field("_onImage", &CustomToggle::_onImage)
      .Field("_offImage", &CustomToggle::_offImage);
}

void CustomToggle::OnCreate() {
  engine::Toggle::OnCreate();
  // The event reports changes only, so listening is not enough: a toggle that keeps its first
  // value would stay in the template's look without the SetState below.
  Initialize();
  // The look follows the value from the start, also a value set before the
  // toggle was created (the settings screen may set it at injection).
  SetState(IsOn());
}

void CustomToggle::OnDestroy() {
  engine::Toggle::OnDestroy();
  onValueChanged.Remove(listener_);
}

void CustomToggle::Initialize() { listener_ = onValueChanged.Add(this, &CustomToggle::SetState); }

// All three references are required together because SetActiveState and SetDeactivateState
// dereference them unchecked. Go through SetState, which tests this first.
bool CustomToggle::CheckValidate() const { return _switchablePanel && _onImage && _offImage; }

void CustomToggle::SetState(bool isActive) {
  if (!CheckValidate()) return;
  if (isActive) {
    SetActiveState();
  } else {
    SetDeactivateState();
  }
}

void CustomToggle::SetActiveState() {
  _switchablePanel->Activate();
  _offImage->GetGameObject().SetActive(false);
  _onImage->GetGameObject().SetActive(true);
}

void CustomToggle::SetDeactivateState() {
  _switchablePanel->Deactivate();
  _offImage->GetGameObject().SetActive(true);
  _onImage->GetGameObject().SetActive(false);
}

// ---------------------------------------------------------------- SettingsScreen

void SettingsScreen::Describe(engine::TypeBuilder<SettingsScreen>& t) {
  t.Inherit<UI::AnimatedScreen>()
      .Field("_music", &SettingsScreen::_music)
      .Field("_sound", &SettingsScreen::_sound)
      .Field("_vibration", &SettingsScreen::_vibration)
      .Field("_aimGuide", &SettingsScreen::_aimGuide)
      .Field("_closeButton", &SettingsScreen::_closeButton)
      .Field("_keysHint", &SettingsScreen::_keysHint)
      .Construct(&SettingsScreen::Construct);
}

void SettingsScreen::SetToggles(engine::Ref<CustomToggle> music, engine::Ref<CustomToggle> sound,
                                engine::Ref<CustomToggle> vibration) {
  // Initialize attaches its listeners once, to the toggles held at that moment. A toggle handed
  // over afterwards would change its look but report nothing to the service.
  _music = music;
  _sound = sound;
  _vibration = vibration;
}

void SettingsScreen::Construct(GameSettingsService& gameSettingsService) {
  // The service is stored first because Initialize may fill the toggles at once, and
  // InitializationSubscribe gives up without it.
  _gameSettingsService = &gameSettingsService;
  Initialize();
}

void SettingsScreen::Initialize() {
  if (listening_) return;  // the listeners are attached once
  listening_ = true;
  // The chain stops at the first empty reference: with both _sound and _vibration unset, the
  // warning names only _sound. _aimGuide is left out because it is optional.
  const char* missing = !_music ? "_music" : !_sound ? "_sound" : !_vibration ? "_vibration" : nullptr;
  if (missing != nullptr) {
    engine::log::Warning("SettingsScreen on {}: {} is not set; that switch does nothing", GetGameObject().Path(), missing);
  }
  if (_music) musicListener_ = _music->onValueChanged.Add(this, &SettingsScreen::SwitchMusic);
  if (_sound) soundListener_ = _sound->onValueChanged.Add(this, &SettingsScreen::SwitchSounds);
  if (_vibration) vibrationListener_ = _vibration->onValueChanged.Add(this, &SettingsScreen::SwitchVibration);
  if (_aimGuide) aimGuideListener_ = _aimGuide->onValueChanged.Add(this, &SettingsScreen::SwitchAimGuide);
  if (GetGameObject().ActiveSelf()) InitializationSubscribe();
}

void SettingsScreen::InitializationSubscribe() {
  // A null service returns without setting the flag, so a later Activate can still fill the
  // toggles.
  if (_isInitialized || _gameSettingsService == nullptr) return;
  if (_music) _music->SetIsOn(_gameSettingsService->MusicIsOn());
  if (_sound) _sound->SetIsOn(_gameSettingsService->SoundsAreOn());
  if (_vibration) _vibration->SetIsOn(false);
  if (_aimGuide) _aimGuide->SetIsOn(_gameSettingsService->AimGuideIsOn());
  _isInitialized = true;
}

void SettingsScreen::Activate() {
  // The hint is settled before the base class starts the showing, so the screen opens with it
  // already shown or hidden.
  if (engine::GameObject* hint = _keysHint.Get()) {
    hint->SetActive(engine::platform::Device::Platform() == engine::platform::RuntimePlatform::Desktop);
  }
  UI::AnimatedScreen::Activate();
  InitializationSubscribe();
}

void SettingsScreen::SwitchMusic(bool isSwitch) {
  // The service pointer is read at each change, so after a second Construct the toggles report to
  // the new service although no listener is attached again.
  if (_gameSettingsService != nullptr) _gameSettingsService->SwitchMusic(isSwitch);
}

void SettingsScreen::SwitchSounds(bool isSwitch) {
  if (_gameSettingsService != nullptr) _gameSettingsService->SwitchSounds(isSwitch);
}

void SettingsScreen::SwitchVibration(bool isSwitch) {
  if (_gameSettingsService != nullptr) _gameSettingsService->SwitchVibration(isSwitch);
}

void SettingsScreen::SwitchAimGuide(bool isSwitch) {
  if (_gameSettingsService != nullptr) _gameSettingsService->SwitchAimGuide(isSwitch);
}

void SettingsScreen::OnCloseButtonPressed() { Deactivate(); }

void SettingsScreen::OnCreate() {
  if (engine::Button* close = _closeButton.Get()) {
    // Closing needs no service, so the button is wired here and not in Initialize; a screen that
    // was never injected can still be closed.
    closeListener_ = close->onClick.Add(this, &SettingsScreen::OnCloseButtonPressed);
  }
}

void SettingsScreen::OnUpdate() {
  using engine::platform::Input;
  using engine::platform::Key;
  // The keys use SetIsOn, so the same listeners draw and save the change as for a tap: with music
  // on, A calls SetIsOn(false), which ends in SwitchMusic(false).
  if (Input::GetKeyDown(Key::A) && _music) _music->SetIsOn(!_music->IsOn());
  if (Input::GetKeyDown(Key::S) && _sound) _sound->SetIsOn(!_sound->IsOn());
}

void SettingsScreen::OnDestroy() {
  // The toggles are separate objects and may be destroyed before the screen, so each reference is
  // resolved again before its listener is removed.
  if (CustomToggle* music = _music.Get()) music->onValueChanged.Remove(musicListener_);
  if (CustomToggle* sound = _sound.Get()) sound->onValueChanged.Remove(soundListener_);
  if (CustomToggle* vibration = _vibration.Get()) vibration->onValueChanged.Remove(vibrationListener_);
  if (CustomToggle* aimGuide = _aimGuide.Get()) aimGuide->onValueChanged.Remove(aimGuideListener_);
  if (engine::Button* close = _closeButton.Get()) close->onClick.Remove(closeListener_);
}

// ---------------------------------------------------------------- registration

void RegisterSettingsScreenComponents(engine::Registry& registry) {
  // The registry learns the names from this list, so a value added to Links needs its own pair
  // here.
  registry.Enum<Links>("Links", {{"PrivacyPolicy", Links::PrivacyPolicy}, {"TermsOfUse", Links::TermsOfUse}});
  registry.Register<SwitchablePanel>("SwitchablePanel");
  registry.Register<CustomToggle>("CustomToggle");
  registry.Register<SettingsScreen>("SettingsScreen");
  registry.Register<LinkOpen>("LinkOpen");
}

}  // namespace Core
