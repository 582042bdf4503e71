// The audio service: the stored switches applied before the first frame, with their pulses and
// log lines; the music and the one-shot shout.
#include "game/flow/audio_service.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/device/device.h"
#include "engine/runtime/engine.h"
#include "engine/store/store.h"
#include "game/flow/feedback.h"
#include "game/flow/feedback_sounds.h"
#include "tests/store/store_fixture.h"

using namespace engine;
using game::AudioService;

namespace {

class AudioServiceTest : public store_test::StoreFixture {
 protected:
  std::unique_ptr<Engine> engine;
  RecordingHaptics* haptics = nullptr;
  AudioService* service = nullptr;
  AudioSource* music = nullptr;
  AudioSource* oneShots = nullptr;

  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(Store::Open(dir.string()));
    haptics = &DeviceServices::UseRecording().haptics;
    AudioListener::SetPaused(false);
  }
  void TearDown() override {
    engine.reset();
    AudioListener::SetPaused(false);
    DeviceServices::Reset();
    StoreFixture::TearDown();
  }
  // The scene loads with these stored values; the service's first frame runs.
  void Load(int hapticState, int soundState) {
    Store::SetInt("HapticState", hapticState);
    Store::SetInt("SoundState", soundState);
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->RegisterScene("MainGame", [this](Scene& scene) {
      Object& o = scene.CreateObject("AudioService");
      music = &o.AddComponent<AudioSource>();
      oneShots = &o.AddComponent<AudioSource>();
      service = &o.AddComponent<AudioService>();
      service->soundEffect = Ref<AudioSource>(music);
      service->soundPlayOneShot = Ref<AudioSource>(oneShots);
      service->bgClip = AudioClips::Get("music_drive");
      service->HumanShout = AudioClips::Get("shout");
    });
    ASSERT_TRUE(engine->LoadSceneNow("MainGame"));
    Log::ClearCapture();
    engine->Frame();
  }
};

TEST_F(AudioServiceTest, TheStoredSwitchesAreAppliedWithTwoPulsesAndTwoLines) {
  struct Case {
    int haptic, sound;
    const char* hapticLine;
    const char* soundLine;
    bool paused;
  };
  const Case cases[] = {
      {0, 0, "Haptics Active False", "Sounds Active False", true},
      {1, 1, "Haptics Active True", "Sounds Active True", false},
      {0, 1, "Haptics Active False", "Sounds Active True", false},
      {7, 0, "Haptics Active True", "Sounds Active False", true},  // any value but 0 is on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.haptic) + "/" + std::to_string(c.sound));
    haptics->pulses.clear();
    Load(c.haptic, c.sound);
    EXPECT_EQ(Log::Captured(), (std::vector<std::string>{c.hapticLine, c.soundLine}));
    EXPECT_EQ(haptics->pulses, (std::vector<int>{1, 1})) << "the pulses ignore HapticState";
    EXPECT_EQ(AudioListener::IsPaused(), c.paused);
    EXPECT_EQ(Store::GetInt("HapticState"), c.haptic) << "the switch itself stores nothing";
  }
}

TEST_F(AudioServiceTest, MusicStartedWhileSoundIsOffIsHeldUntilSoundComesOn) {
  Load(1, 0);
  service->PlayMusic();
  EXPECT_EQ(music->clip, AudioClips::Get("music_drive"));
  EXPECT_TRUE(music->IsPlaying());
  engine->RunFrames(10);
  EXPECT_EQ(music->Time(), 0.0f) << "held by the global pause";
  haptics->pulses.clear();
  service->TurnSoundOnOff(true);
  EXPECT_EQ(haptics->pulses, std::vector<int>{1});
  engine->RunFrames(10);
  EXPECT_GT(music->Time(), 0.0f);
}

TEST_F(AudioServiceTest, PlayOneShotShoutsOnceOnItsOwnSource) {
  Load(1, 1);
  service->PlayOneShot();
  EXPECT_EQ(oneShots->OneShotCount(), 1);
  EXPECT_EQ(music->PlayCount(), 0);
  EXPECT_EQ(music->OneShotCount(), 0);
}

}  // namespace

// The run's cues sound on the one-shot source, each by its own clip; the horn chime climbs with
// the rage bar; with the sound switched off the mixer writes silence (the voices are held).
TEST_F(AudioServiceTest, FeedbackCuesPlayTheirClipsOnTheOneShotSourceAndObeyTheSoundSwitch) {
  Load(1, 1);
  game::FeedbackSounds& sounds = oneShots->GetObject().AddComponent<game::FeedbackSounds>();
  sounds.smashCar = AudioClips::Get("smash_car");
  sounds.door = AudioClips::Get("door_break");
  engine->Frame();
  game::feedback::Emit(game::feedback::Cue::SmashCar, {}, 1.0f);
  EXPECT_EQ(oneShots->OneShotCount(), 1);
  game::feedback::Emit(game::feedback::Cue::SmashCar, {}, 1.0f);
  EXPECT_EQ(oneShots->OneShotCount(), 1) << "the same cue in the same moment sounds once";
  game::feedback::Emit(game::feedback::Cue::Door);
  game::feedback::Emit(game::feedback::Cue::Person);  // no clip set: nothing
  EXPECT_EQ(oneShots->OneShotCount(), 2);
  sounds.sameCueGap = 0.0f;  // pick-ups in a trail come a few frames apart
  for (float fill : {0.0f, 0.5f, 1.0f}) game::feedback::Emit(game::feedback::Cue::Horn, {}, fill);
  EXPECT_EQ(oneShots->OneShotCount(), 5) << "horn_0, horn_6 and horn_11 are three clips";

  std::vector<float> out(2 * 512);
  EXPECT_GT(AudioSystem::Get().GetMixer().Mix(out.data(), 512), 0.0f);
  service->TurnSoundOnOff(false);
  EXPECT_EQ(AudioSystem::Get().GetMixer().Mix(out.data(), 512), 0.0f);
  service->TurnSoundOnOff(true);
}
