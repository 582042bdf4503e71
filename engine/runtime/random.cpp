#include "engine/runtime/random.h"

#include <random>

namespace engine {
namespace {
struct RandomState {
  std::uint32_t seed = 12345;
  std::mt19937 gen{12345};
};
RandomState& Generator() {
  static RandomState state;
  return state;
}

// A uniform integer in [0, span), 1 <= span <= 2^32. mt19937's output is fixed by the language
// standard and this mapping is our own (the standard library's distributions differ between
// implementations), so a seed replays the same draws on every platform.
std::uint64_t Below(std::uint64_t span) {
  constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
  const std::uint64_t limit = kOutputs - kOutputs % span;  // a whole number of spans
  std::uint64_t r;
  do r = Generator().gen();
  while (r >= limit);
  return r % span;
}

constexpr std::uint32_t kSteps = 1u << 24;  // the real draw's resolution
}  // namespace

void Random::SetSeed(std::uint32_t seed) {
  Generator().seed = seed;
  Generator().gen.seed(seed);
}

std::uint32_t Random::Seed() { return Generator().seed; }

int Random::Range(int first, int second) {
  if (first == second) return first;
  // Work in 64 bits so that extreme bounds cannot overflow.
  const std::int64_t a = first, b = second;
  const std::int64_t span = a < b ? b - a : a - b;  // number of possible results
  const auto k = static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(span)));
  return static_cast<int>(a < b ? a + k : a - k);
}

float Random::Value() {
  // 2^24 + 1 evenly spaced values from 0 to 1, both ends included.
  return static_cast<float>(Below(kSteps + 1)) / static_cast<float>(kSteps);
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
