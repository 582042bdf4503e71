// One engine-wide random source with a settable seed, so that a run can be replayed; the draws do
// not depend on the standard library in use, so a seed gives the same run on every platform.
#pragma once
#include <cstdint>
#include <random>

namespace engine {

class RandomCopy;

class Random {
 public:
  static void SetSeed(std::uint32_t seed);
  static std::uint32_t Seed();
  // Counts the generator's outputs taken so far (a draw may take more than one) and its seedings:
  // equal counts mean no draw was made in between.
  static std::uint64_t Draws();
  // The generator as it stands: its draws are the ones the engine's would make next, and take
  // nothing from it.
  static RandomCopy Copy();
  // Includes `first`, excludes `second`. With first > second the result runs from first down to
  // second + 1: Range(-25, -30) gives -25 to -29. Range(a, a) gives a.
  static int Range(int first, int second);
  // Includes both bounds, in either order.
  static float Range(float first, float second);
  // A real in [0, 1], both ends included.
  static float Value();
};

class RandomCopy {
 public:
  int Range(int first, int second);  // as Random::Range
  std::uint64_t Draws() const { return draws_; }  // as Random::Draws, counted on from the copy

 private:
  friend class Random;
  std::mt19937 gen_;
  std::uint64_t draws_ = 0;
};

}  // namespace engine
