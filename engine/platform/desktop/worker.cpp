#include "engine/assets/worker.h"

namespace engine {

Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();  // their futures report a broken promise to anyone still waiting
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Worker::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void Worker::Run() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();  // packaged tasks keep their own exceptions
  }
}

namespace platform {
void RunJobsUntil(const std::function<bool()>&) {}  // the worker's thread runs them
}  // namespace platform

}  // namespace engine
