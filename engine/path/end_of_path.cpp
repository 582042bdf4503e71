/*
 * Maps a travelled distance onto a path's length under the chosen rule, and gives each rule the
 * name its codec reads and writes.
 */
#include "engine/path/end_of_path.h"

#include <algorithm>
#include <cmath>

namespace engine {

const char* ToString(EndOfPath rule) {
  switch (rule) {
    case EndOfPath::Stop: return "Stop";
    case EndOfPath::Loop: return "Loop";
    case EndOfPath::Reverse: return "Reverse";
  }
  return "Stop";
}

double DistanceOnPath(double travelled, double length, EndOfPath rule) {
  if (!(length > 0.0) || !std::isfinite(travelled)) return 0.0;
  switch (rule) {
    case EndOfPath::Loop: {
      // fmod keeps the sign: with length 10, -3 stays -3 and becomes 7.
      const double d = std::fmod(travelled, length);
      return d < 0.0 ? d + length : d;
    }
    case EndOfPath::Reverse: {
      // The period is there and back: with length 10, 13 gives 7 and 23 gives 3.
      double d = std::fmod(std::abs(travelled), 2.0 * length);
      return d > length ? 2.0 * length - d : d;
    }
    case EndOfPath::Stop: break;
  }
  return std::clamp(travelled, 0.0, length);
}

}  // namespace engine
