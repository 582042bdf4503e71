// How the level code holds a template set in a scene (a tile, the ramp, a ramp vehicle): a key of
// the content's template catalogue. Scene files name the key; a key outside the catalogue fails
// the file, and the template is read and checked with the file that names it.
//
// Every template field of the level components is a TemplateSlot and is only ever read through
// Resolve().
#pragma once
#include "engine/serialize/template_ref.h"

namespace game {

using TemplateSlot = engine::TemplateRef;

// The template a slot names, or nullptr when it names none (or it cannot be read: one error line).
inline const engine::Template* Resolve(const TemplateSlot& slot) { return slot.Get(); }

}  // namespace game
