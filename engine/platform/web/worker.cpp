// Asset reading in a browser, which gives the page no threads without cross-origin isolation:
// the jobs wait in their queue and run between frames, a few milliseconds' worth at a time
// (engine/platform/web/system.cpp calls RunWorkerJobs after each frame).
#include <algorithm>
#include <vector>

#include "engine/assets/worker.h"

namespace engine {
namespace {
std::vector<Worker*> g_workers;
}

Worker::~Worker() {
  stop_ = true;
  jobs_.clear();  // their futures report a broken promise to anyone still waiting
  std::erase(g_workers, this);
}

void Worker::Enqueue(std::function<void()> job) {
  if (stop_) return;
  jobs_.push_back(std::move(job));
  if (std::find(g_workers.begin(), g_workers.end(), this) == g_workers.end()) g_workers.push_back(this);
}

void Worker::Run() {}  // no thread here: RunWorkerJobs takes the jobs

// Runs the oldest job of a worker that has one; false when no worker has any.
bool RunOneWorkerJob() {
  Worker* next = nullptr;
  for (Worker* w : g_workers)
    if (!w->jobs_.empty()) next = w;
  if (!next) return false;
  std::function<void()> job = std::move(next->jobs_.front());
  next->jobs_.pop_front();
  job();  // packaged tasks keep their own exceptions
  return true;
}

namespace platform {
// Runs queued jobs until `deadline` (platform seconds) or until none is left; one job at least.
void RunWorkerJobs(double deadline, double (*now)()) {
  for (bool ran = false; !(ran && now() >= deadline); ran = true)
    if (!RunOneWorkerJob()) return;
}

bool WorkerJobsWaiting() {
  return std::any_of(g_workers.begin(), g_workers.end(), [](const Worker* w) { return !w->jobs_.empty(); });
}

void RunJobsUntil(const std::function<bool()>& ready) {
  // With nothing left to run, the wait reports what the job left.
  while (!ready() && RunOneWorkerJob()) {
  }
}
}  // namespace platform

}  // namespace engine
