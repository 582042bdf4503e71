// A whole session as a player plays it: the shipped game from the boot scene, played by the
// autopilot headless for STAMPEDO_BENCH_LEVELS levels (default 20) on one seed, level changes
// included. Each frame is the whole of its CPU work, as in bench_smash: the engine's frame and the
// draw lists gathered for the phone's screen. The counters give the distribution of the frames
// (mean, 95th and 99th percentile, worst), on the thread's CPU clock (`cpu_*`: what the frames
// cost) and on the wall clock (`wall_*`: what a player waits for; on a core held to a share of its
// speed, see scripts/phone_bench.sh, this is the figure that counts), and the worst of each of the
// engine's phases (wall clock, `worst_<phase>_ms`). `levels`, `completed` and `faults` show that
// the session was played. With STAMPEDO_BENCH_SLOW_MS set, every frame whose CPU time passes it is
// listed on standard error with what each phase took in it (wall clock), to find what a hitch is.
// The worst CPU frame is also given by where it falls around a level change: `cpu_load_max_ms`
// (the frames that load a scene), `cpu_after_load_max_ms` (the frames after one, where the level's
// template is built ahead, arrives and starts) and `cpu_other_max_ms` (every other frame).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "bench/frame_times.h"
#include "engine/input/input.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "game/game.h"

namespace {

int LevelsWanted() {
  const char* text = std::getenv("STAMPEDO_BENCH_LEVELS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 20;
}

double SlowFrameMs() {
  const char* text = std::getenv("STAMPEDO_BENCH_SLOW_MS");
  return text ? std::atof(text) : 0.0;
}

// The phases' totals so far, to take one frame's share of each as a difference.
std::vector<double> PhaseTotals(const engine::FrameProfile& profile) {
  std::vector<double> totals;
  for (std::size_t p = 0; p < engine::kPhaseCount; ++p) totals.push_back(profile.Of(static_cast<engine::Phase>(p)).totalMs);
  return totals;
}

void ListSlowFrame(int frame, double cpuMs, double drawListMs, const std::vector<double>& before,
                   const std::vector<double>& after) {
  std::fprintf(stderr, "slow frame %d: cpu %.2f ms; gathering the draw list %.2f;", frame, cpuMs, drawListMs);
  for (std::size_t p = 0; p < engine::kPhaseCount; ++p)
    if (const double ms = after[p] - before[p]; ms >= 0.05)
      std::fprintf(stderr, " %s %.2f", engine::PhaseName(static_cast<engine::Phase>(p)), ms);
  std::fprintf(stderr, "\n");
}


void BM_AutopilotSession(benchmark::State& state) {
  const std::string folder = bench::BenchSaveFolder(state);
  if (folder.empty()) return;
  engine::Store::Open(folder);
  engine::Catalogue::Reload();
  engine::Input::SetScreenSize({540, 960});
  // The game bakes the text's glyph atlas on a worker while its window opens, so its first frame
  // finds it made; headless there is no window to wait for, so it is baked here, before the frames.
  engine::Font::Default();
  const int levels = LevelsWanted();
  const double slow = SlowFrameMs();
  std::vector<double> cpu, wall;
  // After a load: the asynchronous copy of the level arrives a few frames later, once its track
  // is built ahead; a few more cover what its arrival sets going.
  constexpr int kFramesAfterLoad = 12;
  double loadMax = 0.0, afterLoadMax = 0.0, otherMax = 0.0;
  engine::DrawList list;
  for (auto _ : state) {
    engine::Random::SetSeed(1);
    engine::Engine engine;
    if (!game::RegisterScenes(engine) || engine.BuildList().empty() || !engine.LoadSceneNow(engine.BuildList().front())) {
      state.SkipWithError("the shipped game does not load");
      return;
    }
    app::Autopilot& autopilot = engine.AddSystem<app::Autopilot>();
    autopilot.StopAfterLevels(levels);
    // The autopilot's own guard: five minutes of game time a level.
    const int limit = levels * 60 * 300;
    int sinceLoad = kFramesAfterLoad + 1;
    for (int frame = 0; frame < limit && !engine.QuitRequested(); ++frame) {
      const std::uint64_t loads = engine.SceneLoadCount();
      const std::vector<double> before = slow > 0.0 ? PhaseTotals(engine.Profile()) : std::vector<double>{};
      const double w = bench::WallMs();
      const double c = bench::ThreadMs();
      engine.Frame();
      const double gatherStart = bench::ThreadMs();
      engine::BuildDrawList(engine.ActiveScene(), engine::Input::ScreenSize(), engine::Font::Default(), list);
      benchmark::DoNotOptimize(list.opaque.data());
      const double gatherMs = bench::ThreadMs() - gatherStart;
      cpu.push_back(bench::ThreadMs() - c);
      wall.push_back(bench::WallMs() - w);
      sinceLoad = engine.SceneLoadCount() != loads ? 0 : sinceLoad + 1;
      double& worst = sinceLoad == 0 ? loadMax : sinceLoad <= kFramesAfterLoad ? afterLoadMax : otherMax;
      worst = std::max(worst, cpu.back());
      if (slow > 0.0 && cpu.back() > slow) ListSlowFrame(frame, cpu.back(), gatherMs, before, PhaseTotals(engine.Profile()));
    }
    state.counters["levels"] = autopilot.LevelsCompleted() + autopilot.LevelsFailed();
    state.counters["completed"] = autopilot.LevelsCompleted();
    state.counters["frames"] = static_cast<double>(cpu.size());
    state.counters["faults"] = static_cast<double>(engine::Log::ErrorCount());
    for (std::size_t p = 0; p < engine::kPhaseCount; ++p) {
      const auto phase = static_cast<engine::Phase>(p);
      state.counters[std::string("worst_") + engine::PhaseName(phase) + "_ms"] = engine.Profile().Of(phase).maxMs;
    }
  }
  state.counters["cpu_load_max_ms"] = loadMax;
  state.counters["cpu_after_load_max_ms"] = afterLoadMax;
  state.counters["cpu_other_max_ms"] = otherMax;
  bench::Distribution(state, "cpu", cpu);
  bench::Distribution(state, "wall", wall);
  engine::Store::Close();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AutopilotSession)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
