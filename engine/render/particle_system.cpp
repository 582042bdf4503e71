#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/render/render_settings.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto regParticles = Register<ParticleSystem>("ParticleSystem")
                                     .Field("duration", &ParticleSystem::duration)
                                     .Field("looping", &ParticleSystem::looping)
                                     .Field("playOnAwake", &ParticleSystem::playOnAwake)
                                     .Field("burst", &ParticleSystem::burst)
                                     .Field("rate", &ParticleSystem::rate)
                                     .Field("maxParticles", &ParticleSystem::maxParticles)
                                     .Field("lifetime", &ParticleSystem::lifetime)
                                     .Field("speed", &ParticleSystem::speed)
                                     .Field("size", &ParticleSystem::size)
                                     .Field("endSize", &ParticleSystem::endSize)
                                     .Field("startColor", &ParticleSystem::startColor)
                                     .Field("endColor", &ParticleSystem::endColor)
                                     .Field("gravity", &ParticleSystem::gravity)
                                     .Field("drag", &ParticleSystem::drag)
                                     .Field("spread", &ParticleSystem::spread)
                                     .Field("radius", &ParticleSystem::radius)
                                     .Field("worldSpace", &ParticleSystem::worldSpace)
                                     .Field("additive", &ParticleSystem::additive)
                                     .Field("seed", &ParticleSystem::seed)
                                     .Field("stopAction", &ParticleSystem::stopAction);

namespace {
constexpr int kParticleCap = 100000;  // whatever the data says, one system never holds more
std::uint64_t g_nextSeed = 0x9E3779B97F4A7C15ull;

// Particles and their children in depth-first order, active objects only.
template <class F>
void ForSelfAndChildren(ParticleSystem& self, bool withChildren, F&& fn) {
  if (!withChildren) {
    fn(self);
    return;
  }
  for (ParticleSystem* p : self.GetObject().GetComponentsInChildren<ParticleSystem>()) fn(*p);
}
}  // namespace


// awoken_ limits this to the first enable: switching the component off and on does not restart it.
// Children are left to their own setting.
void ParticleSystem::OnEnable() {
  if (playOnAwake && !awoken_) Play(false);
  awoken_ = true;
}

void ParticleSystem::OnLateFrame() { Simulate(Time::deltaTime); }

float ParticleSystem::Draw01() {
  // Zero means not seeded yet. Both branches set the lowest bit because xorshift would stay at
  // zero for ever. A non-zero seed repeats the same sequence; seed 0 steps a shared counter, so
  // systems differ.
  if (rng_ == 0) {  // seeded at the first draw, so a seed set after creation still counts
    if (seed != 0) {
      rng_ = (static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull) | 1;
    } else {
      g_nextSeed = g_nextSeed * 6364136223846793005ull + 1442695040888963407ull;
      rng_ = g_nextSeed | 1;
    }
  }
  // xorshift64*: small and good enough for where sparks fly
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The shift leaves 24 bits, which a float holds exactly, so the result is at least 0 and always
  // below 1.
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1ull << 24);
}

float ParticleSystem::Between(glm::vec2 range) { return range.x + (range.y - range.x) * Draw01(); }

