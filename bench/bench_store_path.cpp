// The stored settings' save (goal: under 2 ms) and the path follower's placement per fixed step
// (goal: under 200 ns).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/path/path_follower.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/store/store.h"

namespace {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "stampedo-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A save as the game makes them: a few of its keys changed since the last one.
void BM_StoreSave(benchmark::State& state) {
  engine::Log::ToStdout(false);
  TempFolder dir;
  engine::Store::Open(dir.path.string());
  const char* keys[] = {"mLevel", "CurrLevel", "HapticState", "SoundState", "InterstitialAd", "IsDemoCompleted"};
  const int changed = static_cast<int>(state.range(0));
  int v = 0;
  for (auto _ : state) {
    ++v;
    for (int k = 0; k < changed; ++k) engine::Store::SetInt(keys[k], v);
    if (!engine::Store::Save()) state.SkipWithError("save failed");
  }
  engine::Store::Close();
}
BENCHMARK(BM_StoreSave)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_StoreGetInt(benchmark::State& state) {
  engine::Log::ToStdout(false);
  TempFolder dir;
  engine::Store::Open(dir.path.string());
  engine::Store::SetInt("HapticState", 1);
  for (auto _ : state) benchmark::DoNotOptimize(engine::Store::GetInt("HapticState"));
  engine::Store::Close();
}
BENCHMARK(BM_StoreGetInt);

// A winding track of `anchors` anchors, 20 units apart, turning left and right.
std::vector<engine::Vec3> Track(int anchors) {
  std::vector<engine::Vec3> out;
  float heading = 0.0f;
  engine::Vec3 p(0.0f);
  for (int i = 0; i < anchors; ++i) {
    out.push_back(p);
    heading += 0.6f * std::sin(static_cast<float>(i) * 0.7f);
    p += 20.0f * engine::Vec3(std::sin(heading), 0.0f, std::cos(heading));
  }
  return out;
}

// One fixed step of the follower: advance, look up the pose, place the object.
void BM_FollowerStep(benchmark::State& state) {
  engine::Log::ToStdout(false);
  engine::Engine e;
  e.RegisterScene("Bench", [](engine::Scene&) {});
  e.LoadSceneNow("Bench");
  engine::Scene& scene = e.ActiveScene();
  auto& path = scene.CreateObject("Track").AddComponent<engine::BezierPath>();
  path.SetAnchors(Track(static_cast<int>(state.range(0))));
  engine::Object& rig = scene.CreateObject("Rig");
  auto& follower = rig.AddComponent<engine::PathFollower>();
  follower.SetPath(&path);
  follower.speed = 30.0f;
  follower.endOfPath = engine::EndOfPath::Loop;
  follower.OnFixedStep();  // builds the arc-length table outside the timing
  for (auto _ : state) {
    follower.OnFixedStep();
    benchmark::DoNotOptimize(rig.LocalPosition());
  }
  state.counters["length"] = path.Length();
}
BENCHMARK(BM_FollowerStep)->Arg(10)->Arg(100)->Arg(1000);

// The lookup alone: arc-length search, segment evaluation, orientation.
void BM_PoseLookup(benchmark::State& state) {
  const auto anchors = Track(100);
  engine::BezierCurve curve;
  curve.Build(anchors, {}, false);
  float d = 0.0f;
  for (auto _ : state) {
    d += 0.6f;
    if (d > curve.Length()) d = 0.0f;
    benchmark::DoNotOptimize(curve.PoseAt(d));
  }
}
BENCHMARK(BM_PoseLookup);

// Building the world-space curve and its arc-length table (a level's path arriving).
void BM_PathBuild(benchmark::State& state) {
  const auto anchors = Track(static_cast<int>(state.range(0)));
  engine::BezierCurve curve;
  for (auto _ : state) {
    curve.Build(anchors, {}, false);
    benchmark::DoNotOptimize(curve.Length());
  }
}
BENCHMARK(BM_PathBuild)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
