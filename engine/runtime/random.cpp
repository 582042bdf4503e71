#include "engine/runtime/random.h"

#include <random>

namespace engine {
namespace {
struct RandomState {
  std::uint32_t seed = 12345;
  std::mt19937 gen{12345};
};
RandomState& State() {
  static RandomState state;
  return state;
}
}  // namespace

void Random::SetSeed(std::uint32_t seed) {
  State().seed = seed;
  State().gen.seed(seed);
}

std::uint32_t Random::Seed() { return State().seed; }

int Random::Range(int first, int second) {
  if (first == second) return first;
  // Work in 64 bits so that extreme bounds cannot overflow.
  const std::int64_t a = first, b = second;
  const std::int64_t span = a < b ? b - a : a - b;  // number of possible results
  std::uniform_int_distribution<std::int64_t> dist(0, span - 1);
  const std::int64_t k = dist(State().gen);
  return static_cast<int>(a < b ? a + k : a - k);
}

float Random::Value() {
  // 2^24 + 1 evenly spaced values from 0 to 1 inclusive.
  std::uniform_int_distribution<std::uint32_t> dist(0, 1u << 24);
  return static_cast<float>(dist(State().gen)) / static_cast<float>(1u << 24);
}

float Random::Range(float first, float second) {
  const float t = Value();
  // The ends are returned exactly: first + (second - first) * 1 can round past `second`.
  if (t <= 0.0f) return first;
  if (t >= 1.0f) return second;
  const float v = first + (second - first) * t;
  const float lo = first < second ? first : second;
  const float hi = first < second ? second : first;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace engine
