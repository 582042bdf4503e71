#include "engine/runtime/log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;  // asset workers may report parse errors from their thread
  bool toStdout = true;
  bool capture = true;
  std::FILE* file = nullptr;
  std::vector<std::string> captured;
  std::size_t errors = 0;
};

// The line that arrives at a full capture drops 50,000 and is then added, leaving 50,001.
constexpr std::size_t kCaptureLimit = 100000;

LogState& State() {
  static LogState state;
  return state;
}

void Write(LogLevel level, std::string_view line) {
  std::string text;
  if (level == LogLevel::Warning) text = "Warning: ";
  if (level == LogLevel::Error) text = "Error: ";
  text.append(line);
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (level == LogLevel::Error) ++s.errors;
  if (s.toStdout) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  if (s.file) {
    std::fwrite(text.data(), 1, text.size(), s.file);
    std::fputc('\n', s.file);
    std::fflush(s.file);
  }
  if (!s.capture) return;
  // A long session must not grow without bound: past the limit the oldest half goes.
  if (s.captured.size() >= kCaptureLimit)
    s.captured.erase(s.captured.begin(), s.captured.begin() + kCaptureLimit / 2);
  s.captured.push_back(std::move(text));
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::ToStdout(bool on) {
  std::lock_guard lock(State().mutex);
  State().toStdout = on;
}

bool Log::ToFile(const std::string& path) {
  std::lock_guard lock(State().mutex);
  // The old file is closed before the new one is opened, so a failed open leaves no log file at
  // all.
  if (State().file) std::fclose(State().file);
  State().file = std::fopen(path.c_str(), "a");
  return State().file != nullptr;
}

void Log::CloseFile() {
  std::lock_guard lock(State().mutex);
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
}

void Log::Capture(bool on) {
  std::lock_guard lock(State().mutex);
  State().capture = on;
  if (!on) std::vector<std::string>().swap(State().captured);  // its memory goes too
}

const std::vector<std::string>& Log::Captured() { return State().captured; }

// Only the lines go; the error count is separate and stays until ResetCounts.
void Log::ClearCapture() {
  std::lock_guard lock(State().mutex);
  State().captured.clear();
}

bool Log::Contains(std::string_view text) { return CountContaining(text) > 0; }

std::size_t Log::CountContaining(std::string_view text) {
  std::lock_guard lock(State().mutex);
  std::size_t n = 0;
  for (const auto& line : State().captured)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

std::size_t Log::ErrorCount() {
  std::lock_guard lock(State().mutex);
  return State().errors;
}

void Log::ResetCounts() {
  std::lock_guard lock(State().mutex);
  State().errors = 0;
}

}  // namespace engine
