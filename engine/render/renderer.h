// The renderer: an engine service that draws the active scene at step 7 of every frame, through
// the camera that shows, and the overlay on top. It owns the window (or off-screen surface) and
// every GPU object; nothing else calls OpenGL. Without one (a headless run) nothing is drawn and
// no GL call is made, while meshes, materials, particles and the UI work the same.
//
//   engine::RendererSettings s;            // window 540 x 960, multisampling by the quality level
//   s.window.offscreen = true;             // for screenshots and tests
//   auto& r = engine::Renderer::Start(s);  // adds it to the running engine
//   if (!r.Ready()) ... r.Error() ...
//   engine.Frame();
//   engine::WritePng("frame.png", r.Capture());
//
// On this machine: SDL's "offscreen" video driver with Mesa's llvmpipe gives an OpenGL 4.5 core
// context for the 3.3 asked (and OpenGL ES 3.2 for the ES 3.0 asked) with no display at all;
// windowed play works under Xvfb (xvfb-run -a build/stampedo) on SDL's x11 driver.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/render/bitmap.h"
#include "engine/render/draw_list.h"
#include "engine/render/window.h"
#include "engine/runtime/engine.h"

namespace engine {

struct RendererSettings {
  WindowSettings window;
  int samples = 16;  // the most multisampling drawn (0 or 1 for none); the quality level asks for less
};

class Renderer : public System {
 public:
  explicit Renderer(const RendererSettings& settings);
  ~Renderer() override;

  // Adds a renderer to the running engine, or returns the one it has.
  static Renderer& Start(const RendererSettings& settings);
  static Renderer* Find();  // the running engine's, or nullptr

  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }
  // The largest size the driver can draw when it refused the one asked for; zero otherwise.
  glm::ivec2 DriverBound() const { return driverBound_; }
  std::string Describe() const;  // GL version and renderer, for logs
  glm::ivec2 Size() const { return size_; }
  int Samples() const;  // the multisampling the last frame was drawn with, after the driver's cap
  Window* GetWindow() const { return window_.get(); }

  // The last frame drawn, top row first; empty if nothing was drawn.
  Bitmap Capture();

  struct FrameStats {
    int drawCalls = 0;
    int meshBatches = 0;
    int instances = 0;
    int triangles = 0;
    int particles = 0;
    int culled = 0;
  };
  const FrameStats& Stats() const { return stats_; }
  const DrawList& LastDrawList() const { return list_; }
  // Waits for the GPU to finish the frame (benchmarks measure the whole of it).
  void Finish();
  // While skipping, frames run without being drawn and the screen keeps the last picture (a run
  // played faster than it can be drawn).
  void SkipDrawing(bool skip) { skipping_ = skip; }
  long FramesDrawn() const { return framesDrawn_; }

  void FrameBegin() override;
  void Draw(Scene& scene) override;

 private:
  struct Gpu;
  bool Init();
  void Fail(std::string why);
  // The passes of Draw, in order.
  bool PrepareTarget();
  bool Gather(Scene& scene);
  void ClearPass();
  void SkyPass();
  void MeshPass();
  void WorldPass();
  void OverlayPass();
  void ResolveAndPresent();

  RendererSettings settings_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Gpu> gpu_;
  bool ready_ = false;
  bool drewFrame_ = false;
  bool skipping_ = false;
  long framesDrawn_ = 0;
  std::string error_;
  glm::ivec2 driverBound_{0};
  glm::ivec2 size_{0};    // the screen's drawable pixels
  glm::ivec2 drawn_{0};   // what a frame is drawn at: size_, or less under the quality's pixel cap
  DrawList list_;
  FrameStats stats_;
};

}  // namespace engine
