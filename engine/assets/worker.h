// One background thread that runs jobs in the order they were posted: reading and checking files
// off the main thread. Jobs must not touch scene objects, handles or the log. Each platform
// defines it (engine/platform/): a thread on the desktop, between frames in a browser.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace engine {

namespace platform {
void RunWorkerJobs(double deadline, double (*now)());  // a browser's frames, between them
bool WorkerJobsWaiting();  // a browser's: some posted job has not run yet
// Called before waiting for a posted job's result: where there is no thread to run it (a
// browser), the posted jobs run here, in order, until `ready` says the awaited one is done or
// none is left. A thread's platform returns at once.
void RunJobsUntil(const std::function<bool()>& ready);
}

class Worker {
 public:
  Worker() = default;
  ~Worker();  // drops jobs not yet started and waits for the running one
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  template <class F>
  auto Post(F job) -> std::shared_future<decltype(job())> {
    auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
    auto future = task->get_future().share();
    Enqueue([task] { (*task)(); });
    return future;
  }

 private:
  friend bool RunOneWorkerJob();  // a browser takes the jobs between frames (platform/web/)
  friend bool platform::WorkerJobsWaiting();
  void Enqueue(std::function<void()> job);
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::thread thread_;  // started with the first job
  bool stop_ = false;
};

}  // namespace engine
