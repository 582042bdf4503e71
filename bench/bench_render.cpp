// A frame of a full level drawn off-screen at 1280 x 720: 300 props, 50 people (four parts each),
// 200 particles, a road, fog, a gradient sky, 3D text and a HUD. Reports the frame time and
// the draw calls per frame (the goal for a phone is under 150). The rage frame adds what rage
// mode shows: the content's background (its cubes and vertical fog), ten wind trails behind a
// runner at speed 40, and the switch to the rage theme in every frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail.h"
#include "engine/runtime/log.h"
#include "engine/scene/scene.h"
#include "engine/serialize/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/selectable.h"
#include "game/rage/background_manager.h"

using namespace engine;

namespace {

Object& Part(Scene& s, Object* parent, const char* mesh, const char* material, Vec3 at, Vec3 scale) {
  Object& o = s.CreateObject(mesh, parent);
  o.SetLocalPosition(at);
  o.SetLocalScale(scale);
  auto& r = o.AddComponent<MeshRenderer>();
  r.mesh = MeshKey::Named(mesh);
  r.material = MaterialLibrary::Find(material);
  return o;
}

void BuildLevel(Scene& s) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> across(-9.0f, 9.0f), along(4.0f, 220.0f), turn(0.0f, 360.0f);

  Object& cam = s.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.SetPosition({0, 9, -14});
  cam.SetEulerAngles({18, 0, 0});
  cam.AddComponent<Camera>().fieldOfView = 60;
  auto& env = s.CreateObject("Environment").AddComponent<RenderEnvironment>();
  env.fog = true;
  env.fogColor = {0.8f, 0.88f, 1.0f, 1};
  env.fogStart = 40;
  env.fogEnd = 200;
  env.skybox = MaterialLibrary::Find("Sky0");
  Object& sun = s.CreateObject("Sun");
  sun.SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();

  Part(s, nullptr, "plane", "Ground", {0, -0.01f, 100}, {30, 1, 30});
  Part(s, nullptr, "box", "Road", {0, 0, 100}, {14, 0.02f, 260});

  const char* shapes[] = {"box", "cylinder", "sphere", "wedge", "cone", "box"};
  const char* paints[] = {"Car", "CarBlue", "CarYellow", "Gas", "Fridge", "Box", "Pipe", "Door", "Truck", "Light", "Building", "Cube"};
  for (int i = 0; i < 300; ++i) {
    Object& prop = Part(s, nullptr, shapes[i % 6], paints[i % 12], {across(rng), 0.6f, along(rng)}, Vec3(1.2f));
    prop.SetEulerAngles({0, turn(rng), 0});
  }
  for (int i = 0; i < 50; ++i) {
    Object& person = s.CreateObject("Person");
    person.SetPosition({across(rng), 0, along(rng)});
    person.SetEulerAngles({0, turn(rng), 0});
    Part(s, &person, "capsule", i % 2 ? "Shirt" : "ShirtAlt", {0, 1.0f, 0}, {0.6f, 0.5f, 0.4f});
    Part(s, &person, "sphere", "Skin", {0, 1.85f, 0}, Vec3(0.45f));
    Part(s, &person, "cylinder", "Skin", {-0.4f, 1.1f, 0}, {0.15f, 0.35f, 0.15f});
    Part(s, &person, "cylinder", "Skin", {0.4f, 1.1f, 0}, {0.15f, 0.35f, 0.15f});
  }
  for (int i = 0; i < 4; ++i) {
    Object& fx = s.CreateObject("Smash");
    fx.SetPosition({-6.0f + 4 * i, 1.5f, 10.0f + 8 * i});
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.burst = 50;
    ps.rate = 0;
    ps.duration = 1;
    ps.spread = 180;
    ps.speed = {0.2f, 1.0f};
    ps.drag = 1.0f;
    ps.lifetime = {1e6f, 1e6f};
    ps.size = {0.3f, 0.6f};
    ps.startColor = {1, 0.6f, 0.1f, 1};
    ps.endColor = {1, 0.6f, 0.1f, 1};
    ps.additive = i % 2 == 1;
  }
  Object& score = s.CreateObject("Score");
  score.SetPosition({0, 4, 12});
  score.AddComponent<TextMesh>().text = "+$25";
  Object& wind = s.CreateObject("Wind");
  wind.AddComponent<Trail>();

