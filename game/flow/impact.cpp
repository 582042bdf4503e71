#include "game/flow/impact.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/render/overlay.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "engine/ui/graphic.h"

namespace game {

static const auto registeredImpact = engine::Register<Impact>("Impact")
                            .Field("carShake", &Impact::carShake)
                            .Field("shoveShake", &Impact::shoveShake)
                            .Field("doorShake", &Impact::doorShake)
                            .Field("rageShake", &Impact::rageShake)
                            .Field("shakeUnits", &Impact::shakeUnits)
                            .Field("shakeDegrees", &Impact::shakeDegrees)
                            .Field("shakeSeconds", &Impact::shakeSeconds)
                            .Field("shakeHz", &Impact::shakeHz)
                            .Field("flashFrom", &Impact::flashFrom)
                            .Field("flashSeconds", &Impact::flashSeconds)
                            .Field("flashColor", &Impact::flashColor)
                            .Field("comboWindow", &Impact::comboWindow)
                            .Field("comboLeast", &Impact::comboLeast)
                            .Field("comboSeconds", &Impact::comboSeconds)
                            .Field("comboHeight", &Impact::comboHeight)
                            .Field("comboAt", &Impact::comboAt)
                            .Field("comboColor", &Impact::comboColor)
                            .Field("comboOutline", &Impact::comboOutline);

namespace {

float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// A smooth wobble from three sines of unrelated rates, about -1 to 1; no random draw, so the
// game's generator never moves.
float Wobble(double t, float hz, float phase) {
  const double w = 6.283185307179586 * static_cast<double>(hz) * t + static_cast<double>(phase);
  return static_cast<float>(0.5 * std::sin(w) + 0.3 * std::sin(w * 1.73 + 1.1) + 0.2 * std::sin(w * 2.61 + 2.3));
}

constexpr int kFlashLayer = engine::OverlayPainters::kUiLayer - 10;  // under the HUD and the panels

}  // namespace

void ShakeState::Hit(float strength) { amount = std::max(amount, Unit(strength)); }

void ShakeState::Advance(float dt, float seconds) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  amount = seconds > 0.0f ? std::max(0.0f, amount - dt / seconds) : 0.0f;
}

glm::vec3 ShakeState::Offset(double t, float most, float hz) const {
  const float k = amount * amount * (std::isfinite(most) ? most : 0.0f);
  return {k * Wobble(t, hz, 0.0f), k * Wobble(t, hz, 1.9f), 0.0f};
}

float ShakeState::Roll(double t, float mostDegrees, float hz) const {
  return amount * amount * (std::isfinite(mostDegrees) ? mostDegrees : 0.0f) * Wobble(t, hz * 0.8f, 3.7f);
}

int ComboState::Hit(double now, float window) {
  count = Current(now, window) + 1;
  last = now;
  return count;
}

int ComboState::Current(double now, float window) const { return now - last <= static_cast<double>(window) ? count : 0; }

bool Impact::Authoring() {
  const engine::Engine* e = engine::Engine::TryGet();
  return e && e->AuthoringView();
}

void Impact::OnCreate() {
  engine::Ref<Impact> self(this);
  token_ = feedback::Listen([self](const feedback::Event& e) {
    if (Impact* impact = self.Get(); impact && impact->IsActiveAndEnabled()) impact->Take(e);
  });
  painter_ = engine::OverlayPainters::Add(kFlashLayer, [self](engine::Scene&, engine::Overlay& overlay) {
    if (const Impact* impact = self.Get(); impact && impact->IsActiveAndEnabled()) impact->Paint(overlay);
  });
}

void Impact::OnDestroy() {
  feedback::Unlisten(token_);
  engine::OverlayPainters::Remove(painter_);
  if (engine::Camera* cam = shaken_.Get()) {
    cam->drawnOffset = engine::Vec3(0.0f);
    cam->drawnRoll = 0.0f;
  }
}

