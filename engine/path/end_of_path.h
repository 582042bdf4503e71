// What a path follower does when its distance runs past either end of its path. Set in data as
// the strings "Stop", "Loop" or "Reverse".
#pragma once
#include <string>

#include "engine/serialize/codec.h"

namespace engine {

enum class EndOfPath {
  Stop,     // hold at the end (or at the start, when running backwards)
  Loop,     // start over from the other end
  Reverse,  // turn round and run back, end to end, for ever
};

const char* ToString(EndOfPath rule);

// The distance along a path of `length` at which a follower that has travelled `travelled`
// stands, from 0 to `length`. Travelled distance keeps growing; only this mapping applies the
// rule, so a path of another length can take over without the follower losing its count.
double DistanceOnPath(double travelled, double length, EndOfPath rule);

template <>
struct Codec<EndOfPath> {
  static void Read(EndOfPath& v, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
      const auto& s = j.get_ref<const std::string&>();
      for (EndOfPath r : {EndOfPath::Stop, EndOfPath::Loop, EndOfPath::Reverse})
        if (s == ToString(r)) {
          v = r;
          return;
        }
    }
    ctx.Fail("an end-of-path rule: \"Stop\", \"Loop\" or \"Reverse\"");
  }
  static Json Write(const EndOfPath& v, WriteContext&) { return ToString(v); }
};

}  // namespace engine
