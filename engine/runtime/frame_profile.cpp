/*
 * Gives the phases their printed names and gathers the count, total and worst time behind each
 * mean.
 */
#include "engine/runtime/frame_profile.h"

#include <algorithm>

namespace engine {

const char* PhaseName(Phase phase) {
  // Indexed by the enum's value, so both orders must match; Count or anything beyond gives "?".
  static constexpr const char* kNames[kPhaseCount] = {"input",     "loading",    "starts",   "fixedSteps",
                                                      "frameSteps", "routines",   "animation", "lateSteps",
                                                      "drawing",   "endOfFrame", "destruction", "services"};
  const auto i = static_cast<std::size_t>(phase);
  return i < kPhaseCount ? kNames[i] : "?";
}

void FrameProfile::Figures::Add(double ms) {
  ++count;
  totalMs += ms;
  maxMs = std::max(maxMs, ms);
}

}  // namespace engine
