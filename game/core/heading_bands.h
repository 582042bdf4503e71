// The push tables for bodies the bull knocks away are banded on the running rig's heading value
// (the y of its rotation quaternion). The bands are tested in order and the first that holds
// decides; those at 0.7 and 0.4 are compared in double precision and those at 0.5 in single
// precision, so a heading of exactly 0.7f (0.69999998...) falls below the first band.
#pragma once
#include <array>

#include "engine/scene/object.h"
#include "game/core/random_draws.h"

namespace game {

enum class HeadingBand {
  Right,          // y >= 0.7: turned about 90 degrees right
  Left,           // y <= -0.7
  RightDiagonal,  // 0.4 <= y < 0.5
  LeftDiagonal,   // -0.5 <= y <= -0.4
  Ahead,          // any other heading
};
inline constexpr int kHeadingBandCount = 5;

inline HeadingBand BandOf(float headingY) {
  const double y = headingY;
  if (y >= 0.7) return HeadingBand::Right;
  if (y <= -0.7) return HeadingBand::Left;
  if (y >= 0.4 && headingY < 0.5f) return HeadingBand::RightDiagonal;
  if (headingY >= -0.5f && y <= -0.4) return HeadingBand::LeftDiagonal;
  return HeadingBand::Ahead;
}

// Three integer draws (first bound included, second excluded), made in the order x, y, z.
struct PushDraws {
  int x[2], up[2], z[2];
};
using PushTable = std::array<PushDraws, kHeadingBandCount>;  // indexed by HeadingBand

inline engine::Vec3 DrawPush(const PushTable& table, float headingY) {
  const PushDraws& d = table[static_cast<int>(BandOf(headingY))];
  const int x = RandomRange(d.x[0], d.x[1]);
  const int up = RandomRange(d.up[0], d.up[1]);
  const int z = RandomRange(d.z[0], d.z[1]);
  return {static_cast<float>(x), static_cast<float>(up), static_cast<float>(z)};
}

}  // namespace game
