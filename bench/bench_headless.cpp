// Headless frames of the shipped game: the game scene "MainGame" in the lobby and in a run, as
// `stampedo --headless` plays them (1/60 s frames, no window, no sound device). Goal: under 20 µs
// a frame here (over 800 times real time). "Populated" adds 10,000 props that exist but do not
// move (each an object with a mesh renderer, a third of them tagged, some nested, some inactive);
// goal: no slower than twice the same frame without them, since a frame's cost follows what
// moves, not what exists.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/render/mesh_renderer.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"

namespace {

struct Game {
  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> engine;

  Game() {
    engine::Log::ToStdout(false);
    dir = std::filesystem::temp_directory_path() / ("stampedo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::SetDataDir(dir.string());
    engine::Store::Open(dir.string());
    engine::Catalogue::Reload();
    engine::Random::SetSeed(1);
    engine = std::make_unique<engine::Engine>();
    game::RegisterScenes(*engine);
    engine->LoadSceneNow(engine->BuildList().front());
    for (int i = 0; i < 20 && engine->ActiveSceneName() != "MainGame"; ++i) engine->Frame();
    engine->RunFrames(30);  // the level template has arrived and the lobby shows
  }
  ~Game() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void StartRun() {
    if (game::LobbyService* lobby = game::LobbyService::Instance().Get()) lobby->OnPlay();
    engine->RunFrames(120);  // the bull is off and running
  }
  void Populate(int count) {
    engine::Scene& scene = engine->ActiveScene();
    engine::Object* group = nullptr;
    for (int i = 0; i < count; ++i) {
      if (i % 100 == 0) group = &scene.CreateObject("Props");
      engine::Object& o = scene.CreateObject("Prop", i % 2 ? group : nullptr);
      o.AddComponent<engine::MeshRenderer>();
      if (i % 3 == 0) o.SetTag("Scenery");
      if (i % 7 == 0) o.SetActive(false);
    }
  }
};

void Frames(benchmark::State& state, bool run, int props) {
  Game g;
  if (props) g.Populate(props);
  if (run) g.StartRun();
  for (auto _ : state) g.engine->Frame();
  state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void Lobby(benchmark::State& state) { Frames(state, false, 0); }
void LobbyPopulated(benchmark::State& state) { Frames(state, false, 10000); }
void Run(benchmark::State& state) { Frames(state, true, 0); }
void RunPopulated(benchmark::State& state) { Frames(state, true, 10000); }

// A run lasts about 20 s of game time; 600 frames stay inside it.
BENCHMARK(Lobby)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(LobbyPopulated)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(Run)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(3);
BENCHMARK(RunPopulated)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
