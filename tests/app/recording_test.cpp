// Recorded sessions and their replays: a window's scripted session and a headless autopilot
// session replay to the same report and log; a recording cut off anywhere replays up to its last
// whole line; a changed, removed or moved line and another build's file are refused; a replay
// never touches the save of the session it came from; a window keeps its last five recordings.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/build_version.h"
#include "app/recording.h"
#include "engine/runtime/engine.h"
#include "tests/app/run_folder.h"
#include "tests/support/window_runs.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using app_test::Outcome;
using app_test::Stampedo;

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The report without what measures time: the profile and the navigation mesh's build time.
json Untimed(const fs::path& report) {
  json r = json::parse(ReadFile(report), nullptr, false);
  if (!r.is_object()) return r;
  r.erase("profile");
  if (r.contains("freeRun") && r["freeRun"].is_object()) r["freeRun"]["nav"].erase("buildMs");
  return r;
}

// The log without the lines about timing, memory, where the game draws and where files go.
std::vector<std::string> GameLog(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    bool skip = false;
    for (const char* aside : {"First frame of the lobby", "resident memory", "Recording the session to", "Replaying ",
                              "Drawing ", "Screenshot written"})
      skip = skip || line.find(aside) != std::string::npos;
    if (!skip) lines.push_back(line);
  }
  return lines;
}

// The frames in the recording's whole lines.
std::uint64_t WholeFrames(const std::string& text) {
  std::uint64_t frames = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const json line = json::parse(text.substr(start, end - start), nullptr, false);
    if (line.is_object() && line.contains("n")) frames += line["n"].get<std::uint64_t>();
  }
  return frames;
}

using test_support::WindowRuns;

class RecordingTest : public app_test::RunFolderTest {
 protected:
  // Records a session with `args` on the save `save`, then replays it; both must exit 0 with
  // equal reports and logs.
  void RecordAndReplay(const std::string& args, const std::string& name) {
    const fs::path recording = dir / (name + ".jsonl");
    const Outcome session = Stampedo(args + " --data-dir " + Quoted(dir / name) + " --record " + Quoted(recording) +
                                     " --report " + Quoted(dir / (name + "-session.json")));
    ASSERT_EQ(session.exitCode, 0) << session.output;
    const Outcome replay =
        Stampedo("--replay " + Quoted(recording) + " --report " + Quoted(dir / (name + "-replay.json")));
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_NE(replay.output.find("Replaying"), std::string::npos) << replay.output;
    const json recorded = Untimed(dir / (name + "-session.json")), replayed = Untimed(dir / (name + "-replay.json"));
    ASSERT_TRUE(recorded.is_object());
    EXPECT_EQ(recorded, replayed);
    EXPECT_EQ(GameLog(session.output), GameLog(replay.output));
    sessionOutput = session.output;
    sessionReport = recorded;
  }

  // A headless autopilot session's recording and its report.
  fs::path RecordAutopilot(int frames) {
    const fs::path recording = dir / "autopilot.jsonl";
    const Outcome run = Stampedo("--headless --autopilot --frames " + std::to_string(frames) + " --data-dir " +
                                 Quoted(dir / "save") + " --record " + Quoted(recording));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return recording;
  }

  std::string sessionOutput;
  json sessionReport;
};

TEST_F(RecordingTest, AScriptedWindowSessionReplaysToTheSameReportAndLog) {
  // Taps, drags, a focus change, a pick-up, a key and a tap that finds no widget, on the real
  // lengths of a window's frames; a small window, so that a software renderer keeps up.
  WriteFile(dir / "script.jsonl",
            "{\"frame\": 40, \"tap\": [67, 107]}\n"
            "{\"time\": 1.5, \"drag\": {\"from\": [67, 75], \"by\": [37, 0], \"frames\": 30}}\n"
            "{\"time\": 1.6, \"focus\": false}\n"
            "{\"time\": 1.8, \"focus\": true}\n"
            "{\"frame\": 200, \"drag\": {\"from\": [105, 75], \"by\": [-75, 0], \"frames\": 30}}\n"
            "{\"frame\": 300, \"pickup\": \"Horn\"}\n"
            "{\"frame\": 310, \"tap\": \"NoSuchWidget\"}\n"
            "{\"frame\": 320, \"press\": \"H\"}\n");
  {
    const WindowRuns window;
    RecordAndReplay("--frames 400 --size 135x240 --quality 0 --input " + Quoted(dir / "script.jsonl"), "window");
  }
  EXPECT_NE(sessionOutput.find("Drawing in a window"), std::string::npos) << sessionOutput;
  EXPECT_NE(sessionOutput.find("no shown widget is named 'NoSuchWidget'"), std::string::npos) << sessionOutput;
  // The window's frames were not all the same length: the replay had the recorded ones.
  const std::string text = ReadFile(dir / "window.jsonl");
  EXPECT_NE(text.find("\"dt\":["), std::string::npos);
  EXPECT_NE(text.find("\"realStart\":"), std::string::npos);
}

