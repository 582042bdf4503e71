/*
 * Turns each frame's touches into press, drag and release calls on selectables. Process gathers
 * the widgets once, lets go of fingers that are gone, then for each touch finds the topmost
 * catching widget, climbs to its selectable and acts by phase. The record kept per finger
 * remembers what was pressed, so a drag keeps reaching that selectable after the finger has left
 * it. Listeners run inside these calls and may replace the scene, which is why Process checks
 * after every touch whether it may go on.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine {

static const auto regEventSystem = Register<EventSystem>("EventSystem");

// Walks from the back of the list, where the topmost widgets are. Containing the point is not
// enough: without an active, enabled graphic that has raycastTarget set, the search goes on to
// what lies beneath.
Object* WidgetAt(const std::vector<UiElement>& ui, glm::vec2 at) {
  for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
    if (!it->rect.Contains(at)) continue;
    for (const auto& c : it->object->Components())
      if (auto* g = As<Graphic>(c.get()); g && g->raycastTarget && g->IsActiveAndEnabled()) return it->object;
  }
  return nullptr;
}

// Disabled selectables are passed over, but one that is merely not interactable is returned and so
// hides its ancestors; Process tests interactable itself. The canvas object is still looked at
// before the climb ends.
Selectable* SelectableFor(Object* widget) {
  for (Object* o = widget; o; o = o->Parent()) {
    if (auto* s = o->GetComponent<Selectable>(); s && s->IsActiveAndEnabled()) return s;
    if (o->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

EventSystem* EventSystem::Current() {
  Engine* e = Engine::TryGet();
  if (!e || !e->HasActiveScene()) return nullptr;
  for (EventSystem* es : e->ActiveScene().FindComponents<EventSystem>())
    if (es->IsActiveAndEnabled()) return es;
  return nullptr;
}

void EventSystem::OnCreate() { UiSystem::Ensure(); }

void EventSystem::OnDisable() {
  for (Pointer& p : pointers_) Release(p, false);
  pointers_.clear();
}

EventSystem::Pointer* EventSystem::Find(int fingerId) {
  for (Pointer& p : pointers_)
    if (p.fingerId == fingerId) return &p;
  return nullptr;
}

bool EventSystem::IsPointerOverWidget(int fingerId) const {
  for (const Pointer& p : pointers_)
    if (p.fingerId == fingerId) return p.overWidget;
  return false;
}

void EventSystem::Release(Pointer& p, bool stillOver) {
  if (Selectable* s = p.pressed.Get()) {
    // Cleared before the call, so a listener that leads back here through OnDisable finds nothing
    // to release twice. OnDisable also empties pointers_, so p must not be touched after
    // PointerUp.
    p.pressed.Reset();
    s->PointerUp(stillOver);
  }
}

void EventSystem::Process(const std::vector<Touch>& touches, glm::vec2 screen) {
  const std::vector<UiElement> ui = CollectUi(GetScene(), screen);
  const auto rectOf = [&](const Selectable& s) {
    for (const UiElement& e : ui)
      if (e.object == &s.GetObject()) return e.rect;
    return UiRect{};
  };
  // Fingers that went without an end (input reset, focus lost) let go without a click.
  for (Pointer& p : pointers_)
    if (std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == p.fingerId; })) Release(p, false);
  // Erased only after the release above, so the pressed selectable still gets its PointerUp.
  std::erase_if(pointers_, [&](const Pointer& p) {
    return std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == p.fingerId; });
  });

  const Engine* engine = Engine::TryGet();
  const std::uint64_t loads = engine ? engine->SceneLoadCount() : 0;
  for (const Touch& t : touches) {
    Object* widget = WidgetAt(ui, t.position);
    Pointer* p = Find(t.fingerId);
    if (!p) {
      pointers_.push_back({t.fingerId, t.position, false, {}});
      p = &pointers_.back();
    }
    p->position = t.position;
    p->overWidget = widget != nullptr;
    Selectable* target = SelectableFor(widget);
    switch (t.phase) {
      case TouchPhase::Began: {
        Release(*p, false);
        const bool takes = target && target->interactable;
        selected_ = Ref<Object>(takes ? &target->GetObject() : nullptr);
        if (takes) {
          p->pressed = Ref<Selectable>(target);
          target->PointerDown(t.position, rectOf(*target));
        }
        break;
      }
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (Selectable* s = p->pressed.Get()) s->PointerDrag(t.position, rectOf(*s));
        break;
      case TouchPhase::Ended: {
        // Pressing one button and lifting over another gives false. The pointer itself stays until
        // its finger is missing from the touches, so IsPointerOverWidget still answers in the
        // frame of the lift.
        const bool over = target && target == p->pressed.Get();
        Release(*p, over);  // a click runs its listeners here
        break;
      }
      case TouchPhase::Canceled:
        Release(*p, false);
        break;
    }
    // A listener may have replaced the scene (and this event system with it) or destroyed this
    // event system; the widgets gathered above are not to be trusted then.
    const Engine* now = Engine::TryGet();
    if (!now || now->SceneLoadCount() != loads || IsDestroying()) return;
  }
}

}  // namespace engine
