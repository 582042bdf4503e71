// Input as gameplay code reads it: touches, the space key, named axes and buttons.
// Live input comes from SDL events that the window forwards (FeedSdlEvent); headless runs and
// tests replay a script instead. Positions are in pixels, origin at the bottom-left of the
// screen, y up; a mouse drag acts as finger 0.
#pragma once
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class Key { Space, Escape, F1 };

class Input {
 public:
  static int TouchCount();
  static Touch GetTouch(int index);          // a Fault when index is out of range
  static bool GetKeyDown(Key key);           // pressed this frame
  static float GetAxis(std::string_view name);        // "Horizontal", "Vertical": -1 to 1
  static bool GetButtonDown(std::string_view name);   // "Jump"
  static bool GetButton(std::string_view name);
  static glm::vec2 ScreenSize();             // pixels
  static void SetScreenSize(glm::vec2 size);

  // ---- feeding (engine side) ----
  static void BeginFrame();                  // called once at the start of every frame
  static void FeedSdlEvent(const void* sdlEvent);  // an SDL_Event* from the window's pump
  // Lets scripted taps aim at a widget by its object's name; the UI installs it.
  using WidgetLocator = std::function<std::optional<glm::vec2>(std::string_view objectName)>;
  static void SetWidgetLocator(WidgetLocator locator);
};

}  // namespace engine
