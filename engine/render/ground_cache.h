// The static ground under things that draw (blob shadows, particles meeting the road), kept from
// frame to frame. A probe of the physics world is the dearest part of either, and the road under
// a thing changes little over a short step: each thing keeps the plane found under it and reads
// its ground off that plane until it has moved a little way across, gone under the plane, or a
// few frames have passed (the track's tiles come and go under things standing still).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_map>

#include "engine/scene/handle.h"

namespace engine {

class GroundCache {
 public:
  struct Plane {
    bool found = false;
    glm::vec3 point{0.0f};          // straight below the asked point, on the plane
    glm::vec3 normal{0, 1, 0};
  };
  // A thing that moved this far across (world units) since its probe is probed again.
  static constexpr float kSameGround = 1.0f;
  // And one that stays is probed again after this many frames at the latest.
  static constexpr std::uint64_t kProbeEvery = 15;

  // A thing's key: its handle's index and generation.
  static std::uint64_t KeyOf(const Identity& thing) {
    const HandleId h = thing.Handle();
    return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
  }

  // The ground below `at`, looked for down to `reach` under it, for the thing keyed `key`.
  Plane Below(std::uint64_t key, const glm::vec3& at, float reach);
  // What was found under a thing is kept this many frames after it was last asked about.
  static constexpr std::uint64_t kForget = 30;
  // Ends a frame: forgets the things not asked about for a while.
  void EndFrame();
  std::uint64_t Probes() const { return probes_; }  // physics probes so far

 private:
  struct Entry {
    glm::vec3 probedAt;
    float lowest;  // the lowest point the probe looked at
    Plane plane;   // as found at probedAt
    std::uint64_t probed, asked;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t frame_ = kProbeEvery;  // a stagger below it never wraps
  std::uint64_t probes_ = 0;
};

}  // namespace engine
