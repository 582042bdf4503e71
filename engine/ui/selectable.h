// Widgets a finger presses: buttons and sliders. A press selects the widget (the event system's
// current selection) and tints the images on its object while held; a button clicks when the
// finger lifts still over it. Click listeners are added in code:
//
//   button->AddListener([this] { LoadNextLevel(); });
#pragma once
#include <functional>

#include "engine/runtime/event.h"
#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/serialize/codec.h"
#include "engine/ui/rect_layout.h"

namespace engine {

class Selectable : public Component {
 public:
  bool interactable = true;
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool IsPressed() const { return pressedBy_ > 0; }
  Color Tint() const;  // for the images of its object

  // ---- from the event system ----
  virtual void PointerDown(glm::vec2 at, const UiRect& rect);
  virtual void PointerDrag(glm::vec2 at, const UiRect& rect);
  virtual void PointerUp(bool stillOver);
  void OnCreate() override;
  void OnDisable() override { pressedBy_ = 0; }

 private:
  int pressedBy_ = 0;  // fingers holding it
};

class Button : public Selectable {
 public:
  using Token = Event<>::Token;
  // Listeners run in the order added; one that faults is logged and the others still run.
  Token AddListener(std::function<void()> listener);
  void RemoveListener(Token token) { onClick_.Unsubscribe(token); }
  void RemoveAllListeners() { onClick_.Clear(); }
  std::size_t ListenerCount() const { return onClick_.Count(); }
  // Calls the listeners as a click does (scene bindings, tests).
  void Click() { onClick_.Invoke(); }

  void PointerUp(bool stillOver) override;

  // Raised by every button a finger clicks, before its own listeners: the game's tap sound.
  static Event<>& AnyFingerClick();

 private:
  Event<> onClick_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value from `minValue` to `maxValue` (0 to 1 by default) that a finger drags along the
// slider's rectangle. It sizes `fillRect` to the value and places `handleRect` at it.
class Slider : public Selectable {
 public:
  float value = 0.0f;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectLayout> fillRect;
  Ref<RectLayout> handleRect;

  float Value() const;                // within the bounds
  void SetValue(float v);             // raises onValueChanged when the value changes
  float NormalizedValue() const;      // 0 to 1 along the direction
  Event<float> onValueChanged;

  // Puts the fill and the handle where the value says; the UI calls it before each layout.
  void UpdateVisuals() const;

  void PointerDown(glm::vec2 at, const UiRect& rect) override;
  void PointerDrag(glm::vec2 at, const UiRect& rect) override;

 private:
  void SetFromPointer(glm::vec2 at, const UiRect& rect);
};

template <>
struct Codec<SliderDirection> {
  static void Read(SliderDirection& v, const Json& j, ReadContext& ctx);
  static Json Write(const SliderDirection& v, WriteContext&);
};

}  // namespace engine
