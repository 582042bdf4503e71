// The rule book for what the bull's horns touch; it also marks a horn object, whose body the
// door death lets fall loose without a push. Its rules come with the smashing rules.
#pragma once
#include "engine/scene/component.h"

namespace game {

class HornCollision : public engine::Component {};

}  // namespace game
