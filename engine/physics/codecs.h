// How the physics field kinds are written in scene files:
//   constraints:   "FreezePositionY", or a list ["FreezePositionY", "FreezeRotation"], or "None"
//   interpolation: "None" or "Interpolate"
#pragma once
#include "engine/physics/rigidbody.h"
#include "engine/serialize/codec.h"

namespace engine {

template <>
struct Codec<RigidbodyConstraints> {
  static void Read(RigidbodyConstraints& v, const Json& j, ReadContext& ctx);
  static Json Write(const RigidbodyConstraints& v, WriteContext& ctx);
};

template <>
struct Codec<RigidbodyInterpolation> {
  static void Read(RigidbodyInterpolation& v, const Json& j, ReadContext& ctx);
  static Json Write(const RigidbodyInterpolation& v, WriteContext& ctx);
};

}  // namespace engine
