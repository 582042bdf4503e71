#include "engine/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {
std::atomic<bool> g_paused{false};
std::atomic<bool> g_suspended{false};
std::atomic<float> g_volume{1.0f};
constexpr double kMostSecondsPerMix = 1.0;  // a long stall is not worth mixing in full
}  // namespace

void AudioListener::SetPaused(bool paused) { g_paused = paused; }
bool AudioListener::IsPaused() { return g_paused; }
void AudioListener::SetSuspended(bool suspended) { g_suspended = suspended; }
bool AudioListener::IsSuspended() { return g_suspended; }
void AudioListener::SetVolume(float volume) { g_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }
float AudioListener::Volume() { return g_volume; }

AudioSystem::AudioSystem() : mixer_(std::make_unique<Mixer>()) {
  const bool headless = !Engine::TryGet() || Engine::TryGet()->Settings().headless;
  if (headless) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_DEFAULT);  // the environment wins
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("Audio: no audio device, sound is off (") + SDL_GetError() + ")");
    return;
  }
  SDL_AudioSpec want{};
  want.freq = AudioClip::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::kChannels;
  want.samples = 1024;
  want.callback = &AudioSystem::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to what the device takes
  if (device_ == 0) {
    Log::Warning(std::string("Audio: the audio device did not open, sound is off (") + SDL_GetError() + ")");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  frameClock_ = headless;
  SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
  if (device_) {
    SDL_CloseAudioDevice(device_);  // waits for the callback: the mixer is not touched after this
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

AudioSystem& AudioSystem::Get() {
  Engine& engine = Engine::Get();
  if (auto* s = engine.GetSystem<AudioSystem>()) return *s;
  return engine.AddSystem<AudioSystem>();
}

void AudioSystem::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* system = static_cast<AudioSystem*>(self);
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * AudioClip::kChannels);
  if (system->frameClock_) std::fill(out, out + frames * AudioClip::kChannels, 0.0f);
  else system->mixer_->Mix(out, frames);
}

void AudioSystem::FrameEnd(Scene&) {
  if (!frameClock_) return;
  owed_ += std::min(static_cast<double>(Time::unscaledDeltaTime), kMostSecondsPerMix) * AudioClip::kRate;
  const auto frames = static_cast<std::size_t>(owed_);
  owed_ -= static_cast<double>(frames);
  if (frames == 0) return;
  framesMixed_ += frames;
  // Nothing to hear: paused (every voice holds its place) or nothing playing. The frame clock
  // moves on without writing a sample.
  if (AudioListener::IsSilenced() || mixer_->Idle()) {
    lastPeak_ = 0.0f;
    return;
  }
  scratch_.resize(frames * AudioClip::kChannels);
  lastPeak_ = mixer_->Mix(scratch_.data(), frames);
}

void AudioSystem::SceneDiscarding(Scene&) { mixer_->StopAll(); }

}  // namespace engine
