// The busiest moment of a run: the shipped game in rage mode, the bull running into 30 people and
// 40 props (cars, light props, fridges, pipe stacks, gas cylinders, box stacks) set in its lane
// ahead, so that the body's and the horns' rules fire on them all through the two and a half
// seconds the bull takes to cross them, against the quiet frames of the same run just before. Each frame is the whole of a frame's CPU work: one
// engine frame of 1/60 s (logic, the fixed steps with physics and the contact rules, routines,
// animation and destruction) and then the draw lists gathered for the phone's screen, as the
// renderer gathers them before it talks to the GPU. Headless: no window and no GL, so the figures
// are the CPU's alone. The counters give the mean, the 95th percentile and the worst frame of each
// moment, and the mean of the two halves (engine and gathering) on their own, all in the thread's
// CPU time; the engine's phases below them come from its own profile, in wall-clock time.
// Every iteration plays the same frames (the same seed, the same steps), so each frame is timed
// once per iteration: the floor counters take each frame's least time over the iterations and
// average those. On a machine shared with other work, which slows some frames of some runs, the
// floor is the steadier figure of what the frames themselves cost.
//
// Under callgrind (valgrind --tool=callgrind build/bench_smash) each moment of each iteration is
// dumped on its own, "quiet" and "busy": instruction counts, steady whatever else the machine runs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/scene_file.h"
#include "engine/store/store.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/lobby_service.h"
#include "bench/frame_times.h"
#include "game/game.h"
#include "game/rage/horn_pickup.h"
#include "game/rage/rage_mode.h"
#include "game/smash/smash_tally.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define MOMENT_BEGINS() CALLGRIND_ZERO_STATS
#define MOMENT_ENDS(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define MOMENT_BEGINS()
#define MOMENT_ENDS(name)
#endif

