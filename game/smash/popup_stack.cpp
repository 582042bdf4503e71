#include "game/smash/popup_stack.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/overlay.h"
#include "engine/render/text_mesh.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"
#include "engine/ui/graphic.h"
#include "game/smash/damage_text_procedural.h"

namespace game {

static const auto registeredPopupStack = engine::Register<PopupStack>("PopupStack")
                            .Field("smallest", &PopupStack::smallest)
                            .Field("largest", &PopupStack::largest)
                            .Field("margin", &PopupStack::margin)
                            .Field("top", &PopupStack::top)
                            .Field("rise", &PopupStack::rise)
                            .Field("mostShown", &PopupStack::mostShown)
                            .Field("outlineColor", &PopupStack::outlineColor)
                            .Field("outline", &PopupStack::outline);

namespace {

constexpr int kPopupLayer = engine::OverlayPainters::kUiLayer - 20;  // under the flash and the HUD

bool Overlaps(glm::vec2 a, glm::vec2 as, glm::vec2 b, glm::vec2 bs) {
  const glm::vec2 d = glm::abs(a - b), reach = (as + bs) * 0.5f;
  return d.x < reach.x && d.y < reach.y;
}

float Inside(float v, float half, float lo, float hi) {
  if (hi - lo <= 2.0f * half) return (lo + hi) * 0.5f;
  return std::clamp(v, lo + half, hi - half);
}

float Finite(float v, float otherwise) { return std::isfinite(v) ? v : otherwise; }

}  // namespace

std::vector<glm::vec2> StackPopups(const std::vector<PopupBox>& wanted, glm::vec2 screen, float margin, float top) {
  std::vector<glm::vec2> placed;
  placed.reserve(wanted.size());
  const float lo = margin, right = screen.x - margin, high = screen.y - top;
  const auto clamp = [&](glm::vec2 c, glm::vec2 size) {
    return glm::vec2{Inside(Finite(c.x, screen.x * 0.5f), size.x * 0.5f, lo, right),
                     Inside(Finite(c.y, screen.y * 0.5f), size.y * 0.5f, lo, high)};
  };
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const glm::vec2 size = glm::max(wanted[i].size, glm::vec2(0.0f));
    const glm::vec2 home = clamp(wanted[i].centre, size);
    const auto free = [&](glm::vec2 c) {
      for (std::size_t j = 0; j < placed.size(); ++j)
        if (Overlaps(c, size, placed[j], glm::max(wanted[j].size, glm::vec2(0.0f)))) return false;
      return true;
    };
    glm::vec2 at = home;
    // Up first (texts rise), then down; each step one line, as many as there are boxes before.
    const float step = std::max(size.y, 1.0f);
    for (int k = 0; k <= 2 * static_cast<int>(placed.size()) + 1; ++k) {
      const float dy = (k % 2 == 1 ? 1.0f : -1.0f) * step * static_cast<float>((k + 1) / 2);  // 0, +1, -1, +2, ...
      const glm::vec2 c = clamp(home + glm::vec2(0.0f, dy), size);
      if (free(c)) {
        at = c;
        break;
      }
    }
    placed.push_back(at);
  }
  return placed;
}

void PopupStack::OnCreate() {
  engine::Ref<PopupStack> self(this);
  painter_ = engine::OverlayPainters::Add(kPopupLayer, [self](engine::Scene& scene, engine::Overlay& overlay) {
    if (PopupStack* stack = self.Get(); stack && stack->IsActiveAndEnabled()) stack->Paint(scene, overlay);
  });
}

void PopupStack::OnDestroy() { engine::OverlayPainters::Remove(painter_); }

void PopupStack::Paint(engine::Scene& scene, engine::Overlay& overlay) {
  const engine::Camera* cam = engine::Camera::Showing();
  const engine::Font* font = engine::Font::Default();
  if (!cam || !font) return;
  const glm::vec2 screen = overlay.ScreenSize();
  struct Shown {
    const engine::TextMesh* text;
    double born;
    float life;  // 0 to 1
    glm::vec3 at;
  };
  std::vector<Shown> shown;
  scene.ForEachComponent<DamageTextProcedural>([&](DamageTextProcedural& d) {
    const engine::TextMesh* tm = d.GetObject().GetComponent<engine::TextMesh>();
    if (!tm || tm->text.empty() || !(tm->size > 0.0f)) return;
    const auto at = cam->WorldToScreenPoint(d.GetObject().Position(), screen);
    if (!at) return;  // behind the camera
    float life = d.fadeDuration > 0.0f ? static_cast<float>(engine::Time::time - d.fadeStartTime) / d.fadeDuration : 0.0f;
    // Past its life it is gone the same frame, so a text that reads as older has not had its
    // first frame yet.
    if (!(life >= 0.0f && life <= 1.0f)) life = 0.0f;
    shown.push_back({tm, life > 0.0f ? static_cast<double>(d.fadeStartTime) : engine::Time::time, life, *at});
  });
  std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.born < b.born; });
  const std::size_t most = static_cast<std::size_t>(std::max(mostShown, 0));
  if (shown.size() > most) shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(most));

  // A text `size` units high at distance d is size x focal / d pixels high.
  const float focal = screen.y * 0.5f / std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const float lowest = std::max(Finite(smallest, 0.0f), 0.0f) * screen.y;
  const float highest = std::max(Finite(largest, 0.0f) * screen.y, lowest);
  std::vector<PopupBox> boxes;
  std::vector<float> sizes;
  for (const Shown& s : shown) {
    const float px = std::clamp(s.text->size * focal / std::max(s.at.z, 1e-3f), lowest, highest);
    const glm::vec2 block = font->Measure(s.text->text, px);
    const float drift = std::max(Finite(rise, 0.0f), 0.0f) * screen.y * s.life;
    boxes.push_back({{s.at.x, s.at.y + drift}, block + glm::vec2(px * 0.3f, px * 0.15f)});
    sizes.push_back(px);
  }
  const std::vector<glm::vec2> centres =
      StackPopups(boxes, screen, std::max(Finite(margin, 0.0f), 0.0f) * screen.x, std::max(Finite(top, 0.0f), 0.0f) * screen.y);
  int moved = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (glm::distance(centres[i], boxes[i].centre) > 1.0f) ++moved;
    engine::Color c = shown[i].text->color;
    c.a *= std::clamp((1.0f - shown[i].life) / 0.3f, 0.0f, 1.0f);  // the last third fades
    const glm::vec2 half = boxes[i].size * 0.5f;
    engine::AddOutlinedText(overlay, *font, shown[i].text->text, centres[i] - half, centres[i] + half, sizes[i],
                            engine::TextAnchor::MiddleCenter, c, outlineColor, std::clamp(Finite(outline, 0.0f), 0.0f, 0.25f) * sizes[i]);
  }
  mostAtOnce_ = std::max(mostAtOnce_, static_cast<int>(shown.size()));
  mostMoved_ = std::max(mostMoved_, moved);
}

}  // namespace game
