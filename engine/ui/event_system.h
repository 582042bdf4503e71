// The scene's event system: it turns fingers into presses, clicks and drags on widgets, keeps the
// currently selected widget, and answers whether a finger's pointer is over a widget. Without an
// enabled one in the scene the UI ignores fingers. It takes each frame's touches before the
// per-frame steps, so gameplay that reads it in its per-frame step sees this frame's touches.
//
// Selection: a finger that goes down on an interactable button or slider selects it; one that
// goes down anywhere else (a plain image, a label, the open 3D view) clears the selection.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/ui/ui_tree.h"

namespace engine {

class Selectable;

class EventSystem : public Component {
 public:
  // The enabled event system of the active scene, or nullptr.
  static EventSystem* Current();

  // True when that finger is down (or lifted this frame) over a widget that catches fingers.
  bool IsPointerOverWidget(int fingerId) const;
  Object* CurrentSelected() const { return selected_.Get(); }
  void SetSelected(Object* object) { selected_ = Ref<Object>(object); }

  // One frame of touches on a screen of that size: presses, drags, releases and clicks.
  void Process(const std::vector<Touch>& touches, glm::vec2 screen);

  void OnCreate() override;
  void OnDisable() override;

 private:
  struct Pointer {
    int fingerId;
    glm::vec2 position;
    bool overWidget;
    Ref<Selectable> pressed;
  };
  Pointer* Find(int fingerId);
  void Release(Pointer& p, bool stillOver);

  std::vector<Pointer> pointers_;
  Ref<Object> selected_;
};

// The widget that catches a finger at `at` (topmost first), or nullptr; and the button or slider
// that a press there goes to (the widget's own or its nearest ancestor's).
Object* WidgetAt(const std::vector<UiElement>& ui, glm::vec2 at);
Selectable* SelectableFor(Object* widget);

}  // namespace engine
