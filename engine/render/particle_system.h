// Particle systems: bursts and streams of coloured billboards with a lifetime. Simulation runs
// after the per-frame steps on scaled time, with no GPU, so gameplay can rely on IsAlive in a
// headless run. Each system draws from a random generator of its own, so effects never change
// the game's random sequence.
//
// One cycle lasts `duration` seconds: `burst` particles leave at its start and `rate` per second
// follow while it lasts. A looping system starts a new cycle after each one. Particles leave the
// object within a cone of half-angle `spread` degrees around its up axis (180: every direction).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/serialize/codec.h"

namespace engine {

enum class ParticleStopAction { None, Disable, Destroy };  // what happens once the system is dead

class ParticleSystem : public Component {
 public:
  // ---- set in data ----
  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = true;
  int burst = 0;
  float rate = 10.0f;
  int maxParticles = 500;
  glm::vec2 lifetime{1.0f, 1.0f};  // each particle's, drawn between the two
  glm::vec2 speed{5.0f, 5.0f};
  glm::vec2 size{0.5f, 0.5f};      // diameter in world units at birth
  float endSize = 1.0f;            // size at death, as a multiple of the birth size
  Color startColor = Color::White();
  Color endColor = Color::White(); // the colour blends from start to end over a particle's life
  float gravity = 0.0f;            // pull along world -y, units per second squared
  float drag = 0.0f;               // fraction of speed lost per second
  float spread = 25.0f;
  float radius = 0.0f;             // particles start anywhere within this sphere
  bool worldSpace = true;          // false: particles move with the object
  bool additive = false;           // glows: colours add up instead of covering
  std::uint32_t seed = 0;          // 0: a seed of its own
  ParticleStopAction stopAction = ParticleStopAction::None;

  struct Particle {
    Vec3 position;  // world space, or object space when !worldSpace
    Vec3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
  };

  // ---- control; withChildren also reaches the systems on active descendants ----
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, bool clear = false);  // emission stops; live particles finish
  void Clear(bool withChildren = true);
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  // Alive: emitting, or with live particles, here or (withChildren) in an active descendant.
  bool IsAlive(bool withChildren = true) const;
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  Vec3 WorldPosition(const Particle& p) const;
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  // Advances by dt seconds; the engine calls it after each frame's per-frame steps.
  void Simulate(float dt);

  void OnEnable() override;
  void OnLateFrame() override;

 private:
  float Draw01();
  float Between(glm::vec2 range);
  void Spawn();

  std::vector<Particle> particles_;
  std::uint64_t rng_ = 0;
  float time_ = 0.0f;      // into the current cycle
  float owed_ = 0.0f;      // fractional particles of the stream
  bool playing_ = false;
  bool burstDone_ = false;
  bool awoken_ = false;
};

template <>
struct Codec<ParticleStopAction> {
  static void Read(ParticleStopAction& v, const Json& j, ReadContext& ctx);
  static Json Write(const ParticleStopAction& v, WriteContext&);
};

}  // namespace engine
