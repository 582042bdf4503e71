#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"
#include "engine/ui/ui_system.h"

namespace engine {

static const auto regButton = Register<Button>("Button")
                                  .Field("interactable", &Button::interactable)
                                  .Field("normalColor", &Button::normalColor)
                                  .Field("pressedColor", &Button::pressedColor)
                                  .Field("disabledColor", &Button::disabledColor);
static const auto regSlider = Register<Slider>("Slider")
                                  .Field("interactable", &Slider::interactable)
                                  .Field("normalColor", &Slider::normalColor)
                                  .Field("pressedColor", &Slider::pressedColor)
                                  .Field("disabledColor", &Slider::disabledColor)
                                  .Field("value", &Slider::value)
                                  .Field("minValue", &Slider::minValue)
                                  .Field("maxValue", &Slider::maxValue)
                                  .Field("direction", &Slider::direction)
                                  .Field("fillRect", &Slider::fillRect)
                                  .Field("handleRect", &Slider::handleRect);

void Selectable::OnCreate() { UiSystem::Ensure(); }

Color Selectable::Tint() const {
  if (!interactable) return disabledColor;
  return IsPressed() ? pressedColor : normalColor;
}

void Selectable::PointerDown(glm::vec2, const UiRect&) { ++pressedBy_; }
void Selectable::PointerDrag(glm::vec2, const UiRect&) {}
// OnDisable may zero the count while a finger is still down. Without the floor, that finger's lift
// would leave -1 and the next press would count to 0 and not show.
void Selectable::PointerUp(bool) { pressedBy_ = std::max(pressedBy_ - 1, 0); }

Button::Token Button::AddListener(std::function<void()> listener) {
  Ref<Button> self(this);
  // The try block is inside the wrapper so that one listener's std::exception is reported here and
  // does not stop the listeners after it. An empty function is skipped, not reported as a fault.
  return onClick_.Subscribe([self, fn = std::move(listener)] {
    if (!fn) return;
    try {
      fn();
    } catch (const std::exception& e) {
      Scene::ReportFault(self.Get(), "click listener", e);
    }
  });
}

void Button::PointerUp(bool stillOver) {
  Selectable::PointerUp(stillOver);
  if (!(stillOver && interactable && IsActiveAndEnabled())) return;
  AnyFingerClick().Invoke();
  Click();
}

Event<>& Button::AnyFingerClick() {
  static Event<> clicks;
  return clicks;
}

float Slider::Value() const {
  // The bounds may be given in either order; std::clamp requires the lower one first. A NaN or
  // infinite value reads as the lower bound.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  return std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
}

void Slider::SetValue(float v) {
  const float before = Value();
  value = v;
  const float after = Value();
  // Stored before the event, so listeners reading the slider see the new value. With bounds 0 to 1
  // and a value of 1, SetValue(5) stores 1 again and raises nothing.
  value = after;
  if (after != before) onValueChanged.Invoke(after);
}

float Slider::NormalizedValue() const {
  const float span = maxValue - minValue;
  if (!(std::abs(span) > 0.0f)) return 0.0f;
  // Reversed bounds work too: minValue 10, maxValue 0 and value 2.5 give -7.5 / -10 = 0.75.
  return std::clamp((Value() - minValue) / span, 0.0f, 1.0f);
}

// Only anchors are written, so the fill and handle keep their own size, position and pivot. At t =
// 0.25 a reversed slider's fill spans 0.75 to 1 and its handle sits at 0.75.
void Slider::UpdateVisuals() const {
  const float t = NormalizedValue();
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  if (RectLayout* fill = fillRect.Get()) {
    fill->anchorMin = {0.0f, 0.0f};
    fill->anchorMax = {1.0f, 1.0f};
    fill->anchorMin[axis] = reversed ? 1.0f - t : 0.0f;
    fill->anchorMax[axis] = reversed ? 1.0f : t;
  }
  if (RectLayout* handle = handleRect.Get()) {
    const float at = reversed ? 1.0f - t : t;
    handle->anchorMin = {0.0f, 0.0f};
    handle->anchorMax = {1.0f, 1.0f};
    handle->anchorMin[axis] = at;
    handle->anchorMax[axis] = at;
  }
}

void Slider::SetFromPointer(glm::vec2 at, const UiRect& rect) {
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  const float len = rect.Size()[axis];
  if (!(len > 0.0f)) return;
  // RightToLeft over pixels 100 to 300 with a finger at 150: 0.25, flipped to 0.75. Fingers beyond
  // the ends clamp to 0 or 1.
  float t = std::clamp((at[axis] - rect.min[axis]) / len, 0.0f, 1.0f);
  if (reversed) t = 1.0f - t;
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::PointerDown(glm::vec2 at, const UiRect& rect) {
  Selectable::PointerDown(at, rect);
  if (interactable) SetFromPointer(at, rect);
}

void Slider::PointerDrag(glm::vec2 at, const UiRect& rect) {
  if (interactable) SetFromPointer(at, rect);
}

namespace {
// Must stay in the order of the enum: Read casts the index to a SliderDirection and Write indexes
// by it.
const char* const kDirections[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
}

void Codec<SliderDirection>::Read(SliderDirection& v, const Json& j, ReadContext& ctx) {
  if (j.is_string())
    for (int i = 0; i < 4; ++i)
      if (j.get<std::string>() == kDirections[i]) {
        v = static_cast<SliderDirection>(i);
        return;
      }
  ctx.Fail("\"LeftToRight\", \"RightToLeft\", \"BottomToTop\" or \"TopToBottom\"");
}

Json Codec<SliderDirection>::Write(const SliderDirection& v, WriteContext&) { return kDirections[static_cast<int>(v) & 3]; }

}  // namespace engine
