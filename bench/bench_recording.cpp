// Session recordings (app/recording.h): what one costs. "PlayedMinute" plays a minute of the
// shipped game as a window would (frames of a 60 Hz display, a little uneven) with the autopilot
// steering a finger nearly every frame of a run, recorded as `stampedo` records it:
// `kb_per_minute` is the recording's size (goal: under 50 KB a minute of ordinary play) and
// `recorder_us_per_frame` the time the recorder took in those frames (goal: under 10 µs).
// "RecorderFrame" is the recorder alone on a frame with a finger's move, the common case.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "app/autopilot.h"
#include "app/recording.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "game/game.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Folder {
  fs::path dir = fs::temp_directory_path() / ("stampedo-bench-recording-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(dir); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Times what the engine hands the recorder.
class Timed final : public engine::InputRecorder {
 public:
  explicit Timed(app::SessionRecorder& inner) : inner_(inner) {}
  void FrameStarts(float seconds) override {
    const auto t = Clock::now();
    inner_.FrameStarts(seconds);
    spent += Clock::now() - t;
  }
  void Event(const engine::InputEvent& e) override {
    const auto t = Clock::now();
    inner_.Event(e);
    spent += Clock::now() - t;
  }
  Clock::duration spent{};

 private:
  app::SessionRecorder& inner_;
};

void PlayedMinute(benchmark::State& state) {
  engine::Log::ToStdout(false);
  for (auto _ : state) {
    Folder folder;
    engine::SetDataDir(folder.dir.string());
    engine::Store::Open(folder.dir.string());
    engine::Catalogue::Reload();
    engine::Random::SetSeed(1);
    double kb = 0.0, usPerFrame = 0.0;
    {
      engine::Engine engine(engine::EngineSettings{});
      game::RegisterScenes(engine);
      engine.AddSystem<app::Autopilot>();
      engine.LoadSceneNow(engine.BuildList().front());
      app::SessionRecorder recorder;
      app::Options options;
      options.autopilot = true;
      std::string error;
      const fs::path path = folder.dir / "minute.jsonl";
      if (!recorder.Open(path.string(), app::CaptureStart(options), engine, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      Timed timed(recorder);
      engine::InputRecording::SetRecorder(&timed);
      std::mt19937 jitter(7);
      constexpr int kFrames = 60 * 60;
      for (int i = 0; i < kFrames; ++i) engine.Frame(app::FrameSeconds(166 + static_cast<int>(jitter() % 3)));
      const auto t = Clock::now();
      recorder.Finish(kFrames, false);
      timed.spent += Clock::now() - t;
      engine::InputRecording::SetRecorder(nullptr);
      kb = static_cast<double>(fs::file_size(path)) / 1024.0;
      usPerFrame = std::chrono::duration<double, std::micro>(timed.spent).count() / kFrames;
    }
    engine::Store::Close();
    state.counters["kb_per_minute"] = kb;
    state.counters["recorder_us_per_frame"] = usPerFrame;
  }
}

void RecorderFrame(benchmark::State& state) {
  Folder folder;
  engine::Engine engine(engine::EngineSettings{});
  app::SessionRecorder recorder;
  std::string error;
  if (!recorder.Open((folder.dir / "frames.jsonl").string(), app::SessionStart{}, engine, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::InputEvent move(engine::InputEvent::Kind::Move);
  float x = 270.0f;
  for (auto _ : state) {
    recorder.FrameStarts(app::FrameSeconds(167));
    x += 1.37f;
    if (x > 500.0f) x = 40.0f;
    move.position = {x, 288.0f};
    recorder.Event(move);
  }
  recorder.Finish(state.iterations(), false);
}

BENCHMARK(PlayedMinute)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RecorderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
