// The desktop's clock, main loop, background jobs, device readings and save (SDL2, threads, files).
#include <SDL.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/platform/platform.h"

namespace engine::platform {
namespace {
std::mutex g_backgroundMutex;
std::vector<std::jthread> g_background;

void JoinBackground() {
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(g_backgroundMutex);
    threads.swap(g_background);
  }
  threads.clear();  // joins each
}

constexpr GLenum kNvxTotalMemoryKb = 0x9048;  // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
constexpr GLenum kAtiTextureFreeMemory = 0x87FC;  // GL_TEXTURE_FREE_MEMORY_ATI: 4 values, kB first
}  // namespace

double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void RunLoop(std::function<bool()> frame, std::function<void()> done) {
  while (frame()) {
  }
  if (done) done();
  JoinBackground();
}

void RunInBackground(std::function<void()> job) {
  std::lock_guard lock(g_backgroundMutex);
  g_background.emplace_back(std::move(job));
}

int SystemMemoryMB() { return std::max(0, SDL_GetSystemRAM()); }

int GraphicsMemoryMB() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return 0;
  using GetIntegerv = void (*)(GLenum, GLint*);
  auto get = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  GLint values[4] = {0, 0, 0, 0};
  if (get && SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) get(kNvxTotalMemoryKb, values);
  else if (get && SDL_GL_ExtensionSupported("GL_ATI_meminfo")) get(kAtiTextureFreeMemory, values);
  return std::max(0, values[0] / 1024);
}

void SaveWritten(const std::string&) {}  // the file on disk is the save

void WantBackGesture(bool) {}  // a window has no back gesture; Escape is the key itself

}  // namespace engine::platform
