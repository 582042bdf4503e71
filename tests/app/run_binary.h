// Runs the game executable the way a player's shell or a QA script would, and keeps what it says.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace app_test {

// The game binary sits next to the test binary in the build folder.
inline std::string GameBinary() {
  std::array<char, 4096> self{};
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string path(self.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "stampedo";
}

struct Outcome {
  int exitCode;
  std::string output;
};

// Runs the binary with the given (already quoted) arguments exactly; output is stdout and stderr
// together.
inline Outcome StampedoUnseeded(const std::string& args) {
  const std::string command = "'" + GameBinary() + "' " + args + " 2>&1";
  Outcome run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The same on seed 1 unless the arguments name a seed: a launch without one draws a fresh seed,
// and a test's outcome must not depend on the launch. A replay takes its seed from its recording.
inline Outcome Stampedo(const std::string& args) {
  const bool seeded = args.find("--seed") != std::string::npos || args.find("--replay") != std::string::npos;
  return StampedoUnseeded(seeded ? args : "--seed 1 " + args);
}

}  // namespace app_test
