#include "game/smash/smash_rules.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/device/device.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "engine/store/store.h"
#include "game/core/random_draws.h"
#include "game/core/require.h"
#include "game/crowd/human_ai.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/stored_settings.h"
#include "game/rage/rage_mode.h"
#include "game/smash/rage_check.h"

namespace game::smash {

namespace {

EffectsManager& Effects() {
  EffectsManager* effects = EffectsManager::Instance().Get();
  if (!effects) throw engine::Fault("the scene has no EffectsManager for the hit's feedback");
  return *effects;
}

// Built on first use, so a listener can be set whatever the order in which static objects are
// initialised.
FeedbackListener& Listener() {
  static FeedbackListener listener;
  return listener;
}

void Tell(std::string_view what, const std::string& detail = {}) {
  if (const FeedbackListener& listen = Listener()) listen(detail.empty() ? std::string(what) : std::string(what) + " " + detail);
}

GameManager& Manager() {
  GameManager* manager = GameManager::Instance().Get();
  if (!manager) throw engine::Fault("the scene has no GameManager for the hit");
  return *manager;
}

}  // namespace

FeedbackListener SetFeedbackListener(FeedbackListener listener) { return std::exchange(Listener(), std::move(listener)); }

void Text(const engine::Vec3& at, const char* n, feedback::Kind kind) {
  Tell("text", n);
  Effects().DoFloatingText(at, n, engine::Color::Green(), Manager().player->Rotation());
  feedback::Scored(kind, std::atoi(n), InRageMode());
}

void Cue(feedback::Cue cue, const engine::Vec3& at, float force) { feedback::Emit(cue, at, force); }

void Effect(int index, const engine::Vec3& at) {
  Tell("effect", std::to_string(index));
  Effects().RequestSpawnParticle(index, at);
}

void Haptic() {
  // Read on each call, so a changed setting counts from the next hit. A pulse held back here is
  // not reported to the listener.
  if (engine::Store::GetInt(keys::HapticState) != 1) return;
  Tell("haptic");
  engine::DeviceServices::GetHaptics().Pulse(1);
}

void DisableBoxCollider(engine::Object& object) { Require<engine::BoxCollider>(object, "BoxCollider").SetEnabled(false); }

void FlyOff(engine::Object& touched, const engine::Object& from) {
  const auto bodies = touched.GetComponentsInChildren<engine::Rigidbody>();
  for (engine::Rigidbody* rb : bodies) {
    const engine::Object& rig = HumanAI::RigOf(from);
    rb->drag = RandomRange(3.5f, 5.0f);
    // InRageMode is true only when a RageMode instance exists, which is what allows the unchecked
    // use of Instance() in this branch.
    if (InRageMode())
      RageMode::Instance()->RageModeForces(*rb, rig);
    else
      Manager().NormalForces(*rb, rig);
    engine::Destroy(rb->GetObject(), kPieceLifetime);
  }
  // Without a body of its own, touched is not scheduled here; just the objects whose bodies were
  // pushed are.
  if (touched.GetComponent<engine::Rigidbody>()) engine::Destroy(touched, kPieceLifetime);
}

void PipeBurst(engine::Object& pipe, const engine::Vec3& centre, bool withHaptic) {
  DisableBoxCollider(pipe);
  Require<engine::MeshRenderer>(pipe, "MeshRenderer").SetEnabled(false);
  engine::Object* pieces = pipe.Child(0);
  if (!pieces) throw engine::Fault(pipe.Name() + " has no child with its loose pieces");
  pieces->SetActive(true);
  const auto bodies = pieces->GetComponentsInChildren<engine::Rigidbody>();
  const float t1 = RandomRange(500.0f, 1500.0f);
  const float t2 = RandomRange(500.0f, 1500.0f);
  const float t3 = RandomRange(500.0f, 1500.0f);
  Effect(2, pipe.Position());
  for (engine::Rigidbody* rb : bodies) {
    rb->drag = RandomRange(2.0f, 4.0f);
    rb->AddExplosionForce(150.0f, centre, 3.0f, 1.0f, engine::ForceMode::Impulse);
    rb->AddTorque({t1, t2, t3}, engine::ForceMode::Force);
  }
  Text(pipe.Position(), "10", feedback::Kind::Props);
  Cue(feedback::Cue::SmashMetal, pipe.Position(), 0.6f);
  if (withHaptic) Haptic();
  engine::Destroy(pipe, kPipeLifetime);
}

}  // namespace game::smash
