// Props that break: Destroyable bursts its pieces when the bull's body enters it;
// DestructableObejct swaps its whole model for the broken one.
#pragma once
#include "engine/scene/object.h"

namespace game {

class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual void TakeDamage() = 0;
};

class Destroyable : public engine::Component, public IDamageable {
 public:
  // Every body on the prop and below goes dynamic, gets a drag of 2 to 4 and an explosion push of
  // 300 from this object's position (radius 3, upward modifier 1).
  void TakeDamage() override;
};

class DestructableObejct : public engine::Component {
 public:
  engine::Ref<engine::Object> piecesObject;  // the broken model, inactive until the swap
  engine::Ref<engine::Object> mainObject;    // the whole model

  void OnDestruction();
};

}  // namespace game
