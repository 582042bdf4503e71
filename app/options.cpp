#include "app/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace app {
namespace {

// Equals 18,000 frames at 60 a second. With --levels capped at 100,000 the product below reaches
// at most 1,800,000,000, which still fits a 32-bit int; raising either number needs that sum done
// again.
constexpr int kFramesPerLevelGuard = 60 * 60 * 5;  // five minutes of game time a level

// Succeeds only when the whole text is one number: "12" passes, while "12x", " 12", "+12" and ""
// fail. After "12x" the output already holds 12, so a caller must not use it once this returns
// false.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string HelpText() {
  return "usage: stampedo [options]\n"
         "  --headless        play without a window or GPU; the log goes to standard output\n"
         "  --frames N        stop after N frames (headless default: 600, one frame = 1/60 s)\n"
         "  --seed S          seed of the random source, for a reproducible run (default: a fresh\n"
         "                    one at each launch, logged as \"Seed N\" and in the --report)\n"
         "  --data-dir DIR    where the save lives (default $XDG_DATA_HOME/stampedo)\n"
         "  --input FILE      play a script of touches, taps and keys (JSON lines; see README.md)\n"
         "  --autopilot       steer towards the things ahead and tap through the panels by itself\n"
         "  --report FILE     write a JSON summary of the game's state when the run ends\n"
         "  --screenshot FILE write the last frame drawn as PNG when the run ends (drawn off-screen\n"
         "                    when --headless or when no window can open)\n"
         "  --shots DIR       write a PNG into DIR every few seconds of play (see --shot-every)\n"
         "  --shot-every S    seconds between --shots pictures (default 5)\n"
         "  --size WxH        window or off-screen size in pixels (default 540x960, a phone upright;\n"
         "                    64 to 4096 each, at most 3840x2160 pixels in all)\n"
         "  --authoring       show the authoring view's guides (F1 switches them in a window)\n"
         "  --scene NAME      start in that scene of content/scene_list.json instead of the boot scene\n"
         "                    (Boot, MainGame, or FreeRun: the open course of the locomotion bull)\n"
         "  --notifications   list the reminders kept in the data folder (read only), then exit\n"
         "  --fps             show the frame rate in the run (F2 switches it in a window)\n"
         "  --fixed-step      every frame lasts 1/60 s of game time also in a window (as headless),\n"
         "                    however long it takes to draw\n"
         "  --fast-forward N  with --fixed-step: run N frames for each one drawn (1 to 60), so a run\n"
         "                    goes on N times faster where drawing is slow\n"
         "  --quality N       graphics quality 0 (cheapest) to 4 (finest) for this run, instead of\n"
         "                    the level the game picks from the device's memory\n"
         "  --check-content   read, check and build every content file and catalogue entry once;\n"
         "                    list every error with its file and path, exit 1 on any\n"
         "  --levels N        with --autopilot: quit once N levels have ended (failed or complete)\n"
         "  --no-steer        with --autopilot or --balance: never steer, only tap through the panels\n"
         "  --balance RUNS    play RUNS seeded autopilot runs of each level template 0-9 headless,\n"
         "                    several at once, and print a table of the damage reached (with\n"
         "                    --report FILE, also as JSON)\n"
         "  --record FILE     write a recording of the session to FILE as it runs (a window also\n"
         "                    keeps its last five in the save folder's recordings/ by itself)\n"
         "  --no-record       the window keeps no recording of its own\n"
         "  --replay FILE     play a recording back headless, frame for frame, on a save of its own;\n"
         "                    with --report, --shots, --shot-every, --screenshot and --frames only\n"
         "  --help            this text\n"
         "exit status: 0 done (also when stopped by SIGINT, SIGTERM or SIGHUP, saved and reported);\n"
         "1 a failure at run time (content, save, report or screenshot; the reason is printed);\n"
         "2 a bad command line\n";
}

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  std::string_view notWithReplay;  // an option a replay takes from its recording instead
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (notWithReplay.empty() && arg != "--replay" && arg != "--report" && arg != "--shots" && arg != "--shot-every" &&
        arg != "--screenshot" && arg != "--frames")
      notWithReplay = arg;
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      // `--data-dir --frames 5`: the value was forgotten, and the next option would be taken for it.
      if (v.size() > 1 && v[0] == '-' && v[1] == '-') {
        error = std::string(arg) + " needs a value, not the option '" + std::string(v) + "'";
        return false;
      }
      return true;
    };
    auto text = [&](std::string& into) {
      std::string_view v;
      if (!value(v)) return false;
      if (v.empty()) {
        error = std::string(arg) + " needs a non-empty value";
        return false;
      }
      into = std::string(v);
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--notifications") {
      out.listNotifications = true;
    } else if (arg == "--fixed-step") {
      out.fixedStep = true;
    } else if (arg == "--fast-forward") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.fastForward) || out.fastForward < 1 || out.fastForward > kMaxFastForward) {
        error = "--fast-forward takes a whole number of frames from 1 to " + std::to_string(kMaxFastForward) +
                ", not '" + std::string(v) + "'";
        return false;
      }
    } else if (arg == "--fps") {
      out.fps = true;
    } else if (arg == "--quality") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.quality) || out.quality < 0 || out.quality > 4) {
        error = "--quality takes a level from 0 to 4, not '" + std::string(v) + "'";
        return false;
      }
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--autopilot") {
      out.autopilot = true;
    } else if (arg == "--authoring") {
      out.authoring = true;
    } else if (arg == "--no-steer") {
      out.steer = false;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.frames) || out.frames < 0) {
        error = "--frames takes a whole number of frames, not '" + std::string(v) + "'";
        return false;
      }
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.seed)) {
        error = "--seed takes a whole number from 0 to 4294967295, not '" + std::string(v) + "'";
        return false;
      }
      out.seedGiven = true;
    } else if (arg == "--scene") {
      if (!text(out.scene)) return false;
    } else if (arg == "--check-content") {
      out.checkContent = true;
    } else if (arg == "--data-dir") {
      if (!text(out.dataDir)) return false;
    } else if (arg == "--input") {
      if (!text(out.input)) return false;
    } else if (arg == "--report") {
      if (!text(out.report)) return false;
    } else if (arg == "--screenshot") {
      if (!text(out.screenshot)) return false;
    } else if (arg == "--shots") {
      if (!text(out.shotsDir)) return false;
    } else if (arg == "--record") {
      if (!text(out.record)) return false;
    } else if (arg == "--replay") {
      if (!text(out.replay)) return false;
    } else if (arg == "--no-record") {
      out.noRecord = true;
    } else if (arg == "--levels" || arg == "--balance") {
      if (!value(v)) return false;
      int n = 0;
      if (!ParseNumber(v, n) || n < 1 || n > 100000) {
        error = std::string(arg) + " takes a whole number from 1 to 100000, not '" + std::string(v) + "'";
        return false;
      }
      (arg == "--levels" ? out.levels : out.balanceRuns) = n;
    } else if (arg == "--shot-every") {
      if (!value(v)) return false;
      float s = 0.0f;
      if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.1f) {
        error = "--shot-every takes seconds, 0.1 or more, not '" + std::string(v) + "'";
        return false;
      }
      out.shotEvery = s;
    } else if (arg == "--size") {
      if (!value(v)) return false;
      const auto x = v.find('x');
      int w = 0, h = 0;
      // Bounded before anything opens: a surface far beyond a screen takes gigabytes and minutes
      // to set up, and some drivers fail inside rather than refuse it.
      if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) ||
          w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide || static_cast<long>(w) * h > kMaxPixels) {
        error = "--size takes WIDTHxHEIGHT in pixels, " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
                " each and at most " + std::to_string(kMaxPixels) + " pixels in all (3840x2160), not '" +
                std::string(v) + "'";
        return false;
      }
      out.width = w;
      out.height = h;
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  if (!out.replay.empty() && !notWithReplay.empty()) {
    error = "--replay takes the session's options from its recording; " + std::string(notWithReplay) +
            " cannot go with it (only --report, --shots, --shot-every, --screenshot and --frames can)";
    return false;
  }
  if (!out.steer && !out.autopilot && out.balanceRuns == 0) {
    error = "--no-steer tells the autopilot how to play; add --autopilot";
    return false;
  }
  if (out.fastForward > 1 && !out.fixedStep) {
    error = "--fast-forward runs frames of the fixed length; add --fixed-step";
    return false;
  }
  if (out.levels > 0 && !out.autopilot) {
    error = "--levels counts the autopilot's levels; add --autopilot";
    return false;
  }
  // Levels end when they end: the frame count is only a guard against a run that never does.
  if (out.levels > 0 && out.frames == 0) out.frames = out.levels * kFramesPerLevelGuard;
  if (!out.input.empty() && out.autopilot) {
    error = "--input and --autopilot both drive the fingers; choose one";
    return false;
  }
  return true;
}

}  // namespace app
