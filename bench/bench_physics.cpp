// The physics step under a busy scene: 500 dynamic boxes dropped on a static ground, 50 trigger
// volumes, and a kinematic body sweeping back and forth through them and the boxes. And a
// populated tile: 30 people from the game's templates (11 jointed bones each) and 40 props, first
// quiet (people idle, bones kinematic), then all at once: every person limp and thrown, every prop
// kicked off.
// Goal: one fixed step (fixed-step components, the physics step and its callbacks) under 1.5 ms
// on one core. Run it pinned to a core: taskset -c 0 build/bench_physics
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/runtime/content.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "game/crowd/human_ai.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"

using namespace engine;

namespace {

// Sweeps its object back and forth across the field, as a path follower would.
struct Sweeper : Component {
  float t = 0.0f;
  void OnFixedStep() override {
    t += Time::kFixedStep;
    // A triangle wave in x (10 units per second) and a slower one in z, so it crosses every row.
    auto tri = [](float s, float half) { return half * (2.0f / 3.14159265f) * std::asin(std::sin(s)); };
    GetObject().SetPosition({tri(t * 10.0f / 22.0f * 1.5708f, 22.0f), 1.0f, tri(t * 3.0f / 14.0f * 1.5708f, 14.0f)});
  }
};

// Counts what a trigger volume hears, so that the callbacks do a little work.
struct Counter : Component {
  int heard = 0;
  void OnTriggerEnter(Collider&) override { ++heard; }
  void OnTriggerStay(Collider&) override { ++heard; }
  void OnTriggerExit(Collider&) override { ++heard; }
};

float Uniform(std::uint32_t& state, float lo, float hi) {
  state = state * 1664525u + 1013904223u;
  return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

void BuildField(Scene& scene) {
  std::uint32_t seed = 12345;
  Object& ground = scene.CreateObject("Ground");
  ground.SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().size = {120, 1, 120};

  for (int i = 0; i < 500; ++i) {
    Object& box = scene.CreateObject("Box");
    const int gx = i % 25, gz = i / 25;
    box.SetPosition({-19.2f + 1.6f * static_cast<float>(gx), Uniform(seed, 1.0f, 3.0f), -15.2f + 1.6f * static_cast<float>(gz)});
    box.SetEulerAngles({Uniform(seed, 0, 360), Uniform(seed, 0, 360), Uniform(seed, 0, 360)});
    box.AddComponent<BoxCollider>();
    box.AddComponent<Rigidbody>();
  }
  for (int i = 0; i < 50; ++i) {
    Object& volume = scene.CreateObject("Volume");
    volume.SetPosition({-18.0f + 4.0f * static_cast<float>(i % 10), 1.0f, -12.0f + 6.0f * static_cast<float>(i / 10)});
    auto& box = volume.AddComponent<BoxCollider>();
    box.size = {2, 2, 2};
    box.isTrigger = true;
    volume.AddComponent<Counter>();
  }
  Object& sweeper = scene.CreateObject("Sweeper");
  sweeper.SetPosition({0, 1, 0});
  sweeper.AddComponent<BoxCollider>().size = {2, 2, 4};
  sweeper.AddComponent<Rigidbody>().isKinematic = true;
  sweeper.AddComponent<Sweeper>();
}

struct Field {
  Engine engine;
  Field() {
    Log::ToStdout(false);
    engine.RegisterScene("Field", [](Scene& s) { BuildField(s); });
    engine.LoadSceneNow("Field");
  }
};

double StepMs(Engine& engine) {
  const auto a = std::chrono::steady_clock::now();
  engine.Frame(Time::kFixedStep);  // exactly one fixed step
  const auto b = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void Report(benchmark::State& state, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
  state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
  state.counters["max_ms"] = ms.back();
}

// The first 5 s from the drop: boxes falling, tumbling, landing and coming to rest.
void BM_FixedStep_Settling(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    Field field;
    state.ResumeTiming();
    for (int i = 0; i < 250; ++i) ms.push_back(StepMs(field.engine));
  }
  Report(state, ms);
}
BENCHMARK(BM_FixedStep_Settling)->Iterations(3)->Unit(benchmark::kMillisecond);

// After the drop: most boxes asleep, the sweeper waking those it hits and crossing the volumes.
void BM_FixedStep_Sweeping(benchmark::State& state) {
  Field field;
  for (int i = 0; i < 250; ++i) field.engine.Frame(Time::kFixedStep);
  std::vector<double> ms;
  for (auto _ : state) ms.push_back(StepMs(field.engine));
  Report(state, ms);
  state.counters["bodies"] = static_cast<double>(field.engine.GetSystem<PhysicsWorld>()->BodyCount());
}
BENCHMARK(BM_FixedStep_Sweeping)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- a populated tile

struct PopulatedTile {
  Engine engine;
  std::vector<Object*> people;
  std::vector<Rigidbody*> props;
  Object* rig = nullptr;
  PopulatedTile() {
    Log::ToStdout(false);
    SetContentRoot(SourceDir() + "/content");
    Catalogue::Reload();
    engine.RegisterScene("Tile", [this](Scene& scene) { Build(scene); });
    engine.LoadSceneNow("Tile");
    for (int i = 0; i < 10; ++i) engine.Frame(Time::kFixedStep);
  }
  void Build(Scene& scene) {
    Object& ground = scene.CreateObject("Road");
    ground.SetPosition({0, -0.5f, -20});
    ground.AddComponent<BoxCollider>().size = {40, 1, 60};
    rig = &scene.CreateObject("Rig");
    const char* looks[] = {"people/person_a", "people/person_b", "people/person_c"};
    for (int i = 0; i < 30; ++i) {
      auto person = LoadTemplate(looks[i % 3]);
      people.push_back(&scene.Instantiate(*person, {-6.0f + 1.3f * static_cast<float>(i % 10), 0.0f, -8.0f - 4.0f * static_cast<float>(i / 10)},
                                          kIdentity));
    }
    const char* kinds[] = {"props/cone", "props/bin", "props/barrel", "props/car"};
    for (int i = 0; i < 40; ++i) {
      auto prop = LoadTemplate(kinds[i % 4]);
      Object& o = scene.Instantiate(*prop, {-6.5f + 1.45f * static_cast<float>(i % 10), 0.0f, -24.0f - 3.5f * static_cast<float>(i / 10)},
                                    kIdentity);
      props.push_back(o.GetComponent<Rigidbody>());
    }
  }
  // Every person goes limp and is thrown as the bull throws them; every prop is knocked upwards.
  void Smash() {
    for (Object* p : people) {
      p->GetComponent<Collider>()->SetEnabled(false);
      p->GetComponent<Rigidbody>()->isKinematic = true;
      game::HumanAI::ThrowRagdoll(*p->Child(1), *rig, false);
    }
    std::uint32_t seed = 99;
    for (Rigidbody* rb : props)
      if (rb) rb->AddForce({Uniform(seed, -4, 4), Uniform(seed, 10, 15), Uniform(seed, 25, 30)}, ForceMode::Impulse);
  }
};

// Everyone standing, bones kinematic and animated, props at rest.
void BM_PopulatedTile_Quiet(benchmark::State& state) {
  PopulatedTile tile;
  std::vector<double> ms;
  for (auto _ : state) ms.push_back(StepMs(tile.engine));
  Report(state, ms);
  state.counters["bodies"] = static_cast<double>(tile.engine.GetSystem<PhysicsWorld>()->BodyCount());
}
BENCHMARK(BM_PopulatedTile_Quiet)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The first 2 s after everything is hit at once: 330 jointed bones and 40 props in the air.
void BM_PopulatedTile(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    PopulatedTile tile;
    tile.Smash();
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) ms.push_back(StepMs(tile.engine));
  }
  Report(state, ms);
}
BENCHMARK(BM_PopulatedTile)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
