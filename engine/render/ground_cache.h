// The static ground under things that draw (blob shadows, particles meeting the road), kept from
// frame to frame. A probe of the physics world is the dearest part of either, and the road is a
// height field that changes little over a short way: the ground is kept by square cells of the
// level plane, each with the plane last found in it, and everything over a cell reads its ground
// off that plane. A cell is probed again when something asks under the plane or further down
// than its probe looked, and after a few frames in any case (the track's tiles come and go).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_map>

namespace engine {

class GroundCache {
 public:
  struct Plane {
    bool found = false;
    glm::vec3 point{0.0f};  // straight below the asked point, on the plane
    glm::vec3 normal{0, 1, 0};
  };
  static constexpr float kCell = 1.0f;               // the cells' side, world units
  static constexpr std::uint64_t kProbeEvery = 30;   // frames a cell's probe holds at most
  static constexpr std::uint64_t kForget = 30;      // frames a cell is kept after it was last asked about

  // The ground below `at`, looked for down to `reach` under it.
  Plane Below(const glm::vec3& at, float reach);
  // Ends a frame: forgets the cells not asked about for a while.
  void EndFrame();
  std::uint64_t Probes() const { return probes_; }  // physics probes so far

 private:
  struct Entry {
    float lowest;  // the lowest point the probe looked at
    Plane plane;   // as found
    std::uint64_t probed, asked;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t frame_ = kProbeEvery;  // a stagger below it never wraps
  std::uint64_t probes_ = 0;
};

}  // namespace engine
