// Session recordings: everything a session's course depends on, written as it goes, so that a
// replay (`--replay FILE`) plays the same game frame for frame.
//
// A recording is JSON lines. The first holds the build's version, the options that shape the
// session, the seed, the graphics quality, the stored settings as read at the start, the screen's
// size and whether the authoring view is on. Then each line holds up to kFramesPerLine frames:
//   {"frame": 31, "n": 30, "dt": [167, 166, ...], "in": [[4, "d", -1, 270, 430], ...], "check": "..."}
// "dt" is each frame's length as asked of the engine, in tenths of a millisecond when it is a
// whole number of them, else in seconds exactly (one value for all "n" frames when they are
// equal); "in" is the input that arrived, [frame within the line, what, ...], in its order:
//   "d"/"m" source x y   a finger down / moved (sources: 0-9 scripted, -1 the mouse, 10+ others)
//   "u" source [x y]     lifted (where it is, or at x y)     "c" source   taken away
//   "ca"                 every finger taken away              "kd"/"ku" key   a key down / up
//   "p" item             a pick-up counted                    "e" line     an input error logged
//   "f" bool             focus gained / lost                  "s" w h      the screen's new size
//   "a" bool             the authoring view on / off
// The first frame line of a windowed session also carries "realStart", the real time at its first
// frame. The last line, {"end": {"frames": N, "signal": bool}}, says the session ended there.
// Every line ends with "check", a digest of the line and of the line before, so a damaged,
// changed, removed or moved line is found; a line cut short (a killed session) ends the replay.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "engine/input/input_record.h"
#include "engine/runtime/engine.h"

namespace app {

inline constexpr int kFramesPerLine = 30;      // a killed session loses at most half a second
inline constexpr int kSessionRecordingsKept = 5;

// The unit of the window's frame lengths: it measures them in tenths of a millisecond, so that a
// recording holds them exactly in a few digits.
using FrameTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10000>>;
float FrameSeconds(std::int64_t ticks);

// What a session starts from besides the build and its content.
struct SessionStart {
  std::string build;
  bool window = false;
  std::string scene;
  bool autopilot = false;
  bool steer = true;
  int levels = 0;
  bool fps = false;
  std::uint32_t seed = 0;
  int quality = 0;            // the graphics quality level when the first frame begins
  bool qualityPinned = false; // set by --quality, not by the game from the device's memory
  int systemMB = 0;           // the device's memory as the game reads it
  int graphicsMB = 0;
  std::vector<std::pair<std::string, int>> settings;  // the stored settings, by key
  glm::vec2 screen{540.0f, 960.0f};
  bool authoring = false;
};

// The seed and stored settings now (before the first scene reads them), with `options`. The seed
// is the one the launch gave the random source, whatever chose it.
SessionStart CaptureStart(const Options& options);
// The device as the game will read it, once the window (if any) is open.
void CaptureDevice(SessionStart& start);

// Writes a recording as the session runs; installed as the engine's input recorder while open.
class SessionRecorder final : public engine::InputRecorder {
 public:
  SessionRecorder() = default;
  ~SessionRecorder() override;
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  // Creates `path` and writes the first line; false, with `error` set, when it cannot.
  bool Open(const std::string& path, const SessionStart& start, const engine::Engine& engine, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Writes the frames not yet written and the end line, and closes the file.
  void Finish(std::uint64_t frames, bool bySignal);

  void FrameStarts(float unscaledSeconds) override;
  void Event(const engine::InputEvent& event) override;

 private:
  void CloseFrame();
  void WriteFrames();
  void WriteLine(std::string body);
  void Close();

  std::FILE* file_ = nullptr;
  std::string path_;
  const engine::Engine* engine_ = nullptr;
  std::uint64_t check_ = 0;          // the last line's digest
  bool started_ = false;             // the first frame has begun
  float seconds_ = 0.0f;             // the current frame's length
  std::vector<engine::InputEvent> events_;  // the current frame's input
  std::uint64_t nextFrame_ = 1;      // the first frame of the line being gathered
  std::vector<float> lengths_;       // the line's frames' lengths
  std::string input_;                // the line's "in" entries, comma-separated
  bool realStartWritten_ = false;
};

struct RecordedFrame {
  float seconds = 0.0f;
  std::vector<engine::InputEvent> events;
};

struct Recording {
  SessionStart start;
  std::vector<RecordedFrame> frames;
  std::optional<double> realStart;
  bool ended = false;     // the end line was read
  bool bySignal = false;  // the session was stopped by a signal
  bool cut = false;       // the file ends inside a line (a killed session)
};

// Reads and checks a recording; nullopt, with `error` naming the file and the line, when it comes
// from another build or a line is damaged.
std::optional<Recording> ReadRecording(const std::string& path, std::string& error);

// A new file name for a window's own recording in `folder` (created if missing), leaving room
// for it among the kSessionRecordingsKept newest: the oldest beyond those are removed.
std::optional<std::string> NewSessionRecording(const std::string& folder, std::string& error);

}  // namespace app
