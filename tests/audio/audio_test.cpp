/*
 * Tests playback, pausing, looping and clip lookup by running sound for known lengths of time and
 * reading back peak level, position and number of voices. Clips of a constant level make the mix
 * predictable: the peak is level times volume, summed over the voices. Most playback tests go
 * through an AudioSource and the engine's mixer, which advances with Frame(seconds); one drives a
 * separate Mixer directly. The pause flag and the clip store are global, so the fixture resets the
 * pause before and after each test and clears the clips at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"

using namespace engine;

namespace {

// One second of a constant level on both channels: easy to see in the mix.
AudioClipRef Level(float level, float seconds = 1.0f) {
  // The samples are mono at AudioClip::kRate, so a length of 0.25 s at 44.1 kHz makes 11025 of
  // them.
  return AudioClips::FromSamples("level", AudioClip::kRate, 1,
                                 std::vector<float>(static_cast<std::size_t>(seconds * AudioClip::kRate), level));
}

struct AudioFixture : ::testing::Test {
  Engine engine;  // headless: the mixer follows the frame clock
  // Belongs to the active scene, so it must not be used once another scene is loaded.
  AudioSource* source = nullptr;
  void SetUp() override {
    AudioListener::SetPaused(false);
    Log::ClearCapture();
    engine.RegisterScene("Test", [](Scene&) {});
    engine.RegisterScene("Other", [](Scene&) {});
    engine.LoadSceneNow("Test");
    source = &engine.ActiveScene().CreateObject("Speaker").AddComponent<AudioSource>();
  }
  void TearDown() override {
    AudioListener::SetPaused(false);
    AudioClips::Clear();
  }
  AudioSystem& audio() { return AudioSystem::Get(); }
};

}  // namespace

TEST_F(AudioFixture, GlobalPauseSilencesAndHoldsEverySoundUntilResumed) {
  source->clip = Level(0.25f);
  source->Play();
  // Time() adds up the frames that were not paused: 0.1 here, still 0.1 after the two paused
  // frames, then 0.2 after resuming.
  engine.Frame(0.1f);
  EXPECT_TRUE(audio().FollowsFrameClock());
  EXPECT_NEAR(source->Time(), 0.1f, 1e-3f);
  EXPECT_NEAR(audio().LastPeak(), 0.25f, 1e-6f);

  AudioListener::SetPaused(true);
  source->PlayOneShot(Level(0.5f));  // started while paused: waits, like everything else
  engine.Frame(0.1f);
  engine.Frame(0.1f);
  EXPECT_EQ(audio().LastPeak(), 0.0f);
  EXPECT_NEAR(source->Time(), 0.1f, 1e-3f);
  // A paused sound still counts as playing, so a caller polling IsPlaying() does not mistake a
  // pause for the end.
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->VoiceCount(), 2u);

  AudioListener::SetPaused(false);
  engine.Frame(0.1f);
  EXPECT_NEAR(audio().LastPeak(), 0.75f, 1e-6f);  // both, summed
  EXPECT_NEAR(source->Time(), 0.2f, 1e-3f);
  EXPECT_EQ(source->PlayCount(), 1);
  EXPECT_EQ(source->OneShotCount(), 1);
}

TEST_F(AudioFixture, MixerPauseWritesSilenceAndKeepsPlaces) {
  Mixer mixer;
  // A clip level of 0.5 at volume 0.5 gives the peak of 0.25 expected from Mix.
  const auto id = mixer.Start(Level(0.5f).clip, 0.5f, false, 7);
  // Each frame takes two floats, left and right, so 100 frames need 200.
  std::vector<float> out(200);
  EXPECT_NEAR(mixer.Mix(out.data(), 100), 0.25f, 1e-6f);
  AudioListener::SetPaused(true);
  // Filled with 9 to prove that a paused Mix writes zeros; a buffer left untouched would fail the
  // check.
  std::fill(out.begin(), out.end(), 9.0f);
  EXPECT_EQ(mixer.Mix(out.data(), 100), 0.0f);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
  EXPECT_DOUBLE_EQ(mixer.Seconds(id), 100.0 / AudioClip::kRate);
  AudioListener::SetPaused(false);
  mixer.Mix(out.data(), 100);
  EXPECT_DOUBLE_EQ(mixer.Seconds(id), 200.0 / AudioClip::kRate);
}

TEST_F(AudioFixture, SoundsEndLoopAndStopWithTheirSource) {
  source->clip = Level(0.2f, 0.25f);
  source->Play();
  for (int i = 0; i < 3; ++i) engine.Frame(0.1f);
  EXPECT_FALSE(source->IsPlaying());  // a quarter second is over after 0.3 s

  source->loop = true;
  source->Play();
  for (int i = 0; i < 3; ++i) engine.Frame(0.1f);
  EXPECT_TRUE(source->IsPlaying());
  // Three frames make 0.3 s; the clip of 0.25 s has started again and stands at 0.3 - 0.25 = 0.05.
  EXPECT_NEAR(source->Time(), 0.05f, 1e-3f);  // wrapped

  source->PlayOneShot(Level(0.1f));
  source->Play();  // restarts its own sound, leaves the one-shot alone
  EXPECT_EQ(source->VoiceCount(), 2u);
  // Disabling ends the one-shot as well as the source's main sound.
  source->SetEnabled(false);
  EXPECT_EQ(source->VoiceCount(), 0u);
  source->Play();  // refused while disabled
  EXPECT_EQ(source->VoiceCount(), 0u);
  EXPECT_TRUE(Log::Contains("Warning: Audio source on Speaker is disabled or inactive and plays nothing"));

  source->SetEnabled(true);
  source->Play();
  engine.LoadSceneNow("Other");  // the scene's sounds go with it
  // Asked of the mixer because source went away with the scene Test.
  EXPECT_EQ(audio().GetMixer().VoiceCount(), 0u);
}

TEST_F(AudioFixture, PlayingWithoutAClipIsAFault) {
  // A missing clip throws, unlike the disabled source above, which logs a warning and returns. The
  // play counter must stay 0.
  EXPECT_THROW(source->Play(), Fault);
  EXPECT_THROW(source->PlayOneShot({}), Fault);
  EXPECT_EQ(source->PlayCount(), 0);
}

TEST_F(AudioFixture, BuiltInSoundsAreAudibleBoundedAndTheSameEveryTime) {
  for (const std::string& name : AudioClips::BuiltInClipNames()) {
    SCOPED_TRACE(name);
    AudioClipRef clip = AudioClips::Get(name);
    ASSERT_TRUE(clip);
    EXPECT_GT(clip.clip->Seconds(), 0.2f);
    const auto& s = clip.clip->Samples();
    float peak = 0.0f;
    double energy = 0.0;
    for (float v : s) {
      // Checked before the peak, because std::max(peak, NaN) returns peak and a NaN would slip
      // past the limits below.
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
      energy += static_cast<double>(v) * v;
    }
    EXPECT_LE(peak, 0.9f + 1e-5f);
    EXPECT_GT(peak, 0.5f);
    // Root mean square over the whole clip: a single spike of 0.9 among 44100 samples gives 0.9 /
    // 210, about 0.004, and fails here although its peak would pass.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(s.size())), 0.02);  // not just a click
    // Compared sample by sample without tolerance, so synthesis must not depend on time or on
    // changing random state.
    EXPECT_EQ(SynthesizeSound(name), s);
    EXPECT_EQ(AudioClips::Get(name).clip, clip.clip);  // made once, shared
  }
  // The music is four bars at 132 beats a minute, to the frame, so it loops without a seam.
  EXPECT_EQ(AudioClips::Get("music_drive").clip->Frames(), 16u * static_cast<std::size_t>(AudioClip::kRate * 60 / 132));
}

TEST_F(AudioFixture, ClipKeysReadWavFromContentAndRefuseOthers) {
  const auto root = std::filesystem::temp_directory_path() / "stampedo_audio_test";
  std::filesystem::create_directories(root / "audio");
  {
    // 0.1 s of 16-bit mono at 22050 Hz, a constant half level.
    const std::uint32_t rate = 22050, frames = 2205, bytes = frames * 2;
    // The stream closes at the end of this block, so the file is complete before the clip is read.
    std::ofstream out(root / "audio" / "beep.wav", std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size is 36 + 4410 = 4446. The 16-byte format block then gives PCM, one channel, the
    // sample rate, bytes per second, 2 bytes per frame and 16 bits, followed by the data size of
    // 4410.
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate),
        u32(rate * 2), u16(2), u16(16), out.write("data", 4), u32(bytes);
    // 16384 out of a full scale of 32768 is the level 0.5 checked below.
    for (std::uint32_t i = 0; i < frames; ++i) u16(16384);
  }
  const std::string saved = ContentRoot();
  // The content root is global, so it is put back, and the folder removed, before the first
  // assertion can end the test. The clip must hold its own samples by then.
  SetContentRoot(root.string());
  AudioClipRef beep = AudioClips::Get("beep");
  SetContentRoot(saved);
  std::filesystem::remove_all(root);
  ASSERT_TRUE(beep);
  EXPECT_NEAR(beep.clip->Seconds(), 0.1f, 0.005f);  // now at 44.1 kHz, stereo
  EXPECT_NEAR(beep.clip->Samples()[beep.clip->Samples().size() / 2], 0.5f, 0.01f);

  // Keys with path parts, the empty key and an unknown name give an empty reference without
  // throwing; passing such a reference to PlayOneShot raises the Fault tested above.
  for (const char* bad : {"../beep", "a/b", "", "no_such_sound"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(AudioClips::Get(bad));
  }
  EXPECT_TRUE(Log::Contains("Audio clip 'no_such_sound' is neither content/audio/no_such_sound.wav nor a built-in sound"));
}
