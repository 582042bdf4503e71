#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"

namespace engine {

Mixer::VoiceId Mixer::Start(std::shared_ptr<const AudioClip> clip, float volume, bool loop, std::uint64_t owner) {
  if (!clip) return 0;
  if (makeWhenMixed_ && !clip->IsMade()) AudioClips::MakeSoon(clip);
  else if (clip->Frames() == 0) return 0;
  std::lock_guard lock(mutex_);
  const VoiceId id = ++lastId_;
  voices_.push_back({id, owner, std::move(clip), 0, std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f, loop});
  return id;
}

void Mixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::StopOwner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner; });
}

void Mixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

void Mixer::SetVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == id) v.volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == id) v.loop = loop;
}

// The caller must hold mutex_ and keep it while using the pointer, since a change to voices_ can
// move or erase the voice.
const Mixer::Voice* Mixer::Find(VoiceId id) const {
  for (const auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

bool Mixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return id != 0 && Find(id) != nullptr;
}

double Mixer::Seconds(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v ? static_cast<double>(v->frame) / AudioClip::kRate : 0.0;
}

std::size_t Mixer::VoiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

std::size_t Mixer::VoiceCount(std::uint64_t owner) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [owner](const Voice& v) { return v.owner == owner; }));
}

float Mixer::Mix(float* out, std::size_t frames) {
  std::fill(out, out + frames * AudioClip::kChannels, 0.0f);
  if (AudioListener::IsSilenced()) return 0.0f;
  const float master = AudioListener::Volume();
  std::lock_guard lock(mutex_);
  if (voices_.empty()) return 0.0f;  // the silence is written; nothing to add or clamp
  for (auto& v : voices_) {
    const std::vector<float>& s = v.clip->Samples();  // made here at the latest
    const std::size_t length = s.size() / AudioClip::kChannels;
    if (length == 0) continue;  // a clip made empty: its voice ends below
    const float gain = v.volume * master;
    for (std::size_t i = 0; i < frames; ++i) {
      if (v.frame >= length) {
        if (!v.loop) break;
        v.frame = 0;
      }
      out[2 * i] += s[2 * v.frame] * gain;
      out[2 * i + 1] += s[2 * v.frame + 1] * gain;
      ++v.frame;
    }
    if (v.loop && v.frame >= length) v.frame = 0;
  }
  std::erase_if(voices_, [](const Voice& v) {
    const std::size_t length = v.clip->Frames();
    return v.frame >= length && (!v.loop || length == 0);
  });
  float peak = 0.0f;
  for (std::size_t i = 0; i < frames * AudioClip::kChannels; ++i) {
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
    peak = std::max(peak, std::fabs(out[i]));
  }
  return peak;
}

}  // namespace engine
