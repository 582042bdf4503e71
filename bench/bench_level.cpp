// A whole level build: the track generator's creation step (difficulty row, planning, eleven
// template copies placed and parented) and its first frame (the ramp vehicle). Goal: < 10 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "game/level/path_spawn_points.h"
#include "tests/game/level/level_fixtures.h"

using namespace level_test;

namespace {

constexpr int kPropsPerTile = 24;  // a dressed tile: props, spawn points and groups

std::unique_ptr<engine::CodeTemplate> DressedTile(const std::string& name, float length, bool ramp = false) {
  return std::make_unique<engine::CodeTemplate>(name, [=](engine::Scene& scene, engine::Object* parent) -> engine::Object& {
    engine::Object& root = MakeTileRoot(scene, parent, name, length);
    auto& points = root.AddComponent<game::PathSpawnPoints>();
    engine::Object& groups = scene.CreateObject("Groups", &root);
    auto& single = groups.AddComponent<game::PathSingleSpawnPoints>();
    for (int i = 0; i < kPropsPerTile; ++i) {
      engine::Object& prop = scene.CreateObject("Prop" + std::to_string(i), i % 3 == 0 ? &groups : &root);
      prop.SetLocalPosition({static_cast<float>(i % 5) * 3.0f - 6.0f, 0.0f, -length * static_cast<float>(i) / kPropsPerTile});
      if (i % 3 == 0) {
        prop.SetActive(false);
        single.objectSets.emplace_back(&prop);
      } else {
        points.horns.emplace_back(&prop);
      }
    }
    if (ramp) {
      engine::Object& spot = scene.CreateObject("VehicleSpawnPoint", &root);
      spot.SetLocalPosition(kVehicleSpot);
      root.AddComponent<game::Ramp>().vehicleSpawnPoint = engine::Ref<engine::Object>(&spot);
    }
    return root;
  });
}

void BM_LevelBuild(benchmark::State& state) {
  engine::Log::ToStdout(false);
  engine::Engine engine;
  engine.RegisterScene("MainGame", [](engine::Scene&) {});
  engine.LoadSceneNow("MainGame");
  ScopedBoxReader reader;
  TileSet tiles;
  tiles.straightA = DressedTile("straightA", 20.0f);
  tiles.straightB = DressedTile("straightB", 35.0f);
  tiles.curveUp = DressedTile("curveUp", 25.0f);
  tiles.curveDown = DressedTile("curveDown", 26.0f);
  tiles.rightTurn = DressedTile("rightTurn", 30.0f);
  tiles.leftTurn = DressedTile("leftTurn", 31.0f);
  tiles.end = DressedTile("end", 15.0f);
  tiles.ramp = DressedTile("ramp", kRampLength, true);
  const int level = static_cast<int>(state.range(0));
  std::uint32_t seed = 1;
  for (auto _ : state) {
    engine::Random::SetSeed(seed++);
    game::LevelManager& m = BuildLevel(engine.ActiveScene(), tiles, Level(level, level == 0 ? 2 : 0));
    engine.Frame();  // the ramp vehicle and the groups before their first frame
    benchmark::DoNotOptimize(m.spawnedTiles.data());
    state.PauseTiming();
    for (engine::Object* root : std::vector<engine::Object*>(engine.ActiveScene().Roots())) engine::Destroy(*root);
    engine.Frame();
    state.ResumeTiming();
  }
  state.counters["errors"] = static_cast<double>(engine::Log::ErrorCount());
}

}  // namespace

BENCHMARK(BM_LevelBuild)->Arg(0)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
