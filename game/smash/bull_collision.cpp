#include "game/smash/bull_collision.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/bull/bull_controller.h"
#include "game/bull/player_move.h"
#include "game/core/require.h"
#include "game/core/tags.h"
#include "game/crowd/force_testing.h"
#include "game/crowd/human_ai.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/lobby_service.h"
#include "game/flow/run_triggers.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"
#include "game/smash/destroyable.h"
#include "game/smash/display_points.h"
#include "game/smash/rage_check.h"
#include "game/smash/smash_rules.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto registeredBullCollision = engine::Register<BullCollision>("BullCollision")
                            .Field("forceOnVehicles", &BullCollision::forceOnVehicles)
                            .Field("destructionForce", &BullCollision::destructionForce)
                            .Field("secondaryCam", &BullCollision::secondaryCam)
                            .Field("force", &BullCollision::force)
                            .Field("isRageModeActive", &BullCollision::isRageModeActive)
                            .Field("mTime", &BullCollision::mTime);

using smash::Effect;
using smash::Haptic;
using smash::Text;
constexpr auto People = feedback::Kind::People;
constexpr auto Props = feedback::Kind::Props;
constexpr auto Vehicles = feedback::Kind::Vehicles;

namespace {

template <class T>
T& Manager(const char* what) {
  // The instance is looked up on each call and not kept, so a rule works with the manager in place
  // at that moment.
  T* manager = T::Instance().Get();
  if (!manager) throw engine::Fault(std::string("the scene has no ") + what);
  return *manager;
}

BullController& LocomotionBull() {
  BullController* bull = BullController::instance.Get();
  if (!bull) throw engine::Fault("the scene has no locomotion bull to turn");
  return *bull;
}

}  // namespace

// Rounds up in whole numbers: 7 gives 2 plus 1 for the remainder, so 3, while 30 gives exactly 10.
// A counter of 31 would give 11, which is why VehiclePush caps the result.
int BullCollision::HornTier(int hornCount) {
  if (hornCount <= 0) return 0;
  return hornCount / 3 + (hornCount % 3 != 0 ? 1 : 0);
}

std::string BullCollision::PushLine(int force, int tier, bool rage) {
  return "Adding force of " + std::to_string(force) + " on " + std::to_string(tier) + (rage ? " horns in Rage Mode:" : " horn");
}

int BullCollision::ForceForTier(int tier) const {
  // Tiers start at 1 and the table at 0, so tier 10 reads entry 9 and needs ten entries. Tier 0 or
  // a short table throws here.
  const int index = tier - 1;
  if (index < 0 || index >= static_cast<int>(forceOnVehicles.size()))
    throw engine::Fault("forceOnVehicles of " + GetObject().Name() + " has no entry for horn tier " + std::to_string(tier));
  return forceOnVehicles[static_cast<std::size_t>(index)];
}

void BullCollision::OnContact(const engine::Contact& contact) {
  engine::Object& hit = *contact.object;
  if (hit.GetComponent<engine::Rigidbody>())
    if (DisplayPoints* points = hit.GetComponent<DisplayPoints>(); points && points->textHolder) points->ActivateIt();

  const engine::Vec3 at = hit.Position();
  if (hit.CompareTag(tags::dObject)) {
    engine::Object* parent = hit.Parent();
    DestructableObejct* swap = parent ? parent->GetComponent<DestructableObejct>() : nullptr;
    if (!swap) throw engine::Fault(hit.Name() + " is tagged dObject but its parent carries no DestructableObejct");
    swap->OnDestruction();
    Text(at, "15", Props);
    smash::Cue(feedback::Cue::SmashWood, at, 0.6f);
    Effect(2, at);
    Haptic();
  } else if (hit.CompareTag(tags::Gas)) {
    MakeObjectsFly(contact);
    SmashTally::Smashed(tags::Gas);
    Text(at, "10", Props);
    smash::Cue(feedback::Cue::SmashMetal, at, 0.6f);
    Effect(0, at);
    Haptic();
  } else if (hit.CompareTag(tags::Fly)) {
    MakeObjectsFly(contact);
    SmashTally::Smashed(tags::Fly);
    Text(at, "5", Props);
    smash::Cue(feedback::Cue::SmashWood, at, 0.4f);
    Effect(2, at);
  } else if (hit.CompareTag(tags::Car)) {
    MakeObjectsFly(contact);
    SmashTally::Smashed(tags::Car);
    smash::DisableBoxCollider(hit);
    Effect(1, at);
    Text(at, "25", Vehicles);
    smash::Cue(feedback::Cue::SmashCar, at, 1.0f);
    Manager<EffectsManager>("EffectsManager").ChangeCarMaterial(hit);
    Haptic();
  } else if (hit.CompareTag(tags::HeavyVehicle)) {
    VehiclePush(hit);
  }
}

void BullCollision::VehiclePush(engine::Object& vehicle) {
  ForceTesting& shove = Require<ForceTesting>(vehicle, "ForceTesting");
  const bool wasShoved = shove.isForceApplied;
  if (InRageMode()) {
    const int push = ForceForTier(kTopTier);
    shove.AddForwardForce(kTopTier, push);
    engine::Log::Info(PushLine(push, kTopTier, true));
    ShoveCue(vehicle, wasShoved, shove.isForceApplied, kTopTier, push);
    return;
  }
  // Before the first horn is collected the counter is 0 and there is no tier 0 in the table: the
  // bull pushes as with one horn, so the first truck it meets moves. Past 30 horns (only reached
  // in rage mode, handled above) the top tier holds.
  int tier = HornTier(Manager<RageMode>("RageMode").hornCount);
  if (tier < 1) tier = 1;
  if (tier > kTopTier) tier = kTopTier;
  const int push = ForceForTier(tier);
  engine::Log::Info(PushLine(push, tier, false));
  shove.AddForwardForce(tier, push);
  ShoveCue(vehicle, wasShoved, shove.isForceApplied, tier, push);
}

