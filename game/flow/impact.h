// The weight of a hit, on screen: a short camera shake on the big ones (cars, heavy vehicles,
// doors, rage starting) as strong as the hit, a brief white flash on the biggest, and a combo
// text ("COMBO x3") when several things are smashed close together. It listens to the run's
// feedback cues and runs on real frame time. The shake nudges only the view the renderer draws
// through (Camera::drawnOffset), never a transform; the flash and the combo text are painted over
// the 3D view. Nothing here changes what the run plays by, and the authoring view gets no shake.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/render/camera.h"
#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/flow/feedback.h"

namespace engine {
class Overlay;
}

namespace game {

// How shaken the view is, 0 to 1. A hit raises it to its own strength (never adds: a burst of
// hits shakes as hard as the hardest), and it falls to 0 over `seconds`. The view moves by the
// square of it, so small hits barely show and the shake eases out.
struct ShakeState {
  float amount = 0.0f;

  void Hit(float strength);
  void Advance(float dt, float seconds);
  // The nudge at real time `t`: in the camera's axes, up to `most` units, wobbling at `hz`.
  glm::vec3 Offset(double t, float most, float hz) const;
  float Roll(double t, float mostDegrees, float hz) const;
};

// Smashes within `window` seconds of the one before count up one streak.
struct ComboState {
  int count = 0;
  double last = -1e9;

  int Hit(double now, float window);     // the streak with this smash
  int Current(double now, float window) const;  // 0 once the window has passed
};

struct ImpactCounts {
  int shakes = 0, flashes = 0, combos = 0;  // combos: streaks that reached the least a text shows
  int bestCombo = 0;
};

class Impact : public engine::Component {
 public:
  // Shake strength of each big hit at full force, 0 to 1; a hit shakes with strength x force.
  float carShake = 0.45f;
  float shoveShake = 0.7f;  // a heavy vehicle; its force grows with the horns
  float doorShake = 1.0f;
  float rageShake = 1.0f;   // rage starting
  float shakeUnits = 0.35f;    // the view's largest move, at strength 1
  float shakeDegrees = 1.5f;   // its largest roll
  float shakeSeconds = 0.4f;   // from strength 1 to still
  float shakeHz = 17.0f;
  float flashFrom = 0.9f;      // a hit this strong or stronger also flashes
  float flashSeconds = 0.12f;
  engine::Color flashColor{1.0f, 1.0f, 0.92f, 0.45f};
  float comboWindow = 1.0f;    // seconds between smashes that keep a streak
  int comboLeast = 3;          // the streak a combo text starts at
  float comboSeconds = 1.1f;   // how long the text stays after the last smash of its streak
  float comboHeight = 0.05f;   // of the screen's height, one line
  float comboAt = 0.72f;       // the text's centre, of the screen's height from the bottom
  engine::Color comboColor{1.0f, 0.82f, 0.2f, 1.0f};
  engine::Color comboOutline{0.0f, 0.0f, 0.0f, 0.9f};

  void OnCreate() override;
  void OnDestroy() override;
  void OnLateFrame() override;

  void Take(const feedback::Event& event);
  float StrengthOf(const feedback::Event& event) const;  // 0: the cue does not shake
  void Paint(engine::Overlay& overlay) const;

  const ShakeState& Shake() const { return shake_; }
  float Flash() const;                   // the flash's share left, 0 to 1
  std::string ComboText() const;         // "" while no combo shows
  // Counts since start-up, over every load of the run, for tests and the report.
  static inline ImpactCounts counts;

 private:
  static bool Authoring();
  int token_ = 0;
  int painter_ = 0;
  ShakeState shake_;
  ComboState combo_;
  double now_ = 0.0;       // real seconds of frames, as this component has seen them
  float flashLeft_ = 0.0f;
  double comboUntil_ = -1e9;
  int shown_ = 0;          // the streak the text shows
  engine::Ref<engine::Camera> shaken_;
};

}  // namespace game
