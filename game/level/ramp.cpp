#include "game/level/ramp.h"

#include "engine/serialize/registry.h"

namespace game {

static const auto registeredRamp = engine::Register<Ramp>("Ramp").Field("vehicleSpawnPoint", &Ramp::vehicleSpawnPoint);

void Ramp::OnCreate() { instance = engine::Ref<Ramp>(this); }

}  // namespace game
