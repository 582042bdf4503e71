// Command-line options of the executable.
#pragma once
#include <cstdint>
#include <string>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  int frames = 0;             // 0: run until quit (window) or a default length (headless)
  std::uint32_t seed = 1;      // without --seed, a fresh one drawn at launch (app/launch_seed.h)
  bool seedGiven = false;     // --seed was given
  std::string dataDir;        // "" means $XDG_DATA_HOME/stampedo
  bool listNotifications = false;  // print the scheduled reminders and exit
  bool checkContent = false;  // check every content file and catalogue entry, then exit
  std::string input;          // a JSON-lines input script to play
  bool autopilot = false;     // steer and tap by itself
  std::string report;         // write a JSON summary here when the run ends
  std::string screenshot;     // write the last frame drawn here as PNG when the run ends
  std::string shotsDir;       // write a PNG here every `shotEvery` seconds of play
  float shotEvery = 5.0f;
  std::string scene;          // start in this scene of the scene list instead of the boot scene
  bool authoring = false;     // start with the authoring view's guides shown (F1 switches them)
  bool fixedStep = false;     // a window's frames last the fixed frame time too (a run that replays)
  int fastForward = 1;        // with fixedStep: frames run for each one drawn
  bool fps = false;           // show the frame-rate label in the run (F2 switches it in a window)
  int quality = -1;           // the graphics quality level 0 to 4; -1: the game picks by the device's memory
  int levels = 0;             // with the autopilot: quit once this many levels have ended (0: play on)
  bool steer = true;          // --no-steer: the autopilot taps through the panels but never steers
  int balanceRuns = 0;        // --balance: seeded autopilot runs per level template (0: play instead)
  std::string record;         // write a recording of the session here (see app/recording.h)
  bool noRecord = false;      // --no-record: the window keeps no recording of its own
  std::string replay;         // play this recording back headless instead of a session of its own
  int width = 540;            // the window, or the off-screen surface, in pixels
  int height = 960;
};

// The largest --size a run may ask for: a 4K screen's pixels, neither side above kMaxSide.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 4096;
constexpr long kMaxPixels = 3840L * 2160L;
constexpr int kMaxFastForward = 60;

bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
std::string HelpText();

}  // namespace app
