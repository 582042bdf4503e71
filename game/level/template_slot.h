// How the level code holds a template set in a scene (a tile, the ramp, a ramp vehicle).
//
// Every template field of the level components is a TemplateSlot and is only ever read through
// Resolve(), so moving to the content layer's template references means changing this one file.
// Until then a slot points at a template that outlives the scene (a code template or a catalogue
// entry) and is set from code; scene files can only leave it empty.
#pragma once
#include <string>

#include "engine/scene/template.h"
#include "engine/serialize/codec.h"

namespace game {

struct CodeTemplateSlot {
  const engine::Template* target = nullptr;

  CodeTemplateSlot() = default;
  CodeTemplateSlot(const engine::Template* t) : target(t) {}  // NOLINT: a slot is set like a pointer
  CodeTemplateSlot(const engine::Template& t) : target(&t) {}  // NOLINT
  bool operator==(const CodeTemplateSlot&) const = default;
};

using TemplateSlot = CodeTemplateSlot;

// The template a slot names, or nullptr when it names none.
inline const engine::Template* Resolve(const TemplateSlot& slot) { return slot.target; }

}  // namespace game

namespace engine {

// Scene files may only write null here until template references can be read from data; any
// other value fails the load with a message rather than leaving a half-set field.
template <>
struct Codec<game::CodeTemplateSlot> {
  static void Read(game::CodeTemplateSlot& v, const Json& j, ReadContext& ctx) {
    v = {};
    if (j.is_null()) return;
    ctx.Fail("null (template references are set from code for now)");
  }
  static Json Write(const game::CodeTemplateSlot& v, WriteContext&) {
    return v.target ? Json(v.target->Name()) : Json(nullptr);
  }
};

}  // namespace engine
