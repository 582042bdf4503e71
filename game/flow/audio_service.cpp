#include "game/flow/audio_service.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/device/device.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "engine/store/store.h"

namespace game {

static const auto registeredAudioService = engine::Register<AudioService>("AudioService")
                            .Field("soundEffect", &AudioService::soundEffect)
                            .Field("soundPlayOneShot", &AudioService::soundPlayOneShot)
                            .Field("bgClip", &AudioService::bgClip)
                            .Field("HumanShout", &AudioService::HumanShout);

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void AudioService::OnStart() {
  TurnHapticsOnOff(engine::Store::GetInt("HapticState") != 0);
  TurnSoundOnOff(engine::Store::GetInt("SoundState") != 0);
}

void AudioService::TurnHapticsOnOff(bool status) {
  engine::DeviceServices::GetHaptics().Pulse(1);
  engine::Log::Info(std::string("Haptics Active ") + TrueFalse(status));
}

void AudioService::TurnSoundOnOff(bool status) {
  // The flag is inverted because the listener takes "paused": a status of true passes false and
  // lets audio run.
  engine::AudioListener::SetPaused(!status);
  engine::Log::Info(std::string("Sounds Active ") + TrueFalse(status));
  engine::DeviceServices::GetHaptics().Pulse(1);
}

void AudioService::PlayMusic() {
  // The clip goes in before Play, which starts whatever the source holds.
  soundEffect->clip = bgClip;
  soundEffect->Play();
}

void AudioService::PlayOneShot() { soundPlayOneShot->PlayOneShot(HumanShout); }

}  // namespace game
