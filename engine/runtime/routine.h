// Routines: resumable sequences written as C++20 coroutines that a component starts.
//
//   engine::Routine Fade(Door* self) {          // or a member function returning Routine
//     co_await engine::WaitSeconds{1.5f};       // scaled game time
//     co_await engine::NextFrame{};
//     co_await engine::EndOfFrame{};
//     co_await engine::WaitRealSeconds{0.1f};   // real time, unaffected by the time scale
//   }
//
// The first pass runs at once inside StartRoutine. NextFrame and the timed waits resume at step 5
// of a later frame than the one they began in (so WaitSeconds{0} means the next frame); EndOfFrame
// resumes at step 8 of the same frame. A routine ends when its body returns, when it is stopped
// (stopping a routine from inside itself takes effect at its next wait), or when its component or
// the component's object is destroyed. Disabling the component does not pause it. A fault raised
// inside a routine is logged and ends that routine.
#pragma once
#include "engine/runtime/coroutine.h"
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, EndOfFrame, ScaledSeconds, RealSeconds, Until };

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> condition;  // checked once per frame with the next-frame waits
};

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    float seconds = 0.0f;
    std::function<bool()> condition;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    co::suspend_always await_transform(NextFrame) { return Set(WaitKind::NextFrame, 0); }
    co::suspend_always await_transform(EndOfFrame) { return Set(WaitKind::EndOfFrame, 0); }
    co::suspend_always await_transform(WaitSeconds w) { return Set(WaitKind::ScaledSeconds, w.seconds); }
    co::suspend_always await_transform(WaitRealSeconds w) { return Set(WaitKind::RealSeconds, w.seconds); }
    co::suspend_always await_transform(WaitUntil w) {
      condition = std::move(w.condition);
      return Set(WaitKind::Until, 0);
    }

   private:
    co::suspend_always Set(WaitKind k, float s) {
      wait = k;
      seconds = s;
      return {};
    }
  };
  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace engine