TEST_F(RecordingTest, AHeadlessAutopilotSessionReplaysToTheSameReportAndLog) {
  RecordAndReplay("--headless --autopilot --frames 1500 --seed 5", "autopilot");
  EXPECT_GE(sessionReport["autopilot"]["runsStarted"].get<int>(), 1) << sessionReport.dump();
  EXPECT_GT(sessionReport["damage"]["score"].get<int>(), 0) << sessionReport.dump();
}

TEST_F(RecordingTest, ARecordingCutAnywhereReplaysUpToItsLastWholeLine) {
  const fs::path full = RecordAutopilot(600);
  const std::string text = ReadFile(full);
  const std::size_t headerEnd = text.find('\n') + 1;
  std::mt19937 random(28);
  std::vector<std::size_t> cuts;
  for (int i = 0; i < 3; ++i) cuts.push_back(std::uniform_int_distribution<std::size_t>(headerEnd, text.size() - 1)(random));
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(text.size()));
    const std::string kept = text.substr(0, cut);
    const std::uint64_t frames = WholeFrames(kept);
    WriteFile(dir / "cut.jsonl", kept);
    const Outcome cutReplay = Stampedo("--replay " + Quoted(dir / "cut.jsonl") + " --report " + Quoted(dir / "cut.json"));
    ASSERT_EQ(cutReplay.exitCode, 0) << cutReplay.output;
    EXPECT_NE(cutReplay.output.find("Ran " + std::to_string(frames) + " frames"), std::string::npos) << cutReplay.output;
    // The same as the whole recording's replay stopped after those frames.
    const Outcome stopped = Stampedo("--replay " + Quoted(full) + " --frames " + std::to_string(frames) + " --report " +
                                     Quoted(dir / "stopped.json"));
    ASSERT_EQ(stopped.exitCode, 0) << stopped.output;
    EXPECT_EQ(Untimed(dir / "cut.json"), Untimed(dir / "stopped.json"));
  }
  WriteFile(dir / "header-only.jsonl", text.substr(0, headerEnd - 5));
  const Outcome noHeader = Stampedo("--replay " + Quoted(dir / "header-only.jsonl"));
  EXPECT_EQ(noHeader.exitCode, 1) << noHeader.output;
  EXPECT_NE(noHeader.output.find("no whole first line"), std::string::npos) << noHeader.output;
}

TEST_F(RecordingTest, AChangedRemovedOrMovedLineIsRefusedAndNamed) {
  const fs::path full = RecordAutopilot(300);
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadFile(full));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_GT(lines.size(), 5u);
  auto join = [](const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\n";
    return out;
  };
  std::vector<std::string> changed = lines, removed = lines, moved = lines, garbled = lines;
  const std::size_t digit = changed[2].find_first_of("123456789", changed[2].find("\"n\":"));
  changed[2][digit] = changed[2][digit] == '9' ? '8' : static_cast<char>(changed[2][digit] + 1);
  removed.erase(removed.begin() + 2);
  std::swap(moved[2], moved[3]);
  garbled[2] = "{\"frame\": 61";
  for (const auto& [what, text] : std::map<std::string, std::string>{
           {"changed", join(changed)}, {"removed", join(removed)}, {"moved", join(moved)}, {"garbled", join(garbled)}}) {
    SCOPED_TRACE(what);
    WriteFile(dir / "bad.jsonl", text);
    const Outcome run = Stampedo("--replay " + Quoted(dir / "bad.jsonl") + " --report " + Quoted(dir / "bad.json"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("refused at line 3"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir / "bad.json"));
  }
}

TEST_F(RecordingTest, AReplayNeverTouchesTheSaveOfTheSessionItCameFrom) {
  // The session plays on the default save (this test's own XDG_DATA_HOME) and writes to it.
  const fs::path save = fs::path(std::getenv("XDG_DATA_HOME")) / "stampedo";
  const Outcome session = Stampedo("--headless --autopilot --frames 900 --record " + Quoted(dir / "r.jsonl") +
                                   " --report " + Quoted(dir / "session.json"));
  ASSERT_EQ(session.exitCode, 0) << session.output;
  auto snapshot = [&] {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(save))
      if (e.is_regular_file()) files[e.path().string()] = {ReadFile(e.path()), e.last_write_time()};
    return files;
  };
  const auto before = snapshot();
  ASSERT_FALSE(before.empty());
  const Outcome replay = Stampedo("--replay " + Quoted(dir / "r.jsonl") + " --report " + Quoted(dir / "replay.json"));
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(replay.output.find(save.string()), std::string::npos) << replay.output;
  EXPECT_EQ(Untimed(dir / "session.json")["settings"], Untimed(dir / "replay.json")["settings"]);
}

