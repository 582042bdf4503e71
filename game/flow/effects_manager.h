// The single entry point through which the collision rules give feedback for a hit: a particle
// effect by catalogue index, a floating "+$" text that also scores its points, and the burnt
// material for a smashed car. It keeps the run's damage score and target and raises
// OnDamagedIncreased with the reached fraction whenever the score changes.
#pragma once
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/render/material.h"
#include "engine/scene/color.h"
#include "engine/scene/object.h"
#include "engine/serialize/template_ref.h"
#include "game/core/event.h"
#include "game/core/mono_singleton.h"

namespace game {

class ParticleSpawner;

class EffectsManager : public MonoSingletonGeneric<EffectsManager> {
 public:
  Event<float> OnDamagedIncreased;      // currentProgress / maxProgress after every change
  int currentProgress = 0;              // damage points scored in this run; only grows
  int maxProgress = 0;                  // the run's damage target, set by LevelController
  engine::TemplateRef _textPopUp;       // the floating text: a 3D text on its root, and its lifetime
  engine::MaterialKey _carExplosionMat; // the burnt car
  engine::Ref<ParticleSpawner> _particleSpawner;

  // Effect `index` at `pos`, under this object; it may appear a few frames later.
  void RequestSpawnParticle(int index, const engine::Vec3& pos);
  // Flashes the lobby's target label, shows "+$" and `text` (a decimal integer) 5 above
  // `position` facing `rot`, raises it at once by steps of the current time step, and scores the
  // points. `c` has no effect: the pop-up keeps its template's colours.
  void DoFloatingText(const engine::Vec3& position, const std::string& text, const engine::Color& c,
                      const engine::Quat& rot);
  // Adds `amount` to the score and raises OnDamagedIncreased with the new fraction.
  void ModifyGameProgress(int amount);
  // Gives the mesh renderer on `Car` the burnt material; on a car built of parts, the first
  // renderer below it (its body).
  void ChangeCarMaterial(engine::Object& Car);

  // The fraction the event passes: a target of 0 or less counts as reached.
  float Fraction() const;

  // The lobby's target label, which flashes ("FlashText") on every scored hit, belongs to the
  // lobby; it installs how its animator is found. Without a finder, or when it finds none, no
  // flash is sent. Returns the finder it replaces.
  using TargetFlashFinder = std::function<engine::Animator*()>;
  static TargetFlashFinder SetTargetFlashFinder(TargetFlashFinder finder);
};

}  // namespace game
