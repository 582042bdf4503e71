#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/audio/synth.h"
#include "engine/platform/platform.h"
#include "engine/runtime/content.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Scene files are read on the loader's thread while the main thread plays: the library is shared.
struct Library {
  std::mutex mutex;
  std::map<std::string, AudioClipRef, std::less<>> clips;
  std::deque<std::shared_ptr<const AudioClip>> waiting;  // synthesised clips not made yet, in order
};
// Held by the background's jobs too: one may still run while the process ends.
const std::shared_ptr<Library>& SharedLibrary() {
  static const std::shared_ptr<Library> library = std::make_shared<Library>();
  return library;
}
Library& L() { return *SharedLibrary(); }

// A background job: makes the clip at the front of the list (the one wanted soonest). One job is
// posted for each clip asked for, so that a browser spreads them over the time between frames and
// a desktop's threads make several at once.
void MakeNext(const std::shared_ptr<Library>& library) {
  Library& l = *library;
  std::shared_ptr<const AudioClip> clip;
  {
    std::lock_guard lock(l.mutex);
    while (!l.waiting.empty() && !clip) {
      clip = std::move(l.waiting.front());
      l.waiting.pop_front();
      if (clip->IsMade()) clip = nullptr;
    }
  }
  if (clip) clip->Make();
}

void MakeInBackground(std::shared_ptr<const AudioClip> clip) {
  {
    std::lock_guard lock(L().mutex);
    L().waiting.push_back(std::move(clip));
  }
  platform::RunInBackground([library = SharedLibrary()] { MakeNext(library); });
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

}  // namespace

AudioClipRef AudioClips::Get(std::string_view key) {
  std::unique_lock lock(L().mutex);
  if (auto it = L().clips.find(key); it != L().clips.end()) return it->second;
  AudioClipRef ref;
  ref.key = std::string(key);
  if (!PlainKey(key)) {
    Log::Error("Audio clip key '" + std::string(key) + "' is not a plain name");
  } else if (auto path = SafeContentPath("audio/" + std::string(key) + ".wav"); path && std::filesystem::exists(*path)) {
    ref = LoadWav(*path, std::string(key));
    ref.key = std::string(key);
  } else if (IsSynthesizedSound(key)) {
    const std::string name(key);
    ref.clip = std::make_shared<AudioClip>(name, [name] { return SynthesizeSound(name); });
  } else {
    Log::Error("Audio clip '" + std::string(key) + "' is neither content/audio/" + std::string(key) +
               ".wav nor a built-in sound");
  }
  L().clips.emplace(std::string(key), ref);
  lock.unlock();
  if (ref.clip && !ref.clip->IsMade()) MakeInBackground(ref.clip);
  return ref;
}

void AudioClips::MakeSoon(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip || clip->IsMade()) return;
  std::lock_guard lock(L().mutex);
  auto& waiting = L().waiting;
  if (auto it = std::find(waiting.begin(), waiting.end(), clip); it != waiting.end() && it != waiting.begin())
    std::rotate(waiting.begin(), it, std::next(it));
}

std::size_t AudioClips::WaitingToBeMade() {
  std::lock_guard lock(L().mutex);
  return static_cast<std::size_t>(
      std::count_if(L().clips.begin(), L().clips.end(), [](const auto& c) { return c.second.clip && !c.second.clip->IsMade(); }));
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

void AudioClips::Clear() {
  std::lock_guard lock(L().mutex);
  L().clips.clear();
  L().waiting.clear();  // a source that holds one of them makes it when it plays
}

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
