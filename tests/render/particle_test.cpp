/*
 * Drives particle systems with fixed time steps and checks how many particles live, when a system
 * counts as dead and how its particles look. Time moves only through engine.Frame or Simulate, so
 * the outcome depends on the steps taken and not on the clock. The Burst helper sets up a system
 * that emits in one go, and Run advances the frames.
 */
#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/runtime/random.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

namespace {

struct ParticleTest : testing_support::SceneFixture {
  // Both ends of the lifetime range are equal, so the particles of a burst die together, and rate
  // 0 adds none later.
  ParticleSystem& Burst(Object& o, int count, float lifetime) {
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.burst = count;
    ps.rate = 0;
    ps.duration = 0.1f;
    ps.lifetime = {lifetime, lifetime};
    return ps;
  }
  // Frames of 0.05 s until `seconds` have passed.
  void Run(float seconds) {
    // The slack of 1e-4 absorbs the rounding of the summed steps, which could otherwise add a
    // frame: Run(0.4f) is meant to be 8 frames.
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) engine.Frame(0.05f);
  }
};

}  // namespace

TEST_F(ParticleTest, BurstLivesItsLifetimeThenTheSystemIsDead) {
  auto& ps = Burst(scene().CreateObject("Hit"), 40, 0.5f);
  EXPECT_TRUE(ps.IsAlive()) << "playing on creation, before its first frame";
  engine.Frame(0.05f);
  EXPECT_EQ(ps.ParticleCount(), 40);
  Run(0.4f);
  EXPECT_TRUE(ps.IsAlive());
  Run(0.15f);
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());
}

TEST_F(ParticleTest, ChildSystemsKeepTheParentAlive) {
  Object& root = scene().CreateObject("Effect");
  auto& parent = Burst(root, 5, 0.2f);
  Object& childObj = scene().CreateObject("Smoke", &root);
  auto& child = Burst(childObj, 5, 1.0f);
  Run(0.5f);
  EXPECT_FALSE(parent.IsAlive(false));
  EXPECT_TRUE(parent.IsAlive(true)) << "the smoke still lives";
  EXPECT_TRUE(child.IsAlive());
  childObj.SetActive(false);
  EXPECT_FALSE(parent.IsAlive(true)) << "an inactive child does not count";
  childObj.SetActive(true);
  Run(0.6f);
  EXPECT_FALSE(parent.IsAlive(true));
}

TEST_F(ParticleTest, StreamEmitsAtItsRateAndALoopNeverDies) {
  auto& stream = scene().CreateObject("Stream").AddComponent<ParticleSystem>();
  stream.rate = 20;
  stream.duration = 1.0f;
  stream.lifetime = {10, 10};
  auto& loop = scene().CreateObject("Loop").AddComponent<ParticleSystem>();
  loop.rate = 10;
  loop.duration = 0.5f;
  loop.looping = true;
  loop.lifetime = {0.2f, 0.2f};
  // The stream plays for the first of these two seconds; the loop goes through its 0.5 s duration
  // four times.
  Run(2.0f);
  EXPECT_NEAR(stream.ParticleCount(), 20, 1) << "one second of 20 per second, then no more";
  EXPECT_FALSE(stream.IsPlaying());
  EXPECT_TRUE(stream.IsAlive()) << "its particles still live";
  EXPECT_TRUE(loop.IsAlive());
  EXPECT_TRUE(loop.IsPlaying());
}

TEST_F(ParticleTest, CapsAndStopsHold) {
  auto& ps = Burst(scene().CreateObject("Big"), 1000000, 1.0f);
  ps.maxParticles = 64;
  engine.Frame(0.05f);
  EXPECT_EQ(ps.ParticleCount(), 64);
  ps.Stop(true, true);
  EXPECT_FALSE(ps.IsAlive());
  ps.Play();
  // No frame has run since Play, so the burst adds nothing and only the three emitted particles
  // count.
  ps.Emit(3);
  EXPECT_EQ(ps.ParticleCount(), 3);
}

TEST_F(ParticleTest, DestroyStopActionRemovesTheObjectOnceDead) {
  Object& o = scene().CreateObject("Sparks");
  auto& ps = Burst(o, 10, 0.1f);
  ps.stopAction = ParticleStopAction::Destroy;
  Ref<Object> ref(&o);
  Run(0.3f);
  EXPECT_FALSE(ref);
}

TEST_F(ParticleTest, SameSeedSameParticlesAndTheGameRandomIsUntouched) {
  auto make = [&](const char* name) -> ParticleSystem& {
    auto& ps = Burst(scene().CreateObject(name), 8, 1.0f);
    ps.seed = 42;
    ps.spread = 180;
    ps.speed = {1, 5};
    return ps;
  };
  auto& a = make("A");
  auto& b = make("B");
  Random::SetSeed(7);
  // The comma operator drops the first draw and keeps the second. After reseeding, the frame runs
  // and two draws are made again; a particle taking one from this source would shift them.
  const int expected = (Random::Range(0, 1000), Random::Range(0, 1000));
  Random::SetSeed(7);
  engine.Frame(0.05f);
  Random::Range(0, 1000);
  EXPECT_EQ(Random::Range(0, 1000), expected) << "particles drew from the game's random source";
  ASSERT_EQ(a.ParticleCount(), b.ParticleCount());
  for (int i = 0; i < a.ParticleCount(); ++i) EXPECT_EQ(a.Particles()[i].velocity, b.Particles()[i].velocity);
}

TEST_F(ParticleTest, ColourAndSizeBlendOverALifetime) {
  auto& ps = Burst(scene().CreateObject("Fade"), 1, 1.0f);
  ps.startColor = {1, 0, 0, 1};
  ps.endColor = {0, 0, 1, 0};
  ps.size = {2, 2};
  ps.endSize = 0.5f;
  // Simulate(0) releases the burst at age zero, so the next step of 0.5 lands exactly at half the
  // lifetime.
  ps.Simulate(0.0f);
  ps.Simulate(0.5f);
  const auto& p = ps.Particles().at(0);
  EXPECT_NEAR(ps.ColorOf(p).r, 0.5f, 1e-4f);
  EXPECT_NEAR(ps.ColorOf(p).a, 0.5f, 1e-4f);
  // endSize acts as a factor on the start size: halfway it is 0.75, and 2 * 0.75 = 1.5.
  EXPECT_NEAR(ps.SizeOf(p), 1.5f, 1e-4f);
}
