// Playing a recording back (`--replay FILE`): headless, on a save folder of its own that goes
// when the replay ends, with the recorded session's options, seed, quality, stored settings,
// screen, frame lengths and input.
#pragma once
#include <cstdint>
#include <string>

#include "app/options.h"
#include "app/recording.h"
#include "engine/runtime/engine.h"

namespace app {

class Replay {
 public:
  Replay() = default;
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // Reads the recording, makes the replay's save folder and puts the recorded device's memory
  // and quality in place of this one's; false, with `error` set, when it cannot.
  bool Load(const std::string& path, std::string& error);
  // The recorded session's options, headless, on the replay's own save folder; the report,
  // pictures and frame limit are the replay's own (a limit only stops it early).
  Options SessionOptions(const Options& asked) const;
  // Before the first scene: the stored settings as the session read them at its start.
  void RestoreSettings() const;
  // After set-up, before the first frame: playback replaces every source of input.
  void Begin(engine::Engine& engine) const;
  // Runs the next recorded frame with its length and input.
  void Frame(engine::Engine& engine);
  std::uint64_t FramesRecorded() const { return recording_.frames.size(); }
  // The session ended by a signal after `frames` frames, as this replay did.
  bool StoppedBySignal(std::uint64_t frames) const { return recording_.bySignal && frames == FramesRecorded(); }

 private:
  Recording recording_;
  std::string path_;
  std::string folder_;  // the replay's save
  std::size_t next_ = 0;
};

}  // namespace app
