// The run's one-shot sounds: it listens to the feedback cues of the run (smashes by material,
// people, horns, rage, doors, the end of the level, button taps) and plays each through the audio
// service's one-shot source, so the sound switch holds them as it holds the music. It plays the
// lobby's loop from the lobby's first frame until the run's music starts, and ducks the music
// under the end panels. Sound only: it changes nothing a run plays by.
#pragma once
#include <array>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/runtime/event.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/flow/feedback.h"

namespace game {

class FeedbackSounds : public engine::Component {
 public:
  engine::AudioClipRef smashWood, smashMetal, smashGlass, smashCar, person, rageOn, rageOff, door, levelComplete,
      levelFailed, tap;
  std::string hornClipPrefix = "horn_";  // horn pick-ups play prefix + step, step 0 to hornSteps - 1
  int hornSteps = 12;
  engine::Ref<engine::AudioSource> lobbyLoop;  // plays from the first frame until the music starts
  float duckedVolume = 0.3f;                   // the music's share of its volume under an end panel
  float duckSeconds = 0.4f;                    // real seconds the duck takes
  float sameCueGap = 0.06f;                    // real seconds before the same cue sounds again
  int mostVoices = 10;                         // one-shots at once; more are skipped

  void OnCreate() override;
  void OnDestroy() override;
  void OnStart() override;
  void OnFrame() override;

  void Play(const feedback::Event& event);
  int Played() const { return played_; }  // one-shots started, for tests and the report

 private:
  const engine::AudioClipRef* ClipFor(const feedback::Event& event);
  int token_ = 0;
  engine::Event<>::Token tapToken_ = 0;
  int played_ = 0;
  float musicVolume_ = -1.0f;  // the music source's own volume, read at the first frame
  float duck_ = 1.0f;
  std::array<double, 16> lastPlayed_ = [] {
    std::array<double, 16> never{};
    never.fill(-1e9);  // no cue has sounded yet
    return never;
  }();
  std::array<engine::AudioClipRef, 16> horns_;
};

}  // namespace game
