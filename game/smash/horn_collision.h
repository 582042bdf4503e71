// The rule book for what the bull's horns touch: people, cars and light props by contact; people,
// pipes, haptic volumes and fridges by trigger. It mirrors a part of the body's rules with its own
// effects and scores. It also marks a horn object, whose body the door death lets fall loose
// without a push.
#pragma once
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/scene/component.h"

namespace game {

class HornCollision : public engine::Component {
 public:
  void OnContact(const engine::Contact& contact) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void MakeObjectsFly(const engine::Contact& other);
  void MakeBoxesFly(engine::Collider& other);
};

}  // namespace game
