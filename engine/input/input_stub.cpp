// Placeholder until the input module lands: no touches, no keys.
#include "engine/input/input.h"

#include "engine/scene/handle.h"

namespace engine {
namespace {
// The only state here: ScreenSize reads it and SetScreenSize replaces it, so callers get a
// portrait size before a window reports one.
glm::vec2 g_screen{720.0f, 1280.0f};
}
int Input::TouchCount() { return 0; }
// With TouchCount at 0 no index is valid; loops bounded by the count never reach this.
Touch Input::GetTouch(int) { throw Fault("touch index out of range"); }
bool Input::GetKeyDown(Key) { return false; }
float Input::GetAxis(std::string_view) { return 0.0f; }
bool Input::GetButtonDown(std::string_view) { return false; }
bool Input::GetButton(std::string_view) { return false; }
glm::vec2 Input::ScreenSize() { return g_screen; }
void Input::SetScreenSize(glm::vec2 size) { g_screen = size; }
void Input::BeginFrame() {}
void Input::FeedSdlEvent(const void*) {}
void Input::SetWidgetLocator(WidgetLocator) {}
}  // namespace engine
