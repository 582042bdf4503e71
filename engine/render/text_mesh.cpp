/*
 * Registers TextMesh's fields for serialization and converts TextAnchor to and from a JSON string.
 */
#include "engine/render/text_mesh.h"

#include "engine/serialize/registry.h"

namespace engine {

static const auto regTextMesh = Register<TextMesh>("TextMesh")
                                    .Field("text", &TextMesh::text)
                                    .Field("color", &TextMesh::color)
                                    .Field("size", &TextMesh::size)
                                    .Field("anchor", &TextMesh::anchor)
                                    .Field("faceCamera", &TextMesh::faceCamera);

namespace {
// Indexed by the enum's value, so the order must match TextAnchor's: entry 4 is MiddleCenter.
const char* const kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",  "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

void Codec<TextAnchor>::Read(TextAnchor& v, const Json& j, ReadContext& ctx) {
  // The match is exact, case included; a value that is no string or no known name falls through to
  // Fail with v unchanged.
  if (j.is_string())
    for (int i = 0; i < 9; ++i)
      if (j.get<std::string>() == kAnchorNames[i]) {
        v = static_cast<TextAnchor>(i);
        return;
      }
  ctx.Fail("an anchor: UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter or LowerRight");
}

// The remainder keeps a value of 9 or more inside the table.
Json Codec<TextAnchor>::Write(const TextAnchor& v, WriteContext&) { return kAnchorNames[static_cast<int>(v) % 9]; }

}  // namespace engine