// A system already playing is left alone, so a second call does not repeat the burst. A stopped
// one starts its cycle again and keeps the particles it still has.
void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) {
    if (p.playing_) return;
    p.playing_ = true;
    p.time_ = 0.0f;
    p.owed_ = 0.0f;
    p.burstDone_ = false;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForSelfAndChildren(*this, withChildren, [clear](ParticleSystem& p) {
    p.playing_ = false;
    if (clear) p.particles_.clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (playing_ || !particles_.empty()) return true;
  if (!withChildren) return false;
  for (ParticleSystem* p : GetObject().GetComponentsInChildren<ParticleSystem>())
    if (p != this && (p->playing_ || !p->particles_.empty())) return true;
  return false;
}

// The quality budget scales the cap: 50 at 0.5 gives 25. A cap above zero never falls below 1, so
// small effects do not vanish, while 0 stays 0. Particles over the cap are dropped, not postponed.
void ParticleSystem::Emit(int count) {
  int cap = std::clamp(maxParticles, 0, kParticleCap);
  if (cap > 0) cap = std::max(1, static_cast<int>(static_cast<float>(cap) * CurrentQuality().particleBudget));
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  // A direction inside the cone: cos of the angle from the axis is uniform on [cos(spread), 1].
  const float half = std::clamp(spread, 0.0f, 180.0f) * glm::pi<float>() / 180.0f;
  const float cosTheta = 1.0f - Draw01() * (1.0f - std::cos(half));
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = 2.0f * glm::pi<float>() * Draw01();
  const Vec3 local{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
  Vec3 offset(0.0f);
  if (radius > 0.0f) {
    const Vec3 d = glm::normalize(Vec3(Draw01() - 0.5f, Draw01() - 0.5f, Draw01() - 0.5f) + Vec3(1e-4f));
    offset = d * radius * std::cbrt(Draw01());
  }
  Particle p;
  p.lifetime = std::max(Between(lifetime), 1e-3f);
  p.size = std::max(Between(size), 0.0f);
  const float v = Between(speed);
  if (worldSpace) {
    const Object& o = GetObject();
    p.position = o.Position() + o.TransformDirection(offset);
    p.velocity = o.TransformDirection(local) * v;
  } else {
    p.position = offset;
    p.velocity = local * v;
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  // Also turns away NaN. A step of 0 passes and can still fire a waiting burst.
  if (!(dt >= 0.0f) || !std::isfinite(dt)) return;
  // Age and move the live ones first, so a particle born this step starts where it was born.
  const Vec3 pull{0.0f, -gravity, 0.0f};
  // Turned into object space, so local particles still fall down the world's y when the object is
  // tilted.
  const Vec3 localPull = worldSpace ? pull : GetObject().InverseTransformDirection(pull);
  // Drag 2 over 0.1 s keeps 0.8 of the velocity. The clamp stops a long step from reversing it.
  const float keep = std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + localPull * dt) * keep;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());

  if (playing_) {
    // The burst waits for the first step after Play or after a loop wraps.
    if (!burstDone_) {
      Emit(burst);
      burstDone_ = true;
    }
    const float cycle = std::max(duration, 1e-3f);
    // A one-shot emits only up to its end: with duration 1, time 0.9 and a step of 0.25, just 0.1
    // s counts.
    const float emitTime = std::min(dt, std::max(cycle - time_, 0.0f));
    owed_ += std::max(rate, 0.0f) * (looping ? dt : emitTime);
    // The fraction carries over: rate 30 at 60 steps a second owes 0.5 each time, so one particle
    // comes every second step. The limit keeps the conversion within int.
    const int whole = static_cast<int>(std::min(owed_, static_cast<float>(kParticleCap)));
    owed_ -= static_cast<float>(whole);
    Emit(whole);
    time_ += dt;
    if (time_ >= cycle) {
      if (looping) {
        // Keeps the overshoot: 1.2 in a cycle of 1 goes on from 0.2. However many cycles one step
        // spans, only one burst is armed.
        time_ = std::fmod(time_, cycle);
        burstDone_ = false;
      } else {
        playing_ = false;
      }
    }
  }

  // Children do not count, so the action can come while they still run. Nor does it ask whether
  // the system ever played.
  if (stopAction != ParticleStopAction::None && !IsAlive(false)) {
    if (stopAction == ParticleStopAction::Destroy) GetScene().Destroy(GetObject());
    else GetObject().SetActive(false);
  }
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return worldSpace ? p.position : GetObject().TransformPoint(p.position);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return {startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
          startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t};
}

// endSize is a factor on the starting size: size 2 with endSize 0.5 is 1.5 at half its life.
float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.size * (1.0f + (endSize - 1.0f) * t);
}

void Codec<ParticleStopAction>::Read(ParticleStopAction& v, const Json& j, ReadContext& ctx) {
  // Anything but a string fails just as an unknown name does.
  const std::string s = j.is_string() ? j.get<std::string>() : "";
  if (s == "None") v = ParticleStopAction::None;
  else if (s == "Disable") v = ParticleStopAction::Disable;
  else if (s == "Destroy") v = ParticleStopAction::Destroy;
  else ctx.Fail("\"None\", \"Disable\" or \"Destroy\"");
}

Json Codec<ParticleStopAction>::Write(const ParticleStopAction& v, WriteContext&) {
  switch (v) {
    case ParticleStopAction::Disable: return "Disable";
    case ParticleStopAction::Destroy: return "Destroy";
    default: return "None";
  }
}

}  // namespace engine
