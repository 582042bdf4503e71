/*
 * Gives loose pieces their motion and their end. BrokenPart and ObjectForce draw a random
 * horizontal push when they start, FlyObject applies its stored impulse when called, and
 * DestroyObject hands its object to the engine with a delay.
 */
#include "game/smash/loose_pieces.h"

#include "engine/runtime/engine.h"
#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"
#include "game/core/require.h"

namespace game {

static const auto regBroken = engine::Register<BrokenPart>("BrokenPart").Field("rb", &BrokenPart::rb);
static const auto regObjectForce = engine::Register<ObjectForce>("ObjectForce");
static const auto regFly = engine::Register<FlyObject>("FlyObject").Field("forceValues", &FlyObject::forceValues);
static const auto regDestroy = engine::Register<DestroyObject>("DestroyObject").Field("time", &DestroyObject::time);

// The draws are whole numbers and height gets no force: factor 15 with draws of -100 and 40 gives
// (-1500, 0, 600).
engine::Vec3 ScatterForce(float factor) {
  const int a = RandomRange(-100, 100);
  const int b = RandomRange(-100, 100);
  return {factor * static_cast<float>(a), 0.0f, factor * static_cast<float>(b)};
}

void BrokenPart::OnStart() {
  // The body found here replaces whatever the scene data put in rb.
  rb = engine::Ref<engine::Rigidbody>(GetObject().GetComponent<engine::Rigidbody>());
  const engine::Vec3 force = ScatterForce(15.0f);
  rb->AddForce(force, engine::ForceMode::Force);
}

void ObjectForce::OnStart() {
  const engine::Vec3 force = ScatterForce(5.0f);
  Require<engine::Rigidbody>(GetObject(), "Rigidbody").AddForce(force, engine::ForceMode::Force);
}

void FlyObject::ApplyForce() {
  Require<engine::Rigidbody>(GetObject(), "Rigidbody").AddForce(forceValues, engine::ForceMode::Impulse);
}

void DestroyObject::OnStart() { engine::Destroy(GetObject(), time); }

}  // namespace game
