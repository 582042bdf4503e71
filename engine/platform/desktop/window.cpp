#include "engine/render/window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/render/gl.h"
#include "engine/runtime/engine.h"

namespace engine {

namespace {
// Starts SDL's video, on the off-screen driver when asked; false with SDL's reason.
bool StartVideo(bool offscreen, std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;  // a window before this one started it
  if (offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (ok) return true;
    // No off-screen driver in this SDL: a hidden window on the usual one will do.
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  return true;
}
}  // namespace

glm::ivec2 LargestDrawable(const DrawLimits& limits) {
  const int side = std::min(limits.renderbuffer, limits.texture);
  return {std::max(0, std::min(side, limits.viewport[0])), std::max(0, std::min(side, limits.viewport[1]))};
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error, glm::ivec2* driverBound) {
  if (!StartVideo(settings.offscreen, error)) return nullptr;
  std::unique_ptr<Window> w(new Window());
  w->settings_ = settings;
  w->settings_.width = std::clamp(settings.width, 1, 16384);
  w->settings_.height = std::clamp(settings.height, 1, 16384);
  w->driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

  SDL_GL_ResetAttributes();
  if (settings.api == GraphicsApi::Mobile) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // drawing goes to our own framebuffer
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.offscreen) flags |= SDL_WINDOW_HIDDEN;
  else if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  auto* sdlWindow = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->settings_.width,
                                     w->settings_.height, flags);
  if (!sdlWindow) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->window_ = sdlWindow;
  w->context_ = SDL_GL_CreateContext(sdlWindow);
  if (!w->context_) {
    error = std::string("cannot make an OpenGL ") + (settings.api == GraphicsApi::Mobile ? "ES 3.0" : "3.3 core") +
            " context: " + SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_GL_MakeCurrent(sdlWindow, w->context_);
  std::string missing;
  if (!gl::Load(&SDL_GL_GetProcAddress, missing)) {
    error = "the OpenGL context lacks " + missing;
    return nullptr;
  }
  DrawLimits limits;
  gl::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits.renderbuffer);
  gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.texture);
  gl::GetIntegerv(GL_MAX_VIEWPORT_DIMS, limits.viewport);
  const glm::ivec2 bound = LargestDrawable(limits);
  if (w->settings_.width > bound.x || w->settings_.height > bound.y) {
    error = "this OpenGL driver draws at most " + std::to_string(bound.x) + "x" + std::to_string(bound.y) +
            " pixels, not " + std::to_string(w->settings_.width) + "x" + std::to_string(w->settings_.height);
    if (driverBound) *driverBound = bound;
    return nullptr;
  }
  if (!settings.offscreen) SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
  // The off-screen driver reports no real surface size; ours is what was asked for.
  w->offscreenSize_ = {w->settings_.width, w->settings_.height};
  Input::SetScreenSize(glm::vec2(w->ScreenSize()));  // touches and the UI measure this screen
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  // SDL's video stays up for the rest of the process: starting it again for the next window
  // would load and unload the GL driver each time, and a driver that is gone at exit hides
  // what it allocated from leak checks.
}

glm::ivec2 Window::ScreenSize() const {
  if (settings_.offscreen) return offscreenSize_;
  int w = 0, h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 Window::DrawableSize() const {
  if (settings_.offscreen) return offscreenSize_;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

void Window::PumpEvents() {
  if (settings_.offscreen) return;
  Input::BeginFrame();
  Engine* engine = Engine::TryGet();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Input::FeedSdlEvent(&e);
    if (!engine) continue;
    switch (e.type) {
      case SDL_QUIT:
        engine->RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) engine->SetFocus(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine->SetFocus(false);
        // Some window managers minimise without a focus event; a minimised game is out of focus.
        else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) engine->SetFocus(false);
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Input::SetScreenSize(glm::vec2(ScreenSize()));
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F1 && !e.key.repeat) engine->SetAuthoringView(!engine->AuthoringView());
        break;
      default:
        break;
    }
  }
}

void Window::Swap() {
  if (!settings_.offscreen) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

}  // namespace engine
