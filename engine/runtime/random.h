// One engine-wide random source with a settable seed, so that a run can be replayed; the draws do
// not depend on the standard library in use, so a seed gives the same run on every platform.
#pragma once
#include <cstdint>

namespace engine {

class Random {
 public:
  static void SetSeed(std::uint32_t seed);
  static std::uint32_t Seed();
  // Includes `first`, excludes `second`. With first > second the result runs from first down to
  // second + 1: Range(-25, -30) gives -25 to -29. Range(a, a) gives a.
  static int Range(int first, int second);
  // Includes both bounds, in either order.
  static float Range(float first, float second);
  // A real in [0, 1], both ends included.
  static float Value();
};

}  // namespace engine
