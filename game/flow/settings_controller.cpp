#include "game/flow/settings_controller.h"

#include <string>

#include "engine/device/device.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "engine/store/store.h"
#include "game/core/listener.h"
#include "game/flow/audio_service.h"
#include "game/flow/stored_settings.h"

namespace game {

static const auto registeredSettingsController = engine::Register<SettingsController>("SettingsController")
                            .Field("_buttonClose", &SettingsController::_buttonClose)
                            .Field("_buttonHapticsOnOff", &SettingsController::_buttonHapticsOnOff)
                            .Field("_buttonSoundOnOff", &SettingsController::_buttonSoundOnOff)
                            .Field("switchSprites", &SettingsController::switchSprites)
                            .Field("_buttonHapticImage", &SettingsController::_buttonHapticImage)
                            .Field("_buttonSoundImage", &SettingsController::_buttonSoundImage)
                            .Field("hapticState", &SettingsController::hapticState)
                            .Field("SoundState", &SettingsController::SoundState);

namespace {

// The game writes only 0 and 1; anything else in a damaged save reads as on, as the audio
// service reads it, so a flip always gives 0 or 1 and picks one of the two sprites.
int Switch(const char* key) { return engine::Store::GetInt(key) != 0 ? 1 : 0; }

}  // namespace

void SettingsController::OnStart() {
  hapticState = Switch(keys::HapticState);
  SoundState = Switch(keys::SoundState);
  engine::Log::Info(std::to_string(hapticState) + "   " + std::to_string(SoundState));
  // The images sit on the buttons' own objects. These lookups must stay ahead of UpdateUI, which
  // uses both Refs without a test.
  _buttonHapticImage = engine::Ref<engine::Image>(_buttonHapticsOnOff->GetObject().GetComponent<engine::Image>());
  _buttonSoundImage = engine::Ref<engine::Image>(_buttonSoundOnOff->GetObject().GetComponent<engine::Image>());
  _buttonClose->AddListener(WhileAlive(this, &SettingsController::ClosePanel));
  _buttonHapticsOnOff->AddListener(WhileAlive(this, &SettingsController::TurnHapticsOnOff));
  _buttonSoundOnOff->AddListener(WhileAlive(this, &SettingsController::TurnSoundsOnOff));
  // Draws the stored states at once; since UpdateUI also pulses, the first showing of the panel
  // sends a pulse of its own.
  UpdateUI();
}

void SettingsController::UpdateUI() {
  engine::DeviceServices::GetHaptics().Pulse(1);
  _buttonHapticImage->SetSprite(switchSprites[hapticState != 0 ? 1 : 0]);
  _buttonSoundImage->SetSprite(switchSprites[SoundState != 0 ? 1 : 0]);
}

void SettingsController::TurnHapticsOnOff() {
  // The flip works only on 0 and 1, which Switch ensures at the start: 1 gives 0 and 0 gives 1,
  // while a raw 2 would give -1.
  hapticState = 1 - hapticState;
  AudioService::Instance()->TurnHapticsOnOff(hapticState != 0);
  UpdateUI();
  engine::Store::SetInt(keys::HapticState, hapticState);
}

void SettingsController::TurnSoundsOnOff() {
  SoundState = 1 - SoundState;
  // The audio service receives the new state, already flipped, and not a request to toggle.
  AudioService::Instance()->TurnSoundOnOff(SoundState != 0);
  UpdateUI();
  engine::Store::SetInt(keys::SoundState, SoundState);
}

void SettingsController::ClosePanel() {
  engine::DeviceServices::GetHaptics().Pulse(1);
  // Hides the object that carries this component; the lobby's OpenSettingsPanel shows it again.
  GetObject().SetActive(false);
}

}  // namespace game
