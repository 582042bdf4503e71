// Copying and reading JSON templates. Goal: a copy of a 2,000-object template in under 20 ms
// (about one frame at 60 fps), components created and fields set.
#include <benchmark/benchmark.h>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_file.h"

namespace {

// The fields cover a float, an int, a vector, a list and an object reference; created is left
// unregistered, so template text has no field for it.
struct Piece : engine::Component {
  float mass = 1.0f;
  int score = 0;
  engine::Vec3 push{0.0f};
  std::vector<int> bands;
  engine::Ref<engine::Object> owner;
  int created = 0;
  void OnCreate() override { ++created; }
};
// The name must match the "type" that LevelText writes, and the field names its "fields" keys.
const auto regPiece = engine::Register<Piece>("BenchPiece")
                          .Field("mass", &Piece::mass)
                          .Field("score", &Piece::score)
                          .Field("push", &Piece::push)
                          .Field("bands", &Piece::bands)
                          .Field("owner", &Piece::owner);

// A level-like template of 2,000 objects: a root, 40 groups and 1,959 pieces; every object but
// the root carries a component whose fields the file sets, a reference among them.
std::string LevelText() {
  engine::Json groups = engine::Json::array();
  for (int g = 0; g < 40; ++g) {
    engine::Json pieces = engine::Json::array();
    // Group 0 is one piece short to land on the round total: 48 + 39 * 49 = 1,959 pieces, plus 40
    // groups and the root make 2,000.
    for (int p = 0; p < (g == 0 ? 48 : 49); ++p)
      pieces.push_back({{"name", "Piece " + std::to_string(p)},
                        {"position", {p * 1.5, 0.0, g * 3.0}},
                        {"rotation", {0.0, p * 7.0, 0.0}},
                        {"components",
                         {{{"type", "BenchPiece"},
                           {"fields",
                            {{"mass", 2.5}, {"score", 25}, {"push", {0, 1, 2}}, {"bands", {1, 2, 3}}, {"owner", "Level"}}}}}}});
    // Groups set owner alone, by the root's name, while pieces set all five registered fields.
    groups.push_back({{"name", "Group " + std::to_string(g)},
                      {"components", {{{"type", "BenchPiece"}, {"fields", {{"owner", "Level"}}}}}},
                      {"children", std::move(pieces)}});
  }
  return engine::Json{{"objects", {{{"name", "Level"}, {"children", std::move(groups)}}}}}.dump();
}

// Times Instantiate alone: the text is read once before the loop, and each copy is removed with
// the timer paused.
void CopyTemplateOf2000Objects(benchmark::State& state) {
  engine::Log::ToStdout(false);
  engine::Engine engine;
  // The scene starts empty, so the loop's copies are the only objects this benchmark puts in it.
  engine.RegisterScene("Bench", [](engine::Scene&) {});
  engine.LoadSceneNow("Bench");
  engine::Scene& scene = engine.ActiveScene();
  const engine::ReadResult read = engine::ReadSceneText(LevelText(), "bench_level.json", engine::FileKind::Template);
  if (!read.Ok()) {
    state.SkipWithError(read.error.c_str());
    return;
  }
  const engine::JsonTemplate level("bench/level", read.description);
  for (auto _ : state) {
    engine::Object& copy = scene.Instantiate(level, {0, 0, 0}, engine::kIdentity);
    benchmark::DoNotOptimize(&copy);
    state.PauseTiming();
    scene.Destroy(copy);
    // No frame runs inside the loop, so destruction is run by hand here; otherwise copies of 2,000
    // objects could pile up and weigh on later iterations.
    scene.RunDestruction();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(read.description->objects.size());
}
BENCHMARK(CopyTemplateOf2000Objects)->Unit(benchmark::kMillisecond);

// Times the way from JSON text to description, with no engine or scene; the text is generated
// once, outside the loop.
void ReadAndCheckTemplateOf2000Objects(benchmark::State& state) {
  const std::string text = LevelText();
  for (auto _ : state) {
    // Declared inside the loop, so freeing the previous result is part of the measured time too.
    engine::ReadResult read = engine::ReadSceneText(text, "bench_level.json", engine::FileKind::Template);
    benchmark::DoNotOptimize(read.description);
  }
}
BENCHMARK(ReadAndCheckTemplateOf2000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
