// The game's multicast event type (see engine/runtime/event.h for the semantics).
#pragma once
#include "engine/runtime/event.h"

namespace game {
template <class... Args>
using Event = engine::Event<Args...>;
}  // namespace game
