#include "engine/render/ground_cache.h"

#include <cmath>

#include "engine/physics/physics.h"

namespace engine {

namespace {

// Planes steeper than this are walls, not ground to read a height off.
constexpr float kLeastUp = 0.2f;

// Where the vertical through `at` meets the plane.
glm::vec3 Drop(const GroundCache::Plane& p, const glm::vec3& at) {
  const float y = p.point.y - (p.normal.x * (at.x - p.point.x) + p.normal.z * (at.z - p.point.z)) / p.normal.y;
  return {at.x, y, at.z};
}

}  // namespace

GroundCache::Plane GroundCache::Below(std::uint64_t key, const glm::vec3& at, float reach) {
  auto [it, fresh] = entries_.try_emplace(key);
  Entry& e = it->second;
  e.asked = frame_;
  // Up and down the ground stays what it was; across, it may not.
  const glm::vec2 across(at.x - e.probedAt.x, at.z - e.probedAt.z);
  if (!fresh && frame_ - e.probed < kProbeEvery && glm::dot(across, across) <= kSameGround * kSameGround) {
    if (!e.plane.found) {
      if (at.y - reach >= e.lowest) return e.plane;  // else it looks further down than before
    } else if (e.plane.normal.y >= kLeastUp) {  // a steep face is probed again: no height to read off it
      const glm::vec3 below = Drop(e.plane, at);
      if (below.y <= at.y) return {true, below, e.plane.normal};  // else it went under the plane
    }
  }
  ++probes_;
  e.probedAt = at;
  e.lowest = at.y - reach;
  // Things first seen together are probed again on different frames.
  e.probed = fresh ? frame_ - (key * 0x9E3779B97F4A7C15ull >> 59) % kProbeEvery : frame_;
  e.plane = {};
  if (const auto hit = Physics::StaticGroundBelow(at, reach)) e.plane = {true, hit->point, hit->normal};
  return e.plane;
}

void GroundCache::EndFrame() {
  std::erase_if(entries_, [&](const auto& entry) { return frame_ - entry.second.asked > kForget; });
  ++frame_;
}

}  // namespace engine