namespace {

// The frames of one moment: the whole frame, and its engine part and its gathering part; and the
// whole frame on the wall clock (on a core held to a share of its speed, scripts/phone_bench.sh,
// what a player waits for).
struct Frames {
  std::vector<double> whole, engine, gather, wall;
  std::array<double, engine::kPhaseCount> phaseMs{};  // summed over the frames
};

// One frame as the game runs it on a phone: the engine's frame, then the draw lists.
void TimedFrame(engine::Engine& engine, engine::DrawList& list, Frames& into) {
  std::array<double, engine::kPhaseCount> before{};
  for (std::size_t p = 0; p < engine::kPhaseCount; ++p) before[p] = engine.Profile().Of(static_cast<engine::Phase>(p)).totalMs;
  const double w = bench::WallMs();
  const double a = bench::ThreadMs();
  engine.Frame();
  const double b = bench::ThreadMs();
  engine::BuildDrawList(engine.ActiveScene(), engine::Input::ScreenSize(), engine::Font::Default(), list);
  benchmark::DoNotOptimize(list.opaque.data());
  const double c = bench::ThreadMs();
  into.wall.push_back(bench::WallMs() - w);
  into.whole.push_back(c - a);
  into.engine.push_back(b - a);
  into.gather.push_back(c - b);
  for (std::size_t p = 0; p < engine::kPhaseCount; ++p)
    into.phaseMs[p] += engine.Profile().Of(static_cast<engine::Phase>(p)).totalMs - before[p];
}

// The mean over a moment's frames of each frame's least time over the iterations (`frames` holds
// the iterations one after the other, `perIteration` frames each).
double Floor(const std::vector<double>& frames, std::size_t perIteration) {
  if (perIteration == 0 || frames.size() < perIteration) return 0.0;
  double sum = 0;
  for (std::size_t i = 0; i < perIteration; ++i) {
    double least = frames[i];
    for (std::size_t at = i + perIteration; at < frames.size(); at += perIteration) least = std::min(least, frames[at]);
    sum += least;
  }
  return sum / static_cast<double>(perIteration);
}

void Report(benchmark::State& state, const char* name, Frames frames, std::size_t perIteration) {
  std::vector<double>& ms = frames.whole;
  if (ms.empty()) return;
  state.counters[std::string(name) + "_floor_ms"] = Floor(ms, perIteration);
  bench::Distribution(state, name, ms);
  bench::Distribution(state, std::string(name) + "_wall", frames.wall);
  state.counters[std::string(name) + "_engine_ms"] = bench::Mean(frames.engine);
  state.counters[std::string(name) + "_gather_ms"] = bench::Mean(frames.gather);
  // Where the engine's part goes: the phases that take a tenth of a millisecond or more.
  for (std::size_t p = 0; p < engine::kPhaseCount; ++p) {
    const double mean = frames.phaseMs[p] / static_cast<double>(ms.size());
    if (mean >= 0.1) state.counters[std::string(name) + "_" + engine::PhaseName(static_cast<engine::Phase>(p)) + "_ms"] = mean;
  }
}

constexpr int kQuietFrames = 60;
constexpr int kBusyFrames = 150;

void RageThroughACrowd(benchmark::State& state, bool shadows) {
  const std::string folder = bench::BenchSaveFolder(state);
  if (folder.empty()) return;
  engine::Input::SetScreenSize({540, 960});  // the game's own default screen, portrait
  Frames quiet, busy;
  engine::DrawList list;  // kept from frame to frame, as the renderer keeps its own
  list.blobShadows = shadows;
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
    // The frames so far were drawn too: the font's atlas and the lists' storage exist.
    engine::BuildDrawList(engine.ActiveScene(), engine::Input::ScreenSize(), engine::Font::Default(), list);
    state.ResumeTiming();
    MOMENT_BEGINS();
    for (int i = 0; i < kQuietFrames; ++i) TimedFrame(engine, list, quiet);
    MOMENT_ENDS("quiet");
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
      const float x = -0.6f + 0.6f * static_cast<float>(i % 3);
      const float z = 5.0f + 0.75f * static_cast<float>(i);
      engine::Object& placed = scene.Instantiate(*source, rig.TransformPoint({x, 0.0f, z}), rig.Rotation());
      if (!person) continue;
      // The bull's body knocks a person over when it enters the person's volume: each stands as a
      // trigger, held up without gravity, so that the body's person rule fires on all 30. The solid
      // capsule made a trigger meets what the person's own volume meets, as a volume of the game
      // does: the road and the props around it never react to it.
      std::vector<engine::Collider*> colliders;
      placed.GetComponents(colliders);
      engine::LayerMask meets = engine::kAllLayers;
      for (const engine::Collider* c : colliders)
        if (c->isTrigger) meets = c->includeLayers;
      if (!colliders.empty()) {
        colliders.front()->isTrigger = true;
        colliders.front()->includeLayers = meets;
      }
      if (auto* body = placed.GetComponent<engine::Rigidbody>()) body->useGravity = false;
    }
    game::SmashTally::Reset();
    state.ResumeTiming();
    MOMENT_BEGINS();
    for (int i = 0; i < kBusyFrames; ++i) TimedFrame(engine, list, busy);
    MOMENT_ENDS("busy");
    state.PauseTiming();
    state.counters["rage"] = game::RageMode::Instance() && game::RageMode::Instance()->isRageMode ? 1 : 0;
    state.counters["score"] = game::EffectsManager::Instance() ? game::EffectsManager::Instance()->currentProgress : 0;
    state.counters["faults"] = static_cast<double>(engine::Log::ErrorCount());
    state.counters["drawn"] = list.stats.renderers - list.stats.culled;  // meshes in view on the last busy frame
    state.counters["fallen"] = game::SmashTally::peopleFallen;  // of the 30, in the two busy seconds
    int smashed = 0;
    for (const auto& [what, n] : game::SmashTally::smashed) smashed += n;
    state.counters["smashed"] = smashed;
    state.ResumeTiming();
  }
  Report(state, "quiet", quiet, kQuietFrames);
  Report(state, "busy", busy, kBusyFrames);
  engine::Store::Close();
  std::filesystem::remove_all(folder);
}
void BM_RageThroughACrowd(benchmark::State& state) { RageThroughACrowd(state, true); }
BENCHMARK(BM_RageThroughACrowd)->Iterations(3)->Unit(benchmark::kMillisecond);
// The same frames with no blob shadows gathered: beside the one above, what the shadows cost.
void BM_RageThroughACrowdWithoutShadows(benchmark::State& state) { RageThroughACrowd(state, false); }
BENCHMARK(BM_RageThroughACrowdWithoutShadows)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