float Impact::StrengthOf(const feedback::Event& event) const {
  using feedback::Cue;
  float per = 0.0f;
  switch (event.cue) {
    case Cue::SmashCar: per = carShake; break;
    case Cue::Shove: per = shoveShake; break;
    case Cue::Door: per = doorShake; break;
    case Cue::RageOn: per = rageShake; break;
    default: return 0.0f;
  }
  return Unit(Unit(per) * Unit(event.force));
}

void Impact::Take(const feedback::Event& event) {
  now_ = engine::Time::unscaledTime;
  if (event.cue <= feedback::Cue::Person) {  // something smashed or knocked over
    const int streak = combo_.Hit(now_, comboWindow);
    counts.bestCombo = std::max(counts.bestCombo, streak);
    if (streak >= std::max(comboLeast, 2)) {
      if (streak == std::max(comboLeast, 2)) ++counts.combos;
      shown_ = streak;
      comboUntil_ = now_ + static_cast<double>(comboSeconds);
    }
  }
  const float strength = StrengthOf(event);
  if (strength <= 0.0f || Authoring()) return;
  shake_.Hit(strength);
  ++counts.shakes;
  if (strength >= flashFrom && flashSeconds > 0.0f) {
    flashLeft_ = flashSeconds;
    ++counts.flashes;
  }
}

void Impact::OnLateFrame() {
  now_ = engine::Time::unscaledTime;
  const float dt = engine::Time::unscaledDeltaTime;
  shake_.Advance(dt, shakeSeconds);
  if (std::isfinite(dt) && dt > 0.0f) flashLeft_ = std::max(0.0f, flashLeft_ - dt);
  if (Authoring()) shake_.amount = 0.0f;

  engine::Camera* cam = engine::Camera::Showing();
  engine::Camera* old = shaken_.Get();
  if (old && old != cam) {
    old->drawnOffset = engine::Vec3(0.0f);
    old->drawnRoll = 0.0f;
  }
  shaken_ = engine::Ref<engine::Camera>(cam);
  if (!cam) return;
  cam->drawnOffset = shake_.Offset(now_, shakeUnits, shakeHz);
  cam->drawnRoll = shake_.Roll(now_, shakeDegrees, shakeHz);
}

float Impact::Flash() const { return flashSeconds > 0.0f ? std::clamp(flashLeft_ / flashSeconds, 0.0f, 1.0f) : 0.0f; }

std::string Impact::ComboText() const {
  if (shown_ < 2 || now_ > comboUntil_) return "";
  std::string text = "COMBO x";
  text += std::to_string(shown_);
  return text;
}

void Impact::Paint(engine::Overlay& overlay) const {
  const glm::vec2 screen = overlay.ScreenSize();
  if (const float f = Flash(); f > 0.0f) {
    engine::Color c = flashColor;
    c.a *= f;
    overlay.AddQuad({0.0f, 0.0f}, screen, c);
  }
  const std::string text = ComboText();
  const engine::Font* font = engine::Font::Default();
  if (text.empty() || !font) return;
  // It swells as a smash lands and settles within a tenth of a second; the last quarter fades.
  const float since = static_cast<float>(now_ - (comboUntil_ - static_cast<double>(comboSeconds)));
  const float swell = 1.0f + 0.35f * std::max(0.0f, 1.0f - since / 0.1f);
  const float left = static_cast<float>(comboUntil_ - now_);
  const float fade = comboSeconds > 0.0f ? std::clamp(left / (comboSeconds * 0.25f), 0.0f, 1.0f) : 1.0f;
  float size = std::clamp(comboHeight, 0.01f, 0.2f) * screen.y * swell;
  // Never wider than the screen less a margin on each side.
  const float margin = 0.04f * screen.x;
  const float wide = font->Measure(text, size).x;
  if (wide > screen.x - 2.0f * margin && wide > 0.0f) size *= (screen.x - 2.0f * margin) / wide;
  const float y = std::clamp(comboAt, 0.0f, 1.0f) * screen.y;
  engine::Color c = comboColor, ring = comboOutline;
  c.a *= fade;
  engine::AddOutlinedText(overlay, *font, text, {margin, y - size}, {screen.x - margin, y + size}, size,
                          engine::TextAnchor::MiddleCenter, c, ring, 0.08f * size);
}

}  // namespace game
