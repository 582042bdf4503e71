#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/runtime/log.h"
#include "engine/scene/object.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto registeredAudioSource = Register<AudioSource>("AudioSource")
                            .Field("clip", &AudioSource::clip)
                            .Field("volume", &AudioSource::volume)
                            .Field("loop", &AudioSource::loop)
                            .Field("playOnAwake", &AudioSource::playOnAwake);

namespace {
// The mixer groups a source's voices by the source's handle, which no other source ever gets.
std::uint64_t OwnerOf(const AudioSource& s) {
  const HandleId h = s.Handle();
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}
Mixer* LiveMixer() {
  Engine* engine = Engine::TryGet();
  auto* system = engine ? engine->GetSystem<AudioSystem>() : nullptr;
  return system ? &system->GetMixer() : nullptr;
}
}  // namespace

void AudioSource::OnCreate() {
  // Music and sounds that play on their own are heard first: their clips jump the background's list.
  if (clip && (playOnAwake || loop)) AudioClips::MakeSoon(clip.clip);
}

void AudioSource::OnStart() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // One-shots carry the same owner key, so this ends them too; stopping voice_ alone would leave
  // them sounding.
  if (Mixer* m = LiveMixer()) m->StopOwner(OwnerOf(*this));
  voice_ = 0;
}

bool AudioSource::CanPlay() {
  if (IsActiveAndEnabled()) return true;
  Log::Warning("Audio source on " + GetObject().Name() + " is disabled or inactive and plays nothing");
  return false;
}

void AudioSource::Play() {
  if (!clip) throw Fault("audio source on " + GetObject().Name() + " has no clip to play");
  if (!CanPlay()) return;
  Mixer& mixer = AudioSystem::Get().GetMixer();
  // voice_ may name a voice that has already finished; the mixer then finds no match and removes
  // nothing.
  if (voice_) mixer.Stop(voice_);
  voice_ = mixer.Start(clip.clip, volume, loop, OwnerOf(*this));
  ++plays_;
}

void AudioSource::Stop() {
  if (Mixer* m = LiveMixer(); m && voice_) m->Stop(voice_);
  voice_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!oneShot) throw Fault("PlayOneShot on " + GetObject().Name() + " was given an empty audio clip");
  if (!CanPlay()) return;
  // The new id is not kept, so a later Stop or SetVolume leaves this sound alone. With volume 0.5
  // and volumeScale 0.5 it stays at 0.25.
  AudioSystem::Get().GetMixer().Start(oneShot.clip, volume * volumeScale, false, OwnerOf(*this));
  ++oneShots_;
}

bool AudioSource::IsPlaying() const {
  Mixer* m = LiveMixer();
  return m && m->IsPlaying(voice_);
}

float AudioSource::Time() const {
  Mixer* m = LiveMixer();
  return m ? static_cast<float>(m->Seconds(voice_)) : 0.0f;
}

void AudioSource::SetVolume(float v) {
  volume = v;
  if (Mixer* m = LiveMixer(); m && voice_) m->SetVolume(voice_, v);
}

std::size_t AudioSource::VoiceCount() const {
  Mixer* m = LiveMixer();
  return m ? m->VoiceCount(OwnerOf(*this)) : 0;
}

}  // namespace engine
