// The navigation mesh of the free-run course: building it from the course's static colliders
// (goal: under 30 ms, it is built while the scene loads) and one path query across it, round the
// obstacles and over the hill (goal: under 50 us).
#include <benchmark/benchmark.h>

#include "engine/nav/nav_mesh_surface.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "game/game.h"

namespace {

// The course as BuildNav sees it, gathered once from the real scene file.
struct Course {
  engine::NavMeshInput input;
  engine::NavMeshBuildSettings settings;
};

const Course& FreeRunCourse() {
  static const Course course = [] {
    engine::Log::ToStdout(false);
    Course c;
    engine::Engine engine;
    if (!game::RegisterScenes(engine) || !engine.LoadSceneNow("FreeRun")) return c;
    const auto* s = engine.ActiveScene().FindComponent<engine::NavMeshSurface>();
    if (!s) return c;
    c.input = s->CollectInput();
    c.settings = {s->agentRadius, s->agentHeight, s->agentClimb, s->agentMaxSlope, s->cellSize, s->cellHeight};
    return c;
  }();
  return course;
}

void BuildFreeRunNavMesh(benchmark::State& state) {
  const Course& c = FreeRunCourse();
  std::string error;
  for (auto _ : state) {
    auto mesh = engine::NavMesh::Build(c.input, c.settings, error);
    if (!mesh) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["triangles"] = static_cast<double>(c.input.triangles.size() / 3);
}
BENCHMARK(BuildFreeRunNavMesh)->Unit(benchmark::kMillisecond);

void PathQueryAcrossTheCourse(benchmark::State& state) {
  const Course& c = FreeRunCourse();
  std::string error;
  const auto mesh = engine::NavMesh::Build(c.input, c.settings, error);
  if (!mesh) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::size_t corners = 0;
  for (auto _ : state) {
    auto path = mesh->FindPath({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 115.0f});
    if (!path) {
      state.SkipWithError("no path");
      break;
    }
    corners = path->size();
    benchmark::DoNotOptimize(path);
  }
  state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(PathQueryAcrossTheCourse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
