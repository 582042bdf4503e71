// Audio clips: sound kept in memory as 32-bit float stereo at the mixer's rate, shared by every
// source that plays it. A clip key names content/audio/<key>.wav when that file exists, else one
// of the sounds the engine synthesises itself (BuiltInClipNames). A synthesised clip is made away
// from the frames once it is asked for (a thread of its own on the desktop, the time between
// frames in a browser), or at the latest when it is first played (see Mixer).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialize/codec.h"

namespace engine {

class AudioClip {
 public:
  static constexpr int kRate = 44100;   // frames per second
  static constexpr int kChannels = 2;   // interleaved left, right
  using Maker = std::function<std::vector<float>()>;

  AudioClip(std::string name, std::vector<float> interleavedStereo) : name_(std::move(name)) {
    Keep(std::move(interleavedStereo));
    ready_ = true;
  }
  // A clip whose samples `make` produces when they are first needed (Make, Samples, Frames),
  // once, on whichever thread needs them first; another thread that needs them meanwhile waits.
  AudioClip(std::string name, Maker make) : name_(std::move(name)), make_(std::move(make)) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& Name() const { return name_; }
  std::size_t Frames() const { return Samples().size() / kChannels; }
  float Seconds() const { return static_cast<float>(Frames()) / kRate; }
  const std::vector<float>& Samples() const {
    Make();
    return samples_;
  }
  // Makes the samples now unless they are made; returns when they are.
  void Make() const {
    if (ready_.load(std::memory_order_acquire)) return;
    std::call_once(made_, [this] {
      Keep(make_());
      make_ = nullptr;
      ready_.store(true, std::memory_order_release);
    });
  }
  bool IsMade() const { return ready_.load(std::memory_order_acquire); }

 private:
  void Keep(std::vector<float> samples) const {
    samples_ = std::move(samples);
    if (samples_.size() % 2) samples_.push_back(0.0f);
  }
  std::string name_;
  // Written once, under made_, before ready_ says so; only read after that.
  mutable Maker make_;
  mutable std::vector<float> samples_;
  mutable std::once_flag made_;
  mutable std::atomic<bool> ready_{false};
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
  // key) when the key is not a plain name or names no file and no built-in sound. Any thread.
  // A built-in sound comes back at once, to be made in the background (AudioClip::IsMade).
  static AudioClipRef Get(std::string_view key);
  // Moves a clip that is not made yet to the front of the background's list (it is playing).
  static void MakeSoon(const std::shared_ptr<const AudioClip>& clip);
  // Clips asked for and not made yet.
  static std::size_t WaitingToBeMade();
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
