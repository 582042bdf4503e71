// What the frame benchmarks share: the two clocks a frame is timed on, and the distribution of a
// series of frame times as counters (name_mean_ms, name_p95_ms, name_p99_ms, name_max_ms), and a
// save folder of their own.
#pragma once
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"

namespace bench {

// A frame's CPU work is timed on this thread's own clock: on a busy machine, time another process
// took the core from it does not count.
inline double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

inline double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double Mean(const std::vector<double>& ms) {
  double sum = 0;
  for (double m : ms) sum += m;
  return ms.empty() ? 0.0 : sum / static_cast<double>(ms.size());
}

// Sorts `ms` and writes its mean, 95th and 99th percentiles and worst; nothing for no frames.
inline void Distribution(benchmark::State& state, const std::string& name, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters[name + "_mean_ms"] = Mean(ms);
  state.counters[name + "_p95_ms"] = ms[ms.size() * 95 / 100];
  state.counters[name + "_p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters[name + "_max_ms"] = ms.back();
}

// A save folder of the benchmark's own under the system's temporary folder, with the log kept off
// standard output; "" (and the benchmark skipped) when none can be made.
inline std::string BenchSaveFolder(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "stampedo-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder for the save");
    return {};
  }
  engine::Log::ToStdout(false);
  engine::SetDataDir(folder);
  return folder;
}

}  // namespace bench
