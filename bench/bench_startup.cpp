// Start-up: from the moment the game's process is started to the first drawn frame of the lobby,
// measured from outside as a player would see it, the executable started afresh each time. The
// game says "First frame of the lobby drawn" on standard output right after that frame is drawn.
// Goal: under 300 ms here (phones' own guidance asks for a first frame within 400 ms).
//
// Where the time goes on this machine (Mesa's software GL, 540 x 960 at 4x multisampling), measured
// while other builds kept it busy (load 6 to 17): medians of 212 and 268 ms in two rounds.
//   loading the executable and its libraries      ~12 ms
//   SDL's window and the GL context                70-95 ms (most of it the driver and its LLVM loading)
//   compiling the three shader programs            22-30 ms
//   the boot scene's first frame                   95-135 ms: the driver turns each shader, and the
//                                                  multisample resolve (~45 ms), into machine code on
//                                                  its first draw; the glyph atlas's upload and mip
//                                                  chain take ~10 ms of it
//   the boot scene's second frame (slider full)    10-18 ms
//   the game scene's build and the lobby's frame   30-45 ms (the mesh shader's first draw ~9 ms)
// Content is read on the loader's worker while the boot scene draws, and the glyph atlas is baked
// on a thread of its own while the window opens; neither is on the way to the first frame. Asking
// the driver for mip maps (GenerateMipmap) cost the first frame 130-170 ms, and a lobby asking for
// more samples than the driver gives used to remake every render target.
//
//   build/bench_startup                 draws off-screen
//   xvfb-run -a build/bench_startup     the same in a real window (set STAMPEDO_BENCH_WINDOW=1)
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Sibling(const char* name) {
  std::array<char, 4096> self{};
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string path(self.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + name;
}

// Starts the game and returns the seconds until it reports the lobby's first drawn frame, or a
// negative number when it never does.
double TimeToLobby(const std::string& binary, const std::string& dataDir, bool window) {
  int out[2];
  if (pipe(out) != 0) return -1;
  std::vector<std::string> args = {binary, "--frames", "100000", "--data-dir", dataDir};
  if (!window) {
    args.insert(args.begin() + 1, {"--headless", "--screenshot", dataDir + "/lobby.png"});
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addclose(&files, out[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  close(out[1]);
  double seconds = -1;
  if (spawned == 0) {
    std::string seen;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
      seen.append(buffer, static_cast<std::size_t>(n));
      if (seen.find("First frame of the lobby drawn") != std::string::npos) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  close(out[0]);
  return seconds;
}

void BM_ProcessStartToLobbyFirstFrame(benchmark::State& state) {
  const std::string binary = Sibling("stampedo");
  const std::string dataDir = (std::filesystem::temp_directory_path() / "stampedo-bench-startup").string();
  const char* windowed = std::getenv("STAMPEDO_BENCH_WINDOW");
  const bool window = windowed && *windowed == '1';
  TimeToLobby(binary, dataDir, window);  // a first start makes the save and warms the file cache
  for (auto _ : state) {
    const double s = TimeToLobby(binary, dataDir, window);
    if (s < 0) {
      state.SkipWithError("the game did not report the lobby's first frame");
      break;
    }
    state.SetIterationTime(s);
  }
  state.SetLabel(window ? "window" : "off-screen");
  std::filesystem::remove_all(dataDir);
}
BENCHMARK(BM_ProcessStartToLobbyFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
