// The desktop's clock, main loop, background jobs, device readings and save (SDL2, threads, files).
#include <SDL.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"

namespace engine::platform {
namespace {
// A few threads run the background jobs, oldest first; one more starts while every one is busy,
// up to one fewer than the machine's cores (at least one, at most four), so that a game reading
// its scene on another thread still has a core for its frames. Ending (the loop's end, or the
// process's) drops the jobs not begun and waits for the ones running; what is asked for later is
// not run, and its callers do without (a clip is then made when it is first played).
class Background {
 public:
  ~Background() { Stop(); }
  void Post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    jobs_.push_back(std::move(job));
    const std::size_t most = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 5) - 1;
    if (idle_ == 0 && threads_.size() < most) {
      try {
        threads_.emplace_back([this] { Run(); });
      } catch (const std::system_error&) {
        // No thread to be had (a process short of memory): the jobs wait for a thread there is,
        // or the next post, and what nobody waits for is simply not done.
      }
    }
    wake_.notify_one();
  }
  void Stop() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      dropped.swap(jobs_);
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) t.detach();  // a job that ends the loop itself
      else if (t.joinable()) t.join();
    }
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        wake_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
        --idle_;
        if (stopped_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  int idle_ = 0;  // threads waiting for a job
  bool stopped_ = false;
};
Background g_background;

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
  g_background.Stop();
}

void RunInBackground(std::function<void()> job) { g_background.Post(std::move(job)); }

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
