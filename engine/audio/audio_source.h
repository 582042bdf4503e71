// AudioSource: a component that plays clips. Play restarts its own clip; PlayOneShot layers a
// clip over whatever plays, without cutting it. Disabling or destroying the source stops all
// of its sounds, and so does discarding its scene. The global pause (AudioListener) holds them.
#pragma once
#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioClipRef clip;          // scene field "clip"
  float volume = 1.0f;        // scene field "volume", 0 to 1
  bool loop = false;          // scene field "loop"
  bool playOnAwake = false;   // scene field "playOnAwake": Play before the first frame

  void OnCreate() override;  // a looping or waking source's clip is made before the others
  void OnStart() override;
  void OnDisable() override;

  // Plays `clip` from its start, stopping what Play started before. A Fault without a clip;
  // a disabled source or one on an inactive object plays nothing and logs a warning.
  void Play();
  void Stop();                        // stops Play's sound; one-shots go on
  // Plays a clip once over anything already playing, at volume × volumeScale; a Fault for an
  // empty clip.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
  bool IsPlaying() const;             // Play's sound is still going (paused counts as going)
  float Time() const;                 // seconds into Play's sound
  void SetVolume(float v);            // also changes the sound playing now

  // Counts for tests and diagnostics: sounds started by this source.
  int PlayCount() const { return plays_; }
  int OneShotCount() const { return oneShots_; }
  std::size_t VoiceCount() const;     // its sounds in the mixer now

 private:
  bool CanPlay();
  std::uint64_t voice_ = 0;
  int plays_ = 0;
  int oneShots_ = 0;
};

}  // namespace engine
