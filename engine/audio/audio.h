// The audio service: the platform's audio device and the mixer behind it, plus the global pause.
//
// With a window, the device pulls mixed sound on its own thread. Headless, or when no device
// opens, the mixer follows the frame clock instead: each frame mixes as many frames of sound as
// the frame lasted (and discards them), so sources start, play and end exactly as they would
// be heard, reproducibly. Headless runs use SDL's silent "dummy" driver unless SDL_AUDIODRIVER
// says otherwise.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/runtime/engine.h"

namespace engine {

// The listener's global switches; they outlive scenes, as a player's sound setting should.
class AudioListener {
 public:
  static void SetPaused(bool paused);  // true silences all audio and holds every sound in place
  static bool IsPaused();
  // The app's own hold while it is in the background: silences and holds everything as the pause
  // does, apart from the player's sound switch, so getting the focus back restores what was.
  static void SetSuspended(bool suspended);
  static bool IsSuspended();
  static bool IsSilenced() { return IsPaused() || IsSuspended(); }  // either of the two holds
  static void SetVolume(float volume); // master volume, 0 to 1
  static float Volume();
};

class AudioSystem : public System {
 public:
  AudioSystem();
  ~AudioSystem() override;

  // The service of the running engine, added when missing; a Fault without an engine.
  static AudioSystem& Get();

  Mixer& GetMixer() { return *mixer_; }
  bool DeviceOpen() const { return device_ != 0; }
  bool FollowsFrameClock() const { return frameClock_; }
  // The loudest sample mixed by the last frame-clock mix (0 while paused or silent).
  float LastPeak() const { return lastPeak_; }
  std::uint64_t FramesMixed() const { return framesMixed_; }

  void FrameEnd(Scene&) override;
  void FocusChanged(bool hasFocus) override { AudioListener::SetSuspended(!hasFocus); }  // the music stops with the app
  void SceneDiscarding(Scene&) override;

 private:
  static void Callback(void* self, float* out, std::size_t frames);
  std::unique_ptr<Mixer> mixer_;
  int device_ = 0;  // the platform's device number
  bool frameClock_ = true;
  double owed_ = 0.0;  // frames of sound the frame clock still owes
  float lastPeak_ = 0.0f;
  std::uint64_t framesMixed_ = 0;
  std::vector<float> scratch_;
};

}  // namespace engine
