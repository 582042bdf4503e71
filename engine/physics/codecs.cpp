/*
 * Turns rigidbody constraints and interpolation into JSON and back. Constraints go through one
 * name table in both directions: reading joins the bits of the names given, writing picks names
 * off the value until no listed bits remain. Names are matched exactly, and anything else is
 * reported through the read context.
 */
#include "engine/physics/codecs.h"

#include <string_view>

namespace engine {
namespace {

struct NamedFlag {
  const char* name;
  RigidbodyConstraints value;
};
// Combined names first, so that writing prefers them.
constexpr NamedFlag kConstraintNames[] = {
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"None", RigidbodyConstraints::None},
};

constexpr const char* kExpectedConstraints =
    "a constraint name (\"None\", \"FreezePositionY\", \"FreezeRotation\", ...) or a list of them";

RigidbodyConstraints ReadConstraintName(const Json& j, ReadContext& ctx) {
  if (!j.is_string()) ctx.Fail(kExpectedConstraints);
  const std::string s = j.get<std::string>();
  for (const auto& n : kConstraintNames)
    if (s == n.name) return n.value;
  ctx.Fail(kExpectedConstraints);
  return RigidbodyConstraints::None;
}

}  // namespace

void Codec<RigidbodyConstraints>::Read(RigidbodyConstraints& v, const Json& j, ReadContext& ctx) {
  if (j.is_array()) {
    // Gathered apart from v, which is set once the whole list is read. An empty list gives None,
    // and repeated names do no harm.
    RigidbodyConstraints all = RigidbodyConstraints::None;
    for (std::size_t i = 0; i < j.size(); ++i) {
      PathScope scope(ctx, IndexSegment(i));
      all = all | ReadConstraintName(j[i], ctx);
    }
    v = all;
    return;
  }
  v = ReadConstraintName(j, ctx);
}

Json Codec<RigidbodyConstraints>::Write(const RigidbodyConstraints& v, WriteContext&) {
  // Handled first, because the loop skips the zero entry and would leave an empty list.
  if (v == RigidbodyConstraints::None) return "None";
  Json out = Json::array();
  auto rest = static_cast<std::uint32_t>(v);
  for (const auto& n : kConstraintNames) {
    const auto bits = static_cast<std::uint32_t>(n.value);
    // A name is used only if all its bits are still left, and then they are cleared. So full
    // rotation plus x position gives "FreezeRotation" and "FreezePositionX", without the single
    // rotation axes.
    if (bits != 0 && (rest & bits) == bits) {
      out.push_back(n.name);
      rest &= ~bits;
    }
  }
  // A single name is written as a plain string, which Read takes as well as a list.
  return out.size() == 1 ? out[0] : out;
}

void Codec<RigidbodyInterpolation>::Read(RigidbodyInterpolation& v, const Json& j, ReadContext& ctx) {
  constexpr const char* expected = "\"None\" or \"Interpolate\"";
  if (!j.is_string()) ctx.Fail(expected);
  const std::string s = j.get<std::string>();
  if (s == "None") v = RigidbodyInterpolation::None;
  else if (s == "Interpolate") v = RigidbodyInterpolation::Interpolate;
  else ctx.Fail(expected);
}

Json Codec<RigidbodyInterpolation>::Write(const RigidbodyInterpolation& v, WriteContext&) {
  // Any value other than Interpolate is written as "None".
  return v == RigidbodyInterpolation::Interpolate ? "Interpolate" : "None";
}

}  // namespace engine
