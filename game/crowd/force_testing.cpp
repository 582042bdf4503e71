#include "game/crowd/force_testing.h"

#include <cstdint>

#include "engine/physics/collider.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/bull/player_move.h"
#include "game/core/require.h"
#include "game/core/tags.h"
#include "game/crowd/human_ai.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto registeredForceTesting = engine::Register<ForceTesting>("ForceTesting")
                            .Field("rb", &ForceTesting::rb)
                            .Field("isForceApplied", &ForceTesting::isForceApplied);

void ForceTesting::OnStart() { rb = engine::Ref<engine::Rigidbody>(GetObject().GetComponent<engine::Rigidbody>()); }

// Picks one axis from the heading: 0.65 shoves along +x and 0.3 along +z. The 0.6 limit is
// separate from the 0.7 of the ragdoll bands, where 0.65 counts as Ahead.
ForceTesting::Shove ForceTesting::ShoveFor(float headingY, float force) {
  const double y = headingY;
  if (y >= 0.6) return {{force, 0.0f, 0.0f}, "Force Applied ON rIGHT"};
  if (y <= -0.6) return {{-force, 0.0f, 0.0f}, "Force Applied ON lEFT"};
  return {{0.0f, 0.0f, force}, "Force Applied"};
}

void ForceTesting::AddForwardForce(int hornCount, int speedMod) {
  const PlayerMove* bull = PlayerMove::instance.Get();
  if (!bull) throw engine::Fault("no bull registered to shove " + GetObject().Name() + " along");
  const float heading = HumanAI::RigOf(bull->GetObject()).Rotation().y;
  // The bull and its rig are looked up first, so their absence raises a fault even when the shove
  // is already spent.
  if (isForceApplied) return;
  // Integer arithmetic as the strength table gives it, widened so that no product can overflow.
  const auto force = static_cast<float>(std::int64_t{hornCount} * speedMod * 3);
  // With hornCount 4 and speedMod 5 the strength is 60. A hornCount of 0 gives a zero impulse but
  // still uses up the single shove and is tallied.
  const Shove shove = ShoveFor(heading, force);
  engine::Log::Info(shove.line);
  rb->AddForce(shove.impulse, engine::ForceMode::Impulse);
  isForceApplied = true;
  SmashTally::Smashed("ForceTesting");
}

void ForceTesting::OnTriggerEnter(engine::Collider& other) {
  engine::Object& person = other.GetObject();
  if (!person.CompareTag(tags::Human)) return;
  // The person's own collider goes off first, so it cannot bring the same person back here during
  // the 2 s before removal.
  DIsableAllHumanComponents(person);
  ActivateRagdoll(person);
  engine::Destroy(person, 2.0f);
}

void ForceTesting::DIsableAllHumanComponents(engine::Object& other) {
  Require<engine::Collider>(other, "Collider").SetEnabled(false);
}

void ForceTesting::ActivateRagdoll(engine::Object& other) {
  engine::Object* ragdoll = other.Child(1);
  if (!ragdoll) throw engine::Fault(other.Name() + " has no ragdoll child");
  const PlayerMove* bull = PlayerMove::instance.Get();
  if (!bull) throw engine::Fault("no bull registered to find the running rig from");
  // Passing false keeps to the calm push table, whatever mode the bull is in. ThrowRagdoll also
  // counts the person as fallen.
  HumanAI::ThrowRagdoll(*ragdoll, HumanAI::RigOf(bull->GetObject()), false);
}

}  // namespace game
