// Audio clips: sound kept in memory as 32-bit float stereo at the mixer's rate, shared by every
// source that plays it. A clip key names content/audio/<key>.wav when that file exists, else one
// of the sounds the engine synthesises itself (BuiltInClipNames).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialize/codec.h"

namespace engine {

class AudioClip {
 public:
  static constexpr int kRate = 44100;   // frames per second
  static constexpr int kChannels = 2;   // interleaved left, right

  AudioClip(std::string name, std::vector<float> interleavedStereo)
      : name_(std::move(name)), samples_(std::move(interleavedStereo)) {
    if (samples_.size() % 2) samples_.push_back(0.0f);
  }
  const std::string& Name() const { return name_; }
  std::size_t Frames() const { return samples_.size() / kChannels; }
  float Seconds() const { return static_cast<float>(Frames()) / kRate; }
  const std::vector<float>& Samples() const { return samples_; }

 private:
  std::string name_;
  std::vector<float> samples_;
};

// What an audio source or a gameplay component holds: a clip by key. Empty when none is set.
struct AudioClipRef {
  std::string key;
  std::shared_ptr<const AudioClip> clip;
  explicit operator bool() const { return static_cast<bool>(clip); }
  bool operator==(const AudioClipRef& o) const { return clip == o.clip; }
};

class AudioClips {
 public:
  // The clip for a key, loaded or synthesised once and kept; empty (with one error line per
  // key) when the key is not a plain name or names no file and no built-in sound.
  static AudioClipRef Get(std::string_view key);
  // A clip from samples of any rate and 1 or 2 channels, converted to the mixer's format.
  static AudioClipRef FromSamples(std::string name, int rate, int channels, const std::vector<float>& samples);
  // A WAV file (any format SDL reads); empty, with an error line, when it cannot be read.
  static AudioClipRef LoadWav(const std::string& path, std::string name);
  static const std::vector<std::string>& BuiltInClipNames();
  static void Clear();  // forgets the loaded clips; sources keep what they hold
};

// Scene files name a clip by its key: "music_drive", or null for none.
template <>
struct Codec<AudioClipRef> {
  static void Read(AudioClipRef& v, const Json& j, ReadContext& ctx);
  static Json Write(const AudioClipRef& v, WriteContext&) { return v ? Json(v.key) : Json(nullptr); }
};

}  // namespace engine
