#include "game/smash/gear.h"

#include "engine/scene/object.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredGear = engine::Register<Gear>("Gear");

void Gear::OnFrame() { GetObject().Rotate({kStep, 0.0f, 0.0f}); }

}  // namespace game
