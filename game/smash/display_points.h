// Reveals a prop's hidden points holder when the bull's body hits the prop.
#pragma once
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace game {

class DisplayPoints : public engine::Component {
 public:
  engine::Ref<engine::Object> textHolder;  // an inactive child of the prop

  // Activates textHolder; already active, nothing changes.
  void ActivateIt();
};

}  // namespace game
