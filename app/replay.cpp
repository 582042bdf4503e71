#include "app/replay.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/asset_loader.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/input/input_record.h"
#include "engine/runtime/log.h"
#include "engine/store/store.h"

namespace app {

Replay::~Replay() {
  if (folder_.empty()) return;
  engine::Store::Close();  // the save goes with its folder
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

bool Replay::Load(const std::string& path, std::string& error) {
  auto read = ReadRecording(path, error);
  if (!read) return false;
  recording_ = std::move(*read);
  path_ = path;
  std::error_code ec;
  std::string folder = (std::filesystem::temp_directory_path(ec) / "stampedo-replay-XXXXXX").string();
  if (ec || !mkdtemp(folder.data())) {
    error = "cannot make a save folder for the replay in the temporary folder";
    return false;
  }
  folder_ = folder;
  // The device the session ran on, so that the game picks the quality it picked there.
  auto device = std::make_unique<engine::RecordingDeviceInfo>();
  device->systemMB = recording_.start.systemMB;
  device->graphicsMB = recording_.start.graphicsMB;
  device->quality = recording_.start.quality;
  engine::DeviceServices::Install(std::move(device));
  return true;
}

Options Replay::SessionOptions(const Options& asked) const {
  const SessionStart& s = recording_.start;
  Options o;
  o.headless = true;
  o.dataDir = folder_;
  o.seed = s.seed;
  o.seedGiven = true;
  o.quality = s.qualityPinned ? s.quality : -1;
  o.scene = s.scene;
  o.autopilot = s.autopilot;  // it plays along for its counts and lines; the recording holds its fingers
  o.steer = s.steer;
  o.levels = s.levels;
  o.fps = s.fps;
  o.authoring = s.authoring;
  o.width = std::max(1, static_cast<int>(s.screen.x));
  o.height = std::max(1, static_cast<int>(s.screen.y));
  o.noRecord = true;
  o.replay = path_;
  o.report = asked.report;
  o.screenshot = asked.screenshot;
  o.shotsDir = asked.shotsDir;
  o.shotEvery = asked.shotEvery;
  const auto recorded = static_cast<int>(std::min<std::uint64_t>(FramesRecorded(), 1u << 30));
  o.frames = asked.frames > 0 ? std::min(asked.frames, recorded) : recorded;
  return o;
}

void Replay::RestoreSettings() const {
  for (const auto& [key, value] : recording_.start.settings) engine::Store::SetInt(key, value);
  engine::Store::Save();
}

void Replay::Begin(engine::Engine& engine) const {
  // A recorded window took its loader at this point (to wait for its reads); so does its replay,
  // so that the services run in the same order.
  if (recording_.start.window) engine::AssetLoader::Get().SetWaitForReads(true);
  engine::InputRecording::StartPlayback();
  engine::Input::SetScreenSize(recording_.start.screen);
  engine.SetAuthoringView(recording_.start.authoring);
  if (recording_.realStart) engine.SetRealTimeStart(*recording_.realStart);
  std::string how = std::to_string(FramesRecorded()) + " frames";
  if (recording_.cut) how += ", up to its last whole line (the session was cut off)";
  else if (!recording_.ended) how += " (the session did not end it)";
  engine::Log::Info("Replaying " + path_ + ": " + how);
}

void Replay::Frame(engine::Engine& engine) {
  if (next_ >= recording_.frames.size()) {
    engine.Frame();
    return;
  }
  RecordedFrame& frame = recording_.frames[next_++];
  engine::InputRecording::Queue(std::move(frame.events));
  engine.Frame(frame.seconds);
}

}  // namespace app
