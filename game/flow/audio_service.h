// The audio singleton of the game scene: background music for a run, and the sound and haptics
// switches. The sound switch pauses or resumes all audio; the haptics switch changes nothing by
// itself (every sender of a pulse reads "HapticState" on its own) and only answers with a pulse
// and a log line. The pulses sent here ignore "HapticState".
#pragma once
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "game/core/mono_singleton.h"

namespace game {

class AudioService : public MonoSingletonGeneric<AudioService> {
 public:
  engine::Ref<engine::AudioSource> soundEffect;       // plays the background music
  engine::Ref<engine::AudioSource> soundPlayOneShot;  // plays one-shot sounds
  engine::AudioClipRef bgClip;                        // the background music
  engine::AudioClipRef HumanShout;                    // a person's shout

  // Applies the stored haptics, then sound, settings (any value but 0 reads as on).
  void OnStart() override;

  void TurnHapticsOnOff(bool status);
  void TurnSoundOnOff(bool status);  // false pauses all audio, true resumes it
  void PlayMusic();
  void PlayOneShot();  // for scene bindings; nothing in code calls it
};

}  // namespace game
