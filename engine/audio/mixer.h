// The mixer: voices (one clip each, at a place in it) summed into float stereo. The audio
// device's thread calls Mix while the main thread starts and stops voices; a lock keeps the two
// apart. The global pause (AudioListener) silences the output and holds every voice where it is.
//
// A clip that is not made yet (AudioClip::Make) is made when its voice starts, on the caller's
// thread, so that a device's own thread only ever reads finished samples. Where Mix runs on the
// main thread too (MakeWhenMixed), it is made when first mixed instead: a voice that nobody hears
// yet (a browser's sound before the first touch) costs nothing until then, and still plays from
// its first sample.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class Mixer {
 public:
  using VoiceId = std::uint64_t;  // 0 is never a voice

  // Starts a voice; `owner` groups the voices of one source so they stop together.
  VoiceId Start(std::shared_ptr<const AudioClip> clip, float volume, bool loop, std::uint64_t owner);
  void Stop(VoiceId id);
  void StopOwner(std::uint64_t owner);
  void StopAll();
  void SetVolume(VoiceId id, float volume);
  void SetLoop(VoiceId id, bool loop);
  bool IsPlaying(VoiceId id) const;    // started and not finished or stopped
  double Seconds(VoiceId id) const;    // place in its clip; 0 when not playing
  std::size_t VoiceCount() const;
  bool Idle() const { return VoiceCount() == 0; }  // nothing is playing: mixing would write silence
  std::size_t VoiceCount(std::uint64_t owner) const;

  // Clips are made at their first Mix rather than at Start; only for a Mix on the starting thread.
  void MakeWhenMixed(bool later) { makeWhenMixed_ = later; }

  // Writes `frames` interleaved stereo frames and moves the voices on; silence while paused,
  // with the voices held. Returns the loudest sample written.
  float Mix(float* out, std::size_t frames);

 private:
  struct Voice {
    VoiceId id;
    std::uint64_t owner;
    std::shared_ptr<const AudioClip> clip;
    std::size_t frame = 0;
    float volume = 1.0f;
    bool loop = false;
  };
  const Voice* Find(VoiceId id) const;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  VoiceId lastId_ = 0;
  bool makeWhenMixed_ = false;
};

}  // namespace engine
