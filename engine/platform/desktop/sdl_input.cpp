// SDL's events as Input's fingers, mouse and keys.
#include <SDL.h>

#include <optional>

#include "engine/input/input.h"

namespace engine {
namespace {

glm::vec2 FromNormalised(float x, float y) {
  const glm::vec2 size = Input::ScreenSize();
  return {x * size.x, (1.0f - y) * size.y};
}

glm::vec2 FromWindow(std::uint32_t windowId, int x, int y) {
  const glm::vec2 screen = Input::ScreenSize();
  glm::vec2 scale{1.0f};
  if (SDL_WasInit(SDL_INIT_VIDEO))
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(w, &ww, &wh);
      if (ww > 0 && wh > 0) scale = screen / glm::vec2(static_cast<float>(ww), static_cast<float>(wh));
    }
  return {static_cast<float>(x) * scale.x, screen.y - static_cast<float>(y) * scale.y};
}

std::optional<Key> FromScancode(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_F1: return Key::F1;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_H: return Key::H;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_C: return Key::C;
    case SDL_SCANCODE_L: return Key::L;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_F2: return Key::F2;
    case SDL_SCANCODE_F3: return Key::F3;
    default: return std::nullopt;
  }
}

}  // namespace

void Input::FeedSdlEvent(const void* sdlEvent) {
  if (!sdlEvent) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  // With SDL's mouse-to-touch hint on, the mouse also sends fingers; it is a finger already.
  if ((e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP) &&
      e.tfinger.touchId == SDL_MOUSE_TOUCHID)
    return;
  switch (e.type) {
    case SDL_FINGERDOWN:
      FeedFinger(e.tfinger.touchId, e.tfinger.fingerId, FromNormalised(e.tfinger.x, e.tfinger.y), TouchPhase::Began);
      break;
    case SDL_FINGERMOTION:
      FeedFinger(e.tfinger.touchId, e.tfinger.fingerId, FromNormalised(e.tfinger.x, e.tfinger.y), TouchPhase::Moved);
      break;
    case SDL_FINGERUP:
      FeedFinger(e.tfinger.touchId, e.tfinger.fingerId, FromNormalised(e.tfinger.x, e.tfinger.y), TouchPhase::Ended);
      break;
    // Touch screens also send mouse events made from their fingers; those are already touches.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        FeedMouse(FromWindow(e.button.windowID, e.button.x, e.button.y), TouchPhase::Began);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        FeedMouse(FromWindow(e.motion.windowID, e.motion.x, e.motion.y), TouchPhase::Moved);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        FeedMouse(FromWindow(e.button.windowID, e.button.x, e.button.y), TouchPhase::Ended);
      break;
    case SDL_KEYDOWN:
      if (!e.key.repeat)
        if (auto k = FromScancode(e.key.keysym.scancode)) FeedKey(*k, true);
      break;
    case SDL_KEYUP:
      if (auto k = FromScancode(e.key.keysym.scancode)) FeedKey(*k, false);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) FeedFocusLost();
      break;
    default: break;
  }
}

}  // namespace engine