void BullCollision::ShoveCue(const engine::Object& vehicle, bool before, bool after, int tier, int push) const {
  if (before || !after) return;  // a vehicle is shoved once; later contacts push nothing
  // The shove grows with tier x push; the strongest the table holds is the top tier's. The cue
  // takes the square root of the share, so that the light shoves of the first horns still tell.
  const int top = forceOnVehicles.empty() ? 0 : *std::max_element(forceOnVehicles.begin(), forceOnVehicles.end());
  const float most = static_cast<float>(kTopTier) * static_cast<float>(top);
  const float share = most > 0.0f ? static_cast<float>(tier) * static_cast<float>(push) / most : 1.0f;
  const float force = std::sqrt(std::clamp(share, 0.0f, 1.0f));
  smash::Cue(feedback::Cue::Shove, vehicle.Position(), force);
}

void BullCollision::OnTriggerEnter(engine::Collider& other) {
  engine::Object& touched = other.GetObject();
  const engine::Vec3 at = touched.Position();
  if (touched.GetComponent<EndRunController>()) EndOfRun(touched);
  if (Destroyable* prop = touched.GetComponent<Destroyable>()) {
    Effect(2, at);
    smash::Cue(feedback::Cue::SmashWood, at, 0.5f);
    prop->TakeDamage();
  }
  if (HumanAI* person = touched.GetComponent<HumanAI>(); person && !person->isCollided) {
    person->Die(GetObject());
    Effect(4, at);
    Text(at, "10", People);
    smash::Cue(feedback::Cue::Person, at, 0.5f);
    Haptic();
  }
  TagRule(other);
}

void BullCollision::TagRule(engine::Collider& other) {
  engine::Object& touched = other.GetObject();
  const engine::Vec3 at = touched.Position();
  if (touched.CompareTag(tags::stopBull)) {
    PlayerMove* move = PlayerMove::instance.Get();
    if (!move) throw engine::Fault("the finish point found no PlayerMove to stop");
    move->StopBull();
    Invoke("LevelFinish", kLevelFinishDelay, [this] { LevelFinish(); });
    Haptic();
  } else if (touched.CompareTag(tags::Horn)) {
    Horns* horns = Horns::instance.Get();
    if (!horns) throw engine::Fault("a horn pick-up found no Horns");
    horns->IncreaseHorns();
    Effect(5, at);
    RageMode& rage = Manager<RageMode>("RageMode");
    rage.IncreaseHornCount();
    smash::Cue(feedback::Cue::Horn, at, rage.maxProgress > 0.0f ? static_cast<float>(rage.hornCount) / rage.maxProgress : 1.0f);
    touched.SetActive(false);
    Haptic();
  } else if (touched.CompareTag(tags::Vibrate)) {
    smash::DisableBoxCollider(touched);
    Haptic();
  } else if (touched.CompareTag(tags::Pipe)) {
    SmashTally::Smashed(tags::Pipe);
    smash::PipeBurst(touched, GetObject().Position(), true);
  } else if (touched.CompareTag(tags::Gas)) {
    Require<engine::MeshRenderer>(touched, "MeshRenderer").SetEnabled(false);
    engine::Object* inside = touched.Child(0);
    if (!inside) throw engine::Fault(touched.Name() + " is tagged Gas but has no child to show");
    inside->SetActive(true);
    Effect(2, at);
    Haptic();
  } else if (touched.CompareTag(tags::Fridge)) {
    smash::DisableBoxCollider(touched);
    Effect(6, at);
    MakeBoxesFly(other);
    SmashTally::Smashed(tags::Fridge);
    Text(at, "10", Props);
    smash::Cue(feedback::Cue::SmashGlass, at, 0.6f);
    Haptic();
  }
}

void BullCollision::OnTriggerStay(engine::Collider& other) {
  if (other.GetObject().CompareTag(tags::leftTurn)) engine::Log::Info("Turn");
}

void BullCollision::MakeObjectsFly(const engine::Contact& other) { smash::FlyOff(*other.object, GetObject()); }

void BullCollision::MakeBoxesFly(engine::Collider& other) { smash::FlyOff(other.GetObject(), GetObject()); }

void BullCollision::EndOfRun(engine::Object& volume) {
  EffectsManager& effects = Manager<EffectsManager>("EffectsManager");
  GameManager& manager = Manager<GameManager>("GameManager");
  if (effects.currentProgress < effects.maxProgress) {
    engine::Log::Info("GameOver");
    if (feedback::Tally().failure == feedback::Failure::None) feedback::Tally().failure = feedback::Failure::TargetMissed;
    manager.StopBull();
    Manager<LobbyService>("LobbyService").GameOver();
    return;
  }
  engine::Log::Info("Ready for a Run");
  manager._isBullReachedEndPoint = true;
  if (!InRageMode()) {
    Horns* horns = Horns::instance.Get();
    if (!horns) throw engine::Fault("the finale found no Horns");
    horns->DisableMeshCollider();
  }
  manager.EnableTapControl();
  volume.SetActive(false);
  manager.DeactivatePlayerController();
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) throw engine::Fault("the finale found no main camera");
  Require<engine::Animator>(camera->GetObject(), "Animator").SetTrigger("Cinematic");
  secondaryCam->fieldOfView = kFinaleFieldOfView;
}

void BullCollision::BullTurnLeft() { LocomotionBull().controlsHandle = -1; }

void BullCollision::BullTurnRight() { LocomotionBull().controlsHandle = 1; }

void BullCollision::LevelFinish() { Manager<LobbyService>("LobbyService").LevelCompleted(); }

}  // namespace game
