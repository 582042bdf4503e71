// The settings panel the lobby opens: a haptics switch, a sound switch and a close button. Each
// switch press flips its choice, hands it to the audio service, redraws both switches and stores
// the choice (no explicit save). A press sends two pulses, one from the audio service and one
// from the redraw; neither asks "HapticState". The panel's set-up runs when it is first shown.
#pragma once
#include <array>

#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

class SettingsController : public engine::Component {
 public:
  engine::Ref<engine::Button> _buttonClose;
  engine::Ref<engine::Button> _buttonHapticsOnOff;
  engine::Ref<engine::Button> _buttonSoundOnOff;
  std::array<engine::SpriteKey, 2> switchSprites;  // 0 a switch that is off, 1 one that is on
  engine::Ref<engine::Image> _buttonHapticImage;   // found on _buttonHapticsOnOff before the first frame
  engine::Ref<engine::Image> _buttonSoundImage;    // found on _buttonSoundOnOff before the first frame
  int hapticState = 0;                             // 0 or 1, from "HapticState"
  int SoundState = 0;                              // 0 or 1, from "SoundState"

  void OnStart() override;

  void UpdateUI();
  void TurnHapticsOnOff();
  void TurnSoundsOnOff();
  void ClosePanel();
};

}  // namespace game
