// The rule book for what the bull's body touches. Contacts score cars, gas cylinders, light props
// and two-state props and shove heavy vehicles; trigger volumes end the run, burst damageable
// props, knock people over, collect horns, burst pipes, open gas cylinders and fridges, and stop
// the bull at the finish. Every rule gives its feedback through the effects manager: a particle
// effect, a "+$" text that scores, and a haptic pulse when haptics are on.
#pragma once
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace game {

class BullCollision : public engine::Component {
 public:
  std::vector<int> forceOnVehicles;       // push per horn tier 1 to 10 (entry tier - 1)
  float destructionForce = 0.0f;          // not read by any rule
  engine::Ref<engine::Camera> secondaryCam;  // its view widens to 70 when the finale starts
  float force = 0.0f;                     // not read by any rule
  bool isRageModeActive = false;          // not read by any rule
  float mTime = 0.0f;                     // not read by any rule

  static constexpr int kTopTier = 10;
  static constexpr float kLevelFinishDelay = 2.0f;
  static constexpr float kFinaleFieldOfView = 70.0f;

  void OnContact(const engine::Contact& contact) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

  // Shows the level-complete panel; the finish point calls it 2 s after the bull stops.
  void LevelFinish();

  // The horn tier for a rage counter: ceil(count / 3), so 1-3 horns give 1 and 28-30 give 10.
  static int HornTier(int hornCount);
  // The line the vehicle push logs.
  static std::string PushLine(int force, int tier, bool rage);

 private:
  void MakeObjectsFly(const engine::Contact& other);
  void MakeBoxesFly(engine::Collider& other);
  void EndOfRun(engine::Object& volume);
  void VehiclePush(engine::Object& vehicle);
  void TagRule(engine::Collider& other);
  int ForceForTier(int tier) const;
  // The impact cue of a vehicle's one shove, as strong as the shove against the table's top.
  void ShoveCue(const engine::Object& vehicle, bool before, bool after, int tier, int push) const;
  friend struct BullCollisionProbe;  // tests
  // Turn volumes of scene assets may bind these: the locomotion bull runs along world -x / +x.
  void BullTurnLeft();
  void BullTurnRight();
};

}  // namespace game
