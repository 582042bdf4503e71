#include "app/options.h"

#include <charconv>
#include <string_view>

namespace app {
namespace {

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
         "  --frames N        stop after N frames (headless default: 600)\n"
         "  --seed S          seed of the random source, for a reproducible run (default 1)\n"
         "  --data-dir DIR    where the save lives (default $XDG_DATA_HOME/stampedo)\n"
         "  --notifications   list the reminders scheduled on this machine, then exit\n"
         "  --screenshot FILE draw off-screen (no window) and write the last frame to FILE as PNG\n"
         "                    (after --frames frames, default 30)\n"
         "  --authoring       show the authoring view's guides (F1 switches them in a window)\n"
         "  --help            this text\n";
}

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--notifications") {
      out.listNotifications = true;
    } else if (arg == "--headless") {
      out.headless = true;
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
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      out.screenshot = std::string(v);
    } else if (arg == "--authoring") {
      out.authoring = true;
    } else if (arg == "--data-dir") {
      if (!value(v)) return false;
      out.dataDir = std::string(v);
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  return true;
}

}  // namespace app
