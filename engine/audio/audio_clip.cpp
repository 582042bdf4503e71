#include "engine/audio/audio_clip.h"

#include <cstring>
#include <filesystem>
#include <map>

#include "engine/audio/synth.h"
#include "engine/platform/platform.h"
#include "engine/runtime/content.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

struct Library {
  std::map<std::string, AudioClipRef, std::less<>> clips;
};
Library& L() {
  static Library library;
  return library;
}

bool PlainKey(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

}  // namespace

AudioClipRef AudioClips::Get(std::string_view key) {
  if (auto it = L().clips.find(key); it != L().clips.end()) return it->second;
  AudioClipRef ref;
  ref.key = std::string(key);
  if (!PlainKey(key)) {
    Log::Error("Audio clip key '" + std::string(key) + "' is not a plain name");
  } else if (auto path = SafeContentPath("audio/" + std::string(key) + ".wav"); path && std::filesystem::exists(*path)) {
    ref = LoadWav(*path, std::string(key));
    ref.key = std::string(key);
  } else if (auto samples = SynthesizeSound(key); !samples.empty()) {
    ref.clip = std::make_shared<AudioClip>(std::string(key), std::move(samples));
  } else {
    Log::Error("Audio clip '" + std::string(key) + "' is neither content/audio/" + std::string(key) +
               ".wav nor a built-in sound");
  }
  L().clips.emplace(std::string(key), ref);
  return ref;
}

AudioClipRef AudioClips::FromSamples(std::string name, int rate, int channels, const std::vector<float>& samples) {
  AudioClipRef ref;
  ref.key = name;
  if (rate <= 0 || (channels != 1 && channels != 2)) return ref;
  std::vector<float> converted;
  if (rate == AudioClip::kRate && channels == AudioClip::kChannels) converted = samples;
  else if (rate == AudioClip::kRate) {
    converted.reserve(samples.size() * 2);
    for (float s : samples) converted.insert(converted.end(), {s, s});
  } else {
    converted = platform::ConvertSamples(samples.data(), samples.size(), channels, rate, AudioClip::kChannels,
                                         AudioClip::kRate);
  }
  ref.clip = std::make_shared<AudioClip>(std::move(name), std::move(converted));
  return ref;
}

AudioClipRef AudioClips::LoadWav(const std::string& path, std::string name) {
  AudioClipRef ref;
  ref.key = name;
  std::vector<float> samples;
  std::string error;
  if (!platform::DecodeWav(path, AudioClip::kRate, AudioClip::kChannels, samples, error)) {
    Log::Error("Audio file " + path + " " + error);
    return ref;
  }
  ref.clip = std::make_shared<AudioClip>(std::move(name), std::move(samples));
  return ref;
}

const std::vector<std::string>& AudioClips::BuiltInClipNames() {
  static const std::vector<std::string> names(SynthesizedSoundNames().begin(), SynthesizedSoundNames().end());
  return names;
}

void AudioClips::Clear() { L().clips.clear(); }

void Codec<AudioClipRef>::Read(AudioClipRef& v, const Json& j, ReadContext& ctx) {
  v = {};
  if (j.is_null()) return;
  if (!j.is_string()) ctx.Fail("an audio clip key (string) or null");
  AudioClipRef ref = AudioClips::Get(j.get<std::string>());
  if (!ref) ctx.Fail("an audio clip key naming content/audio/<key>.wav or a built-in sound");
  v = std::move(ref);
}

}  // namespace engine
