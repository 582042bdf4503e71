// A whole level build from the game's content: the level template copied into the scene, which
// lays its eleven tiles (difficulty row, planning, copies placed and parented), builds the
// level's Bezier path through the tiles, and at its first frame places the ramp vehicle.
// Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/path/bezier_path.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/template_ref.h"
#include "game/level/level_manager.h"

namespace {

void BM_LevelBuild(benchmark::State& state) {
  engine::Log::ToStdout(false);
  engine::Engine engine;
  engine.RegisterScene("MainGame", [](engine::Scene& s) { s.CreateObject("LevelController"); });
  engine.LoadSceneNow("MainGame");
  const int level = static_cast<int>(state.range(0));
  const engine::TemplateRef levelTemplate("levels/level_" + std::to_string(level));
  if (!levelTemplate.Get()) {
    state.SkipWithError("the level template cannot be read");
    return;
  }
  engine::Object& parent = *engine.ActiveScene().Find("LevelController");
  std::uint32_t seed = 1;
  double pathLength = 0.0;
  for (auto _ : state) {
    engine::Random::SetSeed(seed++);
    engine::Object& copy = engine.ActiveScene().Instantiate(*levelTemplate, {0, 0, 0}, engine::kIdentity, &parent);
    auto* path = copy.GetComponentInChildren<engine::BezierPath>();
    pathLength += path ? path->Length() : 0.0f;  // the curve is built on first use
    engine.Frame();                              // the ramp vehicle and the groups before their first frame
    state.PauseTiming();
    for (engine::Object* root : std::vector<engine::Object*>(engine.ActiveScene().Roots()))
      if (root != &parent) engine::Destroy(*root);
    engine::Destroy(copy);
    engine.Frame();
    state.ResumeTiming();
  }
  state.counters["pathLength"] = pathLength / static_cast<double>(state.iterations());
  state.counters["errors"] = static_cast<double>(engine::Log::ErrorCount());
}

}  // namespace

BENCHMARK(BM_LevelBuild)->Arg(0)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
