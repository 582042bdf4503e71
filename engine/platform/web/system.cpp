// A browser's clock, main loop, between-frame jobs, device readings and save. The save's files
// live in the page's memory file system under /save, which the page (web/shell.html) fills from
// IndexedDB before the game starts; each write of the store is copied back to IndexedDB in one
// transaction, so a tab closed in the middle keeps every value of the copy before.
#include <emscripten.h>

#include <deque>
#include <functional>
#include <utility>

#include "engine/platform/platform.h"

namespace engine::platform {
void RunWorkerJobs(double deadline, double (*now)());
bool WorkerJobsWaiting();

namespace {
constexpr double kJobSecondsPerFrame = 0.006;  // between frames: at most this long on jobs
// Background jobs (work nothing waits for yet) run after a frame that left time to spare, once
// no file has been read for kQuietFrames frames, so that a scene's reading, its arrival and the
// frames that show it first are not made longer still; after kMostFramesWithoutBackground busy
// frames in a row they run anyway (a slow device's frames may never be short).
constexpr double kIdleFrameSeconds = 0.008;
constexpr int kQuietFrames = 10;
constexpr int kMostFramesWithoutBackground = 30;

struct Loop {
  std::function<bool()> frame;
  std::function<void()> done;
  std::deque<std::function<void()>> background;
  bool firstFrame = true;
  int framesWithoutBackground = 0;
  int quietFrames = 0;  // frames in a row with no file to read
};
Loop g_loop;

void RunBackground(double deadline) {
  while (!g_loop.background.empty() && Now() < deadline) {
    std::function<void()> job = std::move(g_loop.background.front());
    g_loop.background.pop_front();
    job();
  }
}

void OneFrame() {
  const double start = Now();
  if (!g_loop.frame()) {
    emscripten_cancel_main_loop();
    if (g_loop.done) g_loop.done();
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
    return;
  }
  if (g_loop.firstFrame) {
    g_loop.firstFrame = false;
    EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
  }
  const double deadline = Now() + kJobSecondsPerFrame;
  const bool reading = WorkerJobsWaiting();
  RunWorkerJobs(deadline, &Now);
  g_loop.quietFrames = reading ? 0 : g_loop.quietFrames + 1;
  if (g_loop.background.empty() || g_loop.quietFrames < kQuietFrames) return;
  if (Now() - start < kIdleFrameSeconds || ++g_loop.framesWithoutBackground >= kMostFramesWithoutBackground) {
    g_loop.framesWithoutBackground = 0;
    RunBackground(deadline);
  }
}
}  // namespace

double Now() { return emscripten_get_now() / 1000.0; }

void RunLoop(std::function<bool()> frame, std::function<void()> done) {
  g_loop.frame = std::move(frame);
  g_loop.done = std::move(done);
  emscripten_set_main_loop(&OneFrame, 0, 1);  // the browser's animation frames; never returns
}

void RunInBackground(std::function<void()> job) { g_loop.background.push_back(std::move(job)); }

int SystemMemoryMB() {
  // navigator.deviceMemory: gigabytes, rounded down to a power of two and capped (8 in most browsers).
  return EM_ASM_INT({ return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 0; });
}

int GraphicsMemoryMB() { return 0; }  // browsers do not say

void SaveWritten(const std::string&) {
  EM_ASM({ if (Module.saveWritten) Module.saveWritten(); });
}

}  // namespace engine::platform
