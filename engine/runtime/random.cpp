#include "engine/runtime/random.h"

#include <random>

namespace engine {
namespace {
struct RandomState {
  std::uint32_t seed = 12345;
  std::mt19937 gen{12345};
  std::uint64_t draws = 0;
};
RandomState& Generator() {
  static RandomState state;
  return state;
}

// A uniform integer in [0, span), 1 <= span <= 2^32. mt19937's output is fixed by the language
// standard and this mapping is our own (the standard library's distributions differ between
// implementations), so a seed replays the same draws on every platform.
std::uint64_t Below(std::mt19937& gen, std::uint64_t& draws, std::uint64_t span) {
  constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
  const std::uint64_t limit = kOutputs - kOutputs % span;  // a whole number of spans
  std::uint64_t r;
  do {
    r = gen();
    ++draws;
  } while (r >= limit);
  return r % span;
}

int RangeFrom(std::mt19937& gen, std::uint64_t& draws, int first, int second) {
  if (first == second) return first;
  // Work in 64 bits so that extreme bounds cannot overflow.
  const std::int64_t a = first, b = second;
  const std::int64_t span = a < b ? b - a : a - b;  // number of possible results
  const auto k = static_cast<std::int64_t>(Below(gen, draws, static_cast<std::uint64_t>(span)));
  return static_cast<int>(a < b ? a + k : a - k);
}

constexpr std::uint32_t kSteps = 1u << 24;  // the real draw's resolution
}  // namespace

void Random::SetSeed(std::uint32_t seed) {
  Generator().seed = seed;
  Generator().gen.seed(seed);
  ++Generator().draws;  // a new sequence: what was forecast from the old one no longer holds
}

std::uint32_t Random::Seed() { return Generator().seed; }
std::uint64_t Random::Draws() { return Generator().draws; }

int Random::Range(int first, int second) { return RangeFrom(Generator().gen, Generator().draws, first, second); }

RandomCopy Random::Copy() {
  RandomCopy copy;
  copy.gen_ = Generator().gen;
  copy.draws_ = Generator().draws;
  return copy;
}

int RandomCopy::Range(int first, int second) { return RangeFrom(gen_, draws_, first, second); }

float Random::Value() {
  // 2^24 + 1 evenly spaced values from 0 to 1, both ends included.
  return static_cast<float>(Below(Generator().gen, Generator().draws, kSteps + 1)) / static_cast<float>(kSteps);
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
