// Writes a number into a label and removes the label's holder, two levels up, half a second
// after it first becomes active.
#pragma once
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"

namespace game {

class SpawnedText : public engine::Component {
 public:
  engine::Ref<engine::Label> realText;  // shows the number
  int count = 0;                        // the number; set in the template

  void OnStart() override;
};

}  // namespace game
