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

// The cell of `at`; none for a point that is not finite or too far out to name a cell.
bool CellOf(const glm::vec3& at, std::uint64_t& key) {
  const float x = std::floor(at.x / GroundCache::kCell), z = std::floor(at.z / GroundCache::kCell);
  constexpr float kFarthest = 2.0e9f;
  if (!(std::abs(x) < kFarthest && std::abs(z) < kFarthest)) return false;
  key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x))) << 32) |
        static_cast<std::uint32_t>(static_cast<std::int32_t>(z));
  return true;
}

}  // namespace

GroundCache::Plane GroundCache::Below(const glm::vec3& at, float reach) {
  std::uint64_t key = 0;
  if (!CellOf(at, key) || !std::isfinite(at.y)) return {};
  auto [it, fresh] = entries_.try_emplace(key);
  Entry& e = it->second;
  e.asked = frame_;
  if (!fresh && frame_ - e.probed < kProbeEvery) {
    if (!e.plane.found) {
      if (at.y - reach >= e.lowest) return e.plane;  // else it looks further down than the probe did
    } else if (e.plane.normal.y >= kLeastUp) {      // a steep face is probed again: no height to read off it
      const glm::vec3 below = Drop(e.plane, at);
      if (below.y <= at.y) return {true, below, e.plane.normal};  // else it is under the plane
    }
  }
  ++probes_;
  e.lowest = at.y - reach;
  // Cells first asked about together are probed again on different frames.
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
