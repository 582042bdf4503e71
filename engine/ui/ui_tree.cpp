/*
 * Flattens the active UI into one list in drawing order. Root canvases are sorted, then each is
 * walked depth first, an object before its children, so children lie over their parent. Layout
 * rectangles pass down unscaled, while object scales gather in a separate transform applied only
 * to the emitted rectangle.
 */
#include "engine/ui/ui_tree.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"

namespace engine {
namespace {

struct Walker {
  std::vector<UiElement>& out;
  const Canvas* canvas;
  float scale;

  void Walk(Object& o, const UiRect& parent, const UiTransform& parentXf, bool root) {
    if (!o.ActiveInHierarchy()) return;
    // Done before the children are laid out, so a fill or handle among them uses the current
    // value.
    if (const auto* slider = o.GetComponent<Slider>()) slider->UpdateVisuals();
    const RectLayout* layout = root ? nullptr : o.GetComponent<RectLayout>();
    const UiRect rect = layout ? layout->Resolve(parent, scale) : parent;
    UiTransform xf = parentXf;
    if (!root) {
      const glm::vec2 k(o.LocalScale().x, o.LocalScale().y);
      if (std::isfinite(k.x) && std::isfinite(k.y) && k != glm::vec2(1.0f)) {
        // With k = 2, pivot 100 and an identity parent, the offset is -100: 110 maps to 120 and
        // the pivot stays at 100.
        const glm::vec2 pivot = rect.min + rect.Size() * (layout ? layout->pivot : glm::vec2(0.5f));
        // parent ∘ (p -> pivot + k (p - pivot))
        xf.offset = parentXf.offset + parentXf.scale * (pivot - k * pivot);
        xf.scale = parentXf.scale * k;
      }
    }
    // A negative scale mirrors the corners, so min and max are sorted again.
    const glm::vec2 a = xf.Apply(rect.min), b = xf.Apply(rect.max);
    out.push_back({&o, {glm::min(a, b), glm::max(a, b)}, scale * std::abs(xf.scale.y), canvas});
    for (Object* child : o.Children()) Walk(*child, rect, xf, false);
  }
};

bool UnderAnotherCanvas(const Object& o) {
  for (const Object* p = o.Parent(); p; p = p->Parent())
    if (p->GetComponent<Canvas>()) return true;
  return false;
}

}  // namespace

std::vector<UiElement> CollectUi(Scene& scene, glm::vec2 screen) {
  std::vector<Canvas*> roots;
  for (Canvas* c : scene.FindComponents<Canvas>())
    if (c->IsActiveAndEnabled() && !UnderAnotherCanvas(c->GetObject())) roots.push_back(c);
  // Stable, so canvases with equal sortOrder keep the order they were found in.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<UiElement> out;
  const UiRect whole{{0.0f, 0.0f}, glm::max(screen, glm::vec2(1.0f))};
  for (Canvas* c : roots) {
    Walker w{out, c, c->ScaleFactor(whole.max)};
    w.Walk(c->GetObject(), whole, UiTransform{}, true);
  }
  return out;
}

}  // namespace engine
