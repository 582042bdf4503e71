// Four floats side by side (SSE on x86, NEON on ARM), for the sums that every object or renderer
// of a frame goes through. Code that uses them takes, lane by lane, the same operations in the
// same order as the scalar sums they stand for, one operation a statement; with multiplies and
// adds never fused (the build says -ffp-contract=off) the bits are those of the scalar sums.
#pragma once
#include <cstring>
#include <glm/glm.hpp>

namespace engine {

using Lanes = float __attribute__((vector_size(16)));

inline Lanes Load(const glm::vec4& v) {
  Lanes l;
  std::memcpy(&l, &v, sizeof l);
  return l;
}

inline glm::vec4 Store(Lanes l) {
  glm::vec4 v;
  std::memcpy(&v, &l, sizeof v);
  return v;
}

}  // namespace engine
