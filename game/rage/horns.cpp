#include "game/rage/horns.h"

#include "engine/serialize/registry.h"

namespace game {

static const auto reg = engine::Register<Horns>("Horns")
                            .Field("hornsList", &Horns::hornsList)
                            .Field("hornsColliders", &Horns::hornsColliders)
                            .Field("hornCount", &Horns::hornCount)
                            .Field("mainCamera", &Horns::mainCamera)
                            .Field("count", &Horns::count);

void Horns::OnCreate() { instance = engine::Ref<Horns>(this); }

void Horns::OnStart() { anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>()); }

engine::Routine Horns::DecreaseHornSizen() { co_return; }

}  // namespace game