TEST_F(RecordingTest, AWindowKeepsItsLastFiveRecordingsUnlessToldNot) {
  const fs::path save = dir / "save";
  const WindowRuns window;
  for (int i = 0; i < 6; ++i) {
    const Outcome run = Stampedo("--frames 3 --data-dir " + Quoted(save));
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(save / "recordings")) kept.push_back(e.path());
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 5u);
  const Outcome replay = Stampedo("--replay " + Quoted(kept.back()));
  EXPECT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_NE(replay.output.find("Ran 3 frames"), std::string::npos) << replay.output;

  const Outcome unrecorded = Stampedo("--frames 3 --no-record --data-dir " + Quoted(dir / "other"));
  ASSERT_EQ(unrecorded.exitCode, 0) << unrecorded.output;
  EXPECT_FALSE(fs::exists(dir / "other" / "recordings"));
}

// In-process: every kind of input and awkward lengths and positions come back exactly; a file
// of another build is refused as such.
TEST(RecordingFileTest, EveryEventAndLengthReadsBackExactlyAndAnotherBuildIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("stampedo-recording-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  using engine::InputEvent;
  using K = InputEvent::Kind;
  std::vector<InputEvent> events;
  auto add = [&](K kind, int source = 0, glm::vec2 at = {}, bool hasPosition = false) {
    InputEvent e(kind);
    e.source = source;
    e.position = at;
    e.hasPosition = hasPosition;
    events.push_back(e);
    return &events.back();
  };
  add(K::Down, 0, {283.33334f, 1.0f / 3.0f}, true);
  add(K::Move, -1, {1e-7f, 959.99994f}, true);
  add(K::Up, 12, {}, false);
  add(K::Up, 3, {0.1f, 0.2f}, true);
  add(K::Cancel, 4);
  add(K::CancelAll);
  add(K::KeyDown)->key = engine::Key::F3;
  add(K::KeyUp)->key = engine::Key::Left;
  add(K::Pickup)->text = "Horn \"quoted\" \xc3\xa9";
  add(K::Error)->text = "Input: no shown widget is named 'X' for a tap";
  add(K::Focus)->on = false;
  add(K::Authoring)->on = true;
  add(K::Screen, 0, {720.0f, 1280.5f}, true);
  const std::vector<float> lengths = {1.0f / 60.0f, 0.0167f, 0.5f, 5.0f, 0.0f, 1e-9f, 0.016666668f};

  for (const bool sameBuild : {true, false}) {
    SCOPED_TRACE(sameBuild ? "this build" : "another build");
    const fs::path path = dir / (sameBuild ? "this.jsonl" : "other.jsonl");
    {
      engine::Engine engine;
      app::SessionStart start;
      start.build = sameBuild ? app::BuildVersion() : "another";
      start.settings = {{"mLevel", 3}, {"SoundState", 1}};
      start.seed = 4000000000u;
      app::SessionRecorder recorder;
      std::string error;
      ASSERT_TRUE(recorder.Open(path.string(), start, engine, error)) << error;
      for (std::size_t f = 0; f < 40; ++f) {
        recorder.FrameStarts(lengths[f % lengths.size()]);
        recorder.Event(events[f % events.size()]);
      }
      recorder.Finish(40, true);
    }
    std::string error;
    const auto read = app::ReadRecording(path.string(), error);
    if (!sameBuild) {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find("another build"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(read->ended);
    EXPECT_TRUE(read->bySignal);
    EXPECT_EQ(read->start.seed, 4000000000u);
    EXPECT_EQ(read->start.settings, (std::vector<std::pair<std::string, int>>{{"SoundState", 1}, {"mLevel", 3}}));
    ASSERT_EQ(read->frames.size(), 40u);
    for (std::size_t f = 0; f < 40; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const auto& frame = read->frames[f];
      EXPECT_EQ(frame.seconds, lengths[f % lengths.size()]);
      ASSERT_EQ(frame.events.size(), 1u);
      const InputEvent& got = frame.events[0];
      const InputEvent& want = events[f % events.size()];
      EXPECT_EQ(got.kind, want.kind);
      EXPECT_EQ(got.text, want.text);
      EXPECT_EQ(got.on, want.on);
      EXPECT_EQ(got.key, want.key);
      if (want.kind == K::Down || want.kind == K::Move || want.kind == K::Up || want.kind == K::Cancel) {
        EXPECT_EQ(got.source, want.source);
      }
      if (want.hasPosition) {
        EXPECT_EQ(got.position, want.position);
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
