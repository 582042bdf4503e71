#include "game/rage/horns.h"

#include <string>

#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/core/require.h"
#include "game/flow/game_manager.h"
#include "game/rage/rage_mode.h"

namespace game {

static const auto registeredHorns = engine::Register<Horns>("Horns")
                            .Field("hornsList", &Horns::hornsList)
                            .Field("hornsColliders", &Horns::hornsColliders)
                            .Field("hornCount", &Horns::hornCount)
                            .Field("mainCamera", &Horns::mainCamera)
                            .Field("count", &Horns::count);

namespace {

// The stage object `index` of `horns`; an index outside the list is a set-up fault, never a read
// past its end.
engine::Object& Stage(const Horns& horns, int index) {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (index < 0 || static_cast<std::size_t>(index) >= horns.hornsList.size())
    throw engine::Fault("Horns: no stage " + std::to_string(index) + " among " + std::to_string(horns.hornsList.size()));
  return *horns.hornsList[static_cast<std::size_t>(index)];
}

}  // namespace

void Horns::OnCreate() { instance = engine::Ref<Horns>(this); }

void Horns::OnStart() { anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>()); }

void Horns::IncreaseHorns() {
  if (RageMode::Instance()->isRageMode) return;
  // Adding 1 on the left, not subtracting from size(), keeps an empty list from wrapping round.
  // With 11 stages, hornCount 10 is the top and returns here.
  if (static_cast<std::size_t>(hornCount) + 1 >= hornsList.size()) return;
  ++hornCount;
  for (std::size_t i = 0; i < hornsList.size(); ++i) {
    hornsList[i]->SetActive(static_cast<int>(i) == hornCount);
    anim->SetTrigger("Flash");
  }
}

void Horns::DecreaseHornSize() { StartRoutine(DecreaseHornSizen()); }

engine::Routine Horns::DecreaseHornSizen() {
  engine::Log::Info("Horn count :" + std::to_string(hornCount));
  while (hornCount > 1) {
    if (GameManager::Instance()->_isBullReachedEndPoint) {
      // The shown stage stays active here; only its collider goes. Setting hornCount to 1 is what
      // ends the loop.
      Require<engine::MeshCollider>(Stage(*this, hornCount), "MeshCollider").SetEnabled(false);
      hornCount = 1;
    } else {
      // From stage 4 this branch runs three times, 4 to 3 to 2 to 1.
      Stage(*this, hornCount).SetActive(false);
      --hornCount;
      Stage(*this, hornCount).SetActive(true);
    }
    co_await engine::WaitSeconds{kShrinkStepSeconds};
  }
}

void Horns::DisableMeshCollider() {
  Require<engine::MeshCollider>(Stage(*this, hornCount), "MeshCollider").SetEnabled(false);
}

}  // namespace game
