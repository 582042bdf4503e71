// Command-line options of the executable.
#pragma once
#include <cstdint>
#include <string>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  int frames = 0;             // 0: run until quit (window) or a default length (headless)
  std::uint32_t seed = 1;
  std::string dataDir;        // "" means $XDG_DATA_HOME/stampedo
  bool listNotifications = false;  // print the scheduled reminders and exit
  std::string screenshot;     // draw off-screen and write this PNG, then stop
  bool authoring = false;     // start with the authoring view's guides shown (F1 switches them)
};

bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
std::string HelpText();

}  // namespace app