  Object& canvas = s.CreateObject("HUD");
  canvas.AddComponent<Canvas>();
  Object& bar = s.CreateObject("Bar", &canvas);
  auto& br = bar.AddComponent<RectLayout>();
  br.anchorMin = br.anchorMax = br.pivot = {0.5f, 1};
  br.position = {0, -80};
  br.size = {800, 50};
  bar.AddComponent<Image>().fillAmount = 0.4f;
  Object& label = s.CreateObject("Target", &canvas);
  auto& lr = label.AddComponent<RectLayout>();
  lr.anchorMin = lr.anchorMax = lr.pivot = {0.5f, 1};
  lr.position = {0, -150};
  lr.size = {800, 90};
  label.AddComponent<Label>().text = "130$/100$";
}

struct Level {
  Engine engine;
  Renderer* renderer = nullptr;
  explicit Level(int samples, void (*build)(Scene&) = &BuildLevel) {
    Log::ToStdout(false);
    RendererSettings rs;
    rs.window.offscreen = true;
    rs.window.width = 1280;
    rs.window.height = 720;
    rs.samples = samples;
    renderer = &Renderer::Start(rs);
    engine.RegisterScene("Level", build);
    engine.LoadSceneNow("Level");
    for (int i = 0; i < 3; ++i) engine.Frame();  // GPU copies of meshes and pictures are made once
  }
};

void Report(benchmark::State& state, const Renderer& r) {
  const auto& st = r.Stats();
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["mesh_batches"] = st.meshBatches;
  state.counters["instances"] = st.instances;
  state.counters["triangles"] = st.triangles;
  state.counters["particles"] = st.particles;
}

// The whole frame: the engine's steps, gathering, and drawing until the GPU is done.
void BM_LevelFrame(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  if (!level.renderer->Ready()) {
    state.SkipWithError(level.renderer->Error().c_str());
    return;
  }
  for (auto _ : state) {
    level.engine.Frame();
    level.renderer->Finish();
  }
  Report(state, *level.renderer);
  // STAMPEDO_BENCH_PNG=file.png keeps the frame for a look.
  if (const char* png = std::getenv("STAMPEDO_BENCH_PNG")) WritePng(png, level.renderer->Capture());
  state.SetLabel(state.range(0) > 1 ? "4x multisampling" : "no multisampling");
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

// Runs along +z at rage speed, and back to the start every 200 units.
struct Runner : Component {
  void OnFrame() override {
    Vec3 p = GetObject().Position();
    p.z = p.z > 210.0f ? 10.0f : p.z + 40.0f / 60.0f;
    GetObject().SetPosition(p);
  }
};

void BuildRageLevel(Scene& s) {
  BuildLevel(s);
  const auto background = ReadTemplate("run/background");
  if (background.Ok()) BuildObjects(*background.description, s);
  Object& bull = s.CreateObject("Bull");
  bull.SetPosition({0, 0, 10});
  bull.AddComponent<Runner>();
  for (int i = 0; i < 10; ++i) {
    Object& streak = s.CreateObject("Streak", &bull);
    streak.SetLocalPosition({-2.7f + 0.6f * static_cast<float>(i), 0.5f + 0.4f * static_cast<float>(i % 5), 0});
    auto& trail = streak.AddComponent<Trail>();
    trail.time = 0.22f;
    trail.startWidth = 0.15f;
    trail.startColor = {1, 1, 1, 0.85f};
    trail.minVertexDistance = 0.3f;
  }
}

// A level frame in rage mode: the rage theme applied, the trails drawn.
void BM_RageFrame(benchmark::State& state) {
  Level level(0, &BuildRageLevel);
  if (!level.renderer->Ready()) {
    state.SkipWithError(level.renderer->Error().c_str());
    return;
  }
  game::BackgroundManager* background = game::BackgroundManager::Instance().Get();
  if (!background) {
    state.SkipWithError("the content's background did not load");
    return;
  }
  for (auto _ : state) {
    background->SetRageMode();
    level.engine.Frame();
    level.renderer->Finish();
  }
  Report(state, *level.renderer);
  if (const char* png = std::getenv("STAMPEDO_BENCH_RAGE_PNG")) WritePng(png, level.renderer->Capture());
}
BENCHMARK(BM_RageFrame)->Unit(benchmark::kMillisecond);

// Only gathering the frame on the CPU: the part a phone's CPU pays for each frame.
void BM_LevelDrawList(benchmark::State& state) {
  Level level(0);
  DrawList list;
  for (auto _ : state) {
    BuildDrawList(level.engine.ActiveScene(), {1280, 720}, Font::Default(), list);
    benchmark::DoNotOptimize(list.opaque.data());
  }
  state.counters["batches"] = static_cast<double>(list.opaque.size() + list.blended.size() + list.world.size());
}
BENCHMARK(BM_LevelDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
