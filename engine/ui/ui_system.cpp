/*
 * Connects the UI to the running engine. The constructor registers a painter with the overlay and
 * a widget locator with the input, and the destructor withdraws both. At each frame boundary the
 * touches are read and passed to the current event system, if there is one. Painting, Locate and
 * ScreenRect each collect the tree anew, so they share no cached layout.
 */
#include "engine/ui/ui_system.h"

#include "engine/render/overlay.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace engine {

namespace {

std::vector<Touch> TouchesFromInput() {
  std::vector<Touch> out;
  const int n = Input::TouchCount();
  for (int i = 0; i < n; ++i) out.push_back(Input::GetTouch(i));
  return out;
}

void Paint(Scene& scene, Overlay& overlay) {
  for (const UiElement& e : CollectUi(scene, overlay.ScreenSize())) {
    const Selectable* sel = e.object->GetComponent<Selectable>();
    // A disabled Selectable leaves its images untinted; disabledColor is for one that is enabled
    // but not interactable.
    const Color tint = sel && sel->IsActiveAndEnabled() ? sel->Tint() : Color::White();
    for (const auto& c : e.object->Components())
      if (const auto* g = As<const Graphic>(c.get()); g && g->IsActiveAndEnabled()) {
        // A button tints its images, not the text on it.
        const bool tinted = IsA<Image>(*g);
        g->Paint(overlay, e, tinted ? tint : Color::White());
      }
  }
}

}  // namespace

UiSystem::UiSystem() : source_(&TouchesFromInput) {
  painter_ = OverlayPainters::Add(OverlayPainters::kUiLayer, &Paint);
  Input::SetWidgetLocator(&UiSystem::Locate);
}

UiSystem::~UiSystem() {
  OverlayPainters::Remove(painter_);
  Input::SetWidgetLocator(nullptr);
}

UiSystem& UiSystem::Ensure() {
  Engine& e = Engine::Get();
  if (auto* s = e.GetSystem<UiSystem>()) return *s;
  return e.AddSystem<UiSystem>();
}

void UiSystem::FrameBoundary(Scene&) {
  EventSystem* es = EventSystem::Current();
  if (!es) return;
  std::vector<Touch> touches;
  try {
    // Reading is guarded apart from processing: a source that throws is reported and the event
    // system is not run this frame. An empty source counts as no touches.
    touches = source_ ? source_() : std::vector<Touch>{};
  } catch (const std::exception& ex) {
    Scene::ReportFault(es, "touches", ex);
    return;
  }
  Scene::Guard(*es, "touches", [&] { es->Process(touches, Input::ScreenSize()); });
}

std::optional<glm::vec2> UiSystem::Locate(std::string_view objectName) {
  Engine* e = Engine::TryGet();
  if (!e || !e->HasActiveScene()) return std::nullopt;
  const auto ui = CollectUi(e->ActiveScene(), Input::ScreenSize());
  // Later elements are drawn on top, so walking backwards finds the topmost of several objects
  // sharing a name.
  for (auto it = ui.rbegin(); it != ui.rend(); ++it)
    if (it->object->Name() == objectName) return it->rect.Centre();
  return std::nullopt;
}

std::optional<UiRect> UiSystem::ScreenRect(const Object& widget) {
  for (const UiElement& el : CollectUi(widget.GetScene(), Input::ScreenSize()))
    if (el.object == &widget) return el.rect;
  return std::nullopt;
}

}  // namespace engine
