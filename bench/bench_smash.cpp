// The busiest moment of a run: the shipped game in rage mode, the bull running into 30 people and
// 40 props (cars, light props, fridges, pipe stacks, gas cylinders, box stacks) set in its lane
// ahead, so that the body's and the horns' rules fire on all of them within two seconds, against
// the quiet frames of the same run just before. Each frame is one engine frame of 1/60 s: logic,
// the fixed steps with physics and the contact rules, routines and destruction (headless, so no
// drawing and no draw lists).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/scene_file.h"
#include "engine/store/store.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"
#include "game/rage/horn_pickup.h"
#include "game/rage/rage_mode.h"

namespace {

using Clock = std::chrono::steady_clock;

double FrameMs(engine::Engine& engine) {
  const auto a = Clock::now();
  engine.Frame();
  return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

void Report(benchmark::State& state, const char* name, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  state.counters[std::string(name) + "_mean_ms"] = sum / static_cast<double>(ms.size());
  state.counters[std::string(name) + "_p95_ms"] = ms[ms.size() * 95 / 100];
  state.counters[std::string(name) + "_max_ms"] = ms.back();
}

void BM_RageThroughACrowd(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "stampedo-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder for the save");
    return;
  }
  engine::Log::ToStdout(false);
  engine::SetDataDir(folder);
  std::vector<double> quiet, busy;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Random::SetSeed(1);
    engine::Engine engine;
    if (!game::RegisterScenes(engine) || !engine.LoadSceneNow("MainGame")) {
      state.SkipWithError("the shipped game scene does not load");
      return;
    }
    for (int i = 0; i < 60; ++i) engine.Frame();  // the level arrives; the lobby
    game::LobbyService::Instance()->OnPlay();
    for (int i = 0; i < 120; ++i) engine.Frame();  // the rig starts 1.5 s after the tap
    for (int i = 0; i < 31; ++i) game::CountHornPickup();
    state.ResumeTiming();
    for (int i = 0; i < 60; ++i) quiet.push_back(FrameMs(engine));
    state.PauseTiming();
    // The crowd and the props, in the bull's lane ahead of the rig.
    engine::Object& rig = *game::GameManager::Instance()->player;
    engine::Scene& scene = engine.ActiveScene();
    const char* people[] = {"people/person_a", "people/person_b", "people/person_c"};
    const char* props[] = {"props/car", "props/bin", "props/fridge", "props/barrel", "props/pipe_stack",
                           "props/cone", "props/gas_cylinder", "props/box_stack"};
    for (int i = 0; i < 70; ++i) {
      const bool person = i % 7 < 3;  // 30 of the 70
      const auto source = engine::LoadTemplate(person ? people[i % 3] : props[i % 8]);
      if (!source) continue;
      const float x = -1.5f + 1.5f * static_cast<float>(i % 3);
      const float z = 12.0f + 0.75f * static_cast<float>(i);
      scene.Instantiate(*source, rig.TransformPoint({x, 0.0f, z}), rig.Rotation());
    }
    state.ResumeTiming();
    for (int i = 0; i < 120; ++i) busy.push_back(FrameMs(engine));
    state.PauseTiming();
    state.counters["rage"] = game::RageMode::Instance() && game::RageMode::Instance()->isRageMode ? 1 : 0;
    state.counters["score"] = game::EffectsManager::Instance() ? game::EffectsManager::Instance()->currentProgress : 0;
    state.counters["faults"] = static_cast<double>(engine::Log::ErrorCount());
    state.ResumeTiming();
  }
  Report(state, "quiet", quiet);
  Report(state, "busy", busy);
  engine::Store::Close();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RageThroughACrowd)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
