// The run's summary for tests and QA scripts, as JSON (its shape is in README.md): the active
// scene, the five panels, the text of every visible label, the stored settings, the damage score
// and target, the rig's distance and speed, the frame count and the number of fault lines logged.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/runtime/engine.h"

namespace app {

struct RunFacts {
  std::uint64_t frames = 0;
  std::uint32_t seed = 0;
  bool quitBySignal = false;
  bool settingsSaved = true;  // the last save kept the run's settings (or the save is read-only)
  int runsStarted = -1;  // the autopilot's counts; -1 without the autopilot
  int levelsCompleted = -1;
  int levelsFailed = -1;
  int rageModes = -1;    // rage modes the autopilot saw start
};

nlohmann::json BuildReport(engine::Engine& engine, const RunFacts& facts);
// The frame's profile: per phase (and "frame", the whole), {"meanMs": F, "maxMs": F}.
nlohmann::json ProfileReport(const engine::FrameProfile& profile);
class Autopilot;
// One line on how the autopilot's run went, for the log.
std::string Summary(engine::Engine& engine, const Autopilot& autopilot);

// Writes the report; false, with `error` set, when the file cannot be written.
bool WriteReport(const std::string& path, const nlohmann::json& report, std::string& error);

}  // namespace app
