/*
 * Turns clip keys, WAV files and raw samples into shared clips of float stereo at the mixer's
 * rate. A lookup by key tries one process-wide cache, then a WAV file in the content's audio
 * folder, then the synthesizer. Fields read from JSON resolve their keys through the same lookup.
 * Clips from FromSamples or a direct LoadWav call bypass the cache. A reference without a clip
 * reports failure.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "engine/audio/synth.h"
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

// Allows no dot or slash, so the file name that Get builds from a key stays directly inside the
// audio folder.
bool PlainKey(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// Converts any SDL audio format to float stereo at the mixer's rate. SDL_AudioCVT rather than
// an audio stream: the stream of SDL 2.26 drops the resampler's last block on a flush.
std::vector<float> Convert(SDL_AudioFormat format, int channels, int rate, const void* data, int bytes) {
  std::vector<float> out;
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS,
                                      AudioClip::kChannels, AudioClip::kRate);
  // SDL converts in place and needs bytes times len_mult of room, kept within 1 GiB here: with
  // len_mult 4, input above 268435456 bytes is refused. Failure is reported as an empty result.
  if (built < 0 || bytes <= 0 || cvt.len_mult <= 0 || bytes > (1 << 30) / cvt.len_mult) return out;
  std::vector<Uint8> buffer(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(cvt.len_mult));
  std::memcpy(buffer.data(), data, static_cast<std::size_t>(bytes));
  cvt.buf = buffer.data();
  cvt.len = bytes;
  if (built > 0 && SDL_ConvertAudio(&cvt) != 0) return out;
  // A build result of 0 means the input already has the target format; no conversion runs to fill
  // in len_cvt, so the input length counts.
  const int length = built > 0 ? cvt.len_cvt : bytes;
  out.resize(static_cast<std::size_t>(length) / sizeof(float));
  std::memcpy(out.data(), buffer.data(), out.size() * sizeof(float));
  return out;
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
  // Failures are stored too: a bad key logs its error once, then keeps giving an empty reference
  // until Clear, even if its file appears later.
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
    // Mono is doubled into both channels: 0.5, -0.2 becomes 0.5, 0.5, -0.2, -0.2.
    for (float s : samples) converted.insert(converted.end(), {s, s});
  } else {
    converted = Convert(AUDIO_F32SYS, channels, rate, samples.data(), static_cast<int>(samples.size() * sizeof(float)));
  }
  ref.clip = std::make_shared<AudioClip>(std::move(name), std::move(converted));
  return ref;
}

AudioClipRef AudioClips::LoadWav(const std::string& path, std::string name) {
  AudioClipRef ref;
  ref.key = name;
  SDL_AudioSpec wav{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &data, &bytes)) {
    Log::Error("Audio file " + path + " cannot be read: " + SDL_GetError());
    return ref;
  }
  std::vector<float> samples = Convert(wav.format, wav.channels, wav.freq, data, static_cast<int>(bytes));
  SDL_FreeWAV(data);
  if (samples.empty() && bytes > 0) {
    Log::Error("Audio file " + path + " cannot be converted: " + SDL_GetError());
    return ref;
  }
  ref.clip = std::make_shared<AudioClip>(std::move(name), std::move(samples));
  return ref;
}

const std::vector<std::string>& AudioClips::BuiltInClipNames() {
  static const std::vector<std::string> names(SynthesizedSoundNames().begin(), SynthesizedSoundNames().end());
  return names;
}

// References already handed out share ownership of their clips and keep them; the next Get of a
// key loads or synthesizes it afresh.
void AudioClips::Clear() { L().clips.clear(); }

void Codec<AudioClipRef>::Read(AudioClipRef& v, const Json& j, ReadContext& ctx) {
  // Emptied first, so null leaves no clip from an earlier value.
  v = {};
  if (j.is_null()) return;
  if (!j.is_string()) ctx.Fail("an audio clip key (string) or null");
  AudioClipRef ref = AudioClips::Get(j.get<std::string>());
  if (!ref) ctx.Fail("an audio clip key naming content/audio/<key>.wav or a built-in sound");
  v = std::move(ref);
}

}  // namespace engine
