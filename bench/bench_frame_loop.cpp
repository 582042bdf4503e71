// The frame loop's own cost: 10,000 objects, each with two components doing trivial per-frame
// work. "per_call" is a whole frame's time divided by the per-frame calls it makes, so it
// counts everything the engine does around them (start queue, fixed-step and after-frame passes,
// routine and destruction bookkeeping). "DirectCalls" makes the same calls from a plain loop; the
// difference between the two is the engine's overhead per component call.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kCallsPerFrame = 2 * kObjects;

struct Spin : engine::Component {
  float angle = 0;
  void OnFrame() override { angle += engine::Time::deltaTime; }
};
struct Count : engine::Component {
  int frames = 0;
  void OnFrame() override { ++frames; }
};

void BuildScene(engine::Scene& scene) {
  for (int i = 0; i < kObjects; ++i) {
    engine::Object& o = scene.CreateObject("O");
    o.AddComponent<Spin>();
    o.AddComponent<Count>();
  }
}

void FrameLoop(benchmark::State& state) {
  engine::Log::ToStdout(false);
  engine::Engine engine;
  engine.RegisterScene("Bench", BuildScene);
  engine.LoadSceneNow("Bench");
  engine.Frame();  // every component's first-frame step
  for (auto _ : state) engine.Frame();  // 1/60 s frames: a fixed step in most of them
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerFrame,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameLoop)->Unit(benchmark::kMicrosecond);

void DirectCalls(benchmark::State& state) {
  engine::Log::ToStdout(false);
  engine::Engine engine;
  engine.RegisterScene("Bench", BuildScene);
  engine.LoadSceneNow("Bench");
  std::vector<engine::Component*> all;
  for (engine::Object* o : engine.ActiveScene().Roots())
    for (const auto& c : o->Components()) all.push_back(c.get());
  for (auto _ : state)
    for (engine::Component* c : all) c->OnFrame();
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerFrame,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DirectCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
