// Where a block of text sits relative to its anchor point or inside its rectangle.
#pragma once
#include "engine/serialize/codec.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// 0, 0.5 or 1 across (left to right) and up (bottom to top).
inline float AnchorX(TextAnchor a) { return static_cast<int>(a) % 3 * 0.5f; }
inline float AnchorY(TextAnchor a) { return 1.0f - static_cast<int>(a) / 3 * 0.5f; }

template <>
struct Codec<TextAnchor> {
  static void Read(TextAnchor& v, const Json& j, ReadContext& ctx);
  static Json Write(const TextAnchor& v, WriteContext&);
};

}  // namespace engine
