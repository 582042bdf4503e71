// The window and its OpenGL context, on SDL2. A window owns SDL's event pump: each frame it
// starts the input frame, hands every event to Input, and turns quit, focus and resize events
// into the engine's calls; F1 switches the authoring view. An off-screen window draws without
// anything on screen (SDL's "offscreen" driver with Mesa) and pumps nothing.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace engine {

enum class GraphicsApi {
  Desktop,  // OpenGL 3.3 core
  Mobile,   // OpenGL ES 3.0, as on a phone (Mesa offers it here too)
};

// What a GL driver says it can draw into: its largest render buffer and texture sides and its
// largest viewport.
struct DrawLimits {
  int renderbuffer = 0;
  int texture = 0;
  int viewport[2] = {0, 0};
};

// The largest width and height a frame can be drawn at under those limits (every frame goes
// through a render buffer and a texture of the screen's size).
glm::ivec2 LargestDrawable(const DrawLimits& limits);

struct WindowSettings {
  int width = 540;   // screen pixels; portrait like a phone by default
  int height = 960;
  std::string title = "Stampedo";
  bool offscreen = false;
  bool resizable = true;
  bool vsync = true;
  GraphicsApi api = GraphicsApi::Desktop;
};

class Window {
 public:
  // Opens it and makes its context current; nullptr and a reason in `error` when it cannot. A
  // size beyond what the driver can draw is refused as soon as the context opens, before any
  // buffer of that size is made; `driverBound`, when given, then receives the largest it can.
  static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error,
                                      glm::ivec2* driverBound = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  glm::ivec2 ScreenSize() const;    // the size touches and the UI are measured in
  glm::ivec2 DrawableSize() const;  // pixels of the surface (larger on high-density screens)
  bool Offscreen() const { return settings_.offscreen; }
  GraphicsApi Api() const { return settings_.api; }
  const std::string& Driver() const { return driver_; }

  void PumpEvents();
  void Swap();

 private:
  Window() = default;
  WindowSettings settings_;
  std::string driver_;
  [[maybe_unused]] void* window_ = nullptr;  // SDL_Window* (the page draws to its canvas and has none)
  void* context_ = nullptr;  // SDL_GLContext
  glm::ivec2 offscreenSize_{0};
};

}  // namespace engine
