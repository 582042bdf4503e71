// For the copies of the game that draw in a window: Mesa keeps a few allocations in globals that
// the leak checker of a sanitizer build reports once its libraries unload at exit (see
// tests/render/gl_driver_pin.cpp, which pins the driver in the test binary; the game does not), so
// while one of these lives, those copies leave leak checking to the headless ones.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class WindowRuns {
 public:
  WindowRuns() {
    if (const char* now = std::getenv("ASAN_OPTIONS")) old_ = now;
    setenv("ASAN_OPTIONS", (old_ ? *old_ + ":" : std::string()).append("detect_leaks=0").c_str(), 1);
  }
  ~WindowRuns() {
    if (old_) setenv("ASAN_OPTIONS", old_->c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
  }
  WindowRuns(const WindowRuns&) = delete;
  WindowRuns& operator=(const WindowRuns&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace test_support
