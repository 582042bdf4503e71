#include "game/flow/feedback_sounds.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "engine/ui/selectable.h"
#include "game/flow/audio_service.h"
#include "game/flow/lobby_service.h"

namespace game {

static const auto registeredFeedbackSounds = engine::Register<FeedbackSounds>("FeedbackSounds")
                            .Field("smashWood", &FeedbackSounds::smashWood)
                            .Field("smashMetal", &FeedbackSounds::smashMetal)
                            .Field("smashGlass", &FeedbackSounds::smashGlass)
                            .Field("smashCar", &FeedbackSounds::smashCar)
                            .Field("person", &FeedbackSounds::person)
                            .Field("rageOn", &FeedbackSounds::rageOn)
                            .Field("rageOff", &FeedbackSounds::rageOff)
                            .Field("door", &FeedbackSounds::door)
                            .Field("levelComplete", &FeedbackSounds::levelComplete)
                            .Field("levelFailed", &FeedbackSounds::levelFailed)
                            .Field("tap", &FeedbackSounds::tap)
                            .Field("hornClipPrefix", &FeedbackSounds::hornClipPrefix)
                            .Field("hornSteps", &FeedbackSounds::hornSteps)
                            .Field("lobbyLoop", &FeedbackSounds::lobbyLoop)
                            .Field("duckedVolume", &FeedbackSounds::duckedVolume)
                            .Field("duckSeconds", &FeedbackSounds::duckSeconds)
                            .Field("sameCueGap", &FeedbackSounds::sameCueGap)
                            .Field("mostVoices", &FeedbackSounds::mostVoices);

void FeedbackSounds::OnCreate() {
  engine::Ref<FeedbackSounds> self(this);
  token_ = feedback::Listen([self](const feedback::Event& e) {
    if (FeedbackSounds* sounds = self.Get(); sounds && sounds->IsActiveAndEnabled()) sounds->Play(e);
  });
  tapToken_ = engine::Button::AnyFingerClick().Subscribe(*this, [self] {
    if (FeedbackSounds* sounds = self.Get(); sounds && sounds->IsActiveAndEnabled()) sounds->Play({feedback::Cue::Tap});
  });
  const int steps = std::clamp(hornSteps, 0, static_cast<int>(horns_.size()));
  for (int i = 0; i < steps; ++i) horns_[static_cast<std::size_t>(i)] = engine::AudioClips::Get(hornClipPrefix + std::to_string(i));
}

void FeedbackSounds::OnDestroy() {
  feedback::Unlisten(token_);
  engine::Button::AnyFingerClick().Unsubscribe(tapToken_);
}

void FeedbackSounds::OnStart() {
  if (engine::AudioSource* loop = lobbyLoop.Get(); loop && loop->clip && !loop->IsPlaying()) loop->Play();
}

const engine::AudioClipRef* FeedbackSounds::ClipFor(const feedback::Event& event) {
  using feedback::Cue;
  switch (event.cue) {
    case Cue::SmashWood: return &smashWood;
    case Cue::SmashMetal: return &smashMetal;
    case Cue::SmashGlass: return &smashGlass;
    case Cue::SmashCar: return &smashCar;
    case Cue::Person: return &person;
    case Cue::RageOn: return &rageOn;
    case Cue::RageOff: return &rageOff;
    case Cue::Door: return &door;
    case Cue::LevelComplete: return &levelComplete;
    case Cue::LevelFailed: return &levelFailed;
    case Cue::Tap: return &tap;
    case Cue::Shove: return nullptr;  // the truck's own bodies thud; no clip of its own
    case Cue::Horn: {
      const int steps = std::clamp(hornSteps, 1, static_cast<int>(horns_.size()));
      const float f = std::isfinite(event.force) ? std::clamp(event.force, 0.0f, 1.0f) : 0.0f;
      return &horns_[static_cast<std::size_t>(std::min(steps - 1, static_cast<int>(f * static_cast<float>(steps))))];
    }
  }
  return nullptr;
}

void FeedbackSounds::Play(const feedback::Event& event) {
  AudioService* audio = AudioService::Instance().Get();
  engine::AudioSource* source = audio ? audio->soundPlayOneShot.Get() : nullptr;
  const engine::AudioClipRef* clip = ClipFor(event);
  if (!source || !clip || !*clip || !source->IsActiveAndEnabled()) return;
  // Real time: a burst of smashes in one step sounds once, and no game clock is read.
  const auto slot = static_cast<std::size_t>(event.cue) % lastPlayed_.size();
  const double now = engine::Time::realtimeSinceStartup;
  if (now - lastPlayed_[slot] < sameCueGap && event.cue != feedback::Cue::Tap) return;
  if (static_cast<int>(source->VoiceCount()) >= mostVoices) return;
  lastPlayed_[slot] = now;
  const float force = std::isfinite(event.force) ? std::clamp(event.force, 0.0f, 1.0f) : 1.0f;
  const bool scaled = event.cue <= feedback::Cue::Person;  // smashes and people sound as big as they hit
  source->PlayOneShot(*clip, scaled ? 0.55f + 0.45f * force : 1.0f);
  ++played_;
}

void FeedbackSounds::OnFrame() {
  AudioService* audio = AudioService::Instance().Get();
  engine::AudioSource* music = audio ? audio->soundEffect.Get() : nullptr;
  if (!music) return;
  if (musicVolume_ < 0.0f) musicVolume_ = music->volume;
  // The lobby's loop gives way to the run's music.
  if (engine::AudioSource* loop = lobbyLoop.Get(); loop && music->IsPlaying() && loop->IsPlaying()) loop->Stop();
  const LobbyService* lobby = LobbyService::Instance().Get();
  const bool endPanel = lobby && ((lobby->_levelFailed && lobby->_levelFailed->ActiveInHierarchy()) ||
                                  (lobby->_levelCompleteHUD && lobby->_levelCompleteHUD->ActiveInHierarchy()));
  const float target = endPanel ? std::clamp(duckedVolume, 0.0f, 1.0f) : 1.0f;
  const float step = duckSeconds > 0.0f ? engine::Time::unscaledDeltaTime / duckSeconds : 1.0f;
  duck_ = duck_ < target ? std::min(target, duck_ + step) : std::max(target, duck_ - step);
  if (std::fabs(music->volume - musicVolume_ * duck_) > 1e-4f) music->SetVolume(musicVolume_ * duck_);
}

}  // namespace game
