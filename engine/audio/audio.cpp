#include "engine/audio/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/platform/platform.h"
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
  std::string error;
  device_ = platform::OpenAudioDevice(AudioClip::kRate, AudioClip::kChannels, headless, &AudioSystem::Callback, this, error);
  if (!device_) Log::Warning("Audio: " + error);
  else frameClock_ = headless;
  // Mixed on the main thread either way: a clip is made when first heard, not when it starts.
  mixer_->MakeWhenMixed(frameClock_ || platform::AudioPullsOnMainThread());
}

AudioSystem::~AudioSystem() {
  if (device_) platform::CloseAudioDevice(device_);
}

AudioSystem& AudioSystem::Get() {
  Engine& engine = Engine::Get();
  if (auto* s = engine.GetSystem<AudioSystem>()) return *s;
  return engine.AddSystem<AudioSystem>();
}

void AudioSystem::Callback(void* self, float* out, std::size_t frames) {
  auto* system = static_cast<AudioSystem*>(self);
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
