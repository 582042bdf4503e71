#include "engine/runtime/engine.h"

#include <chrono>

#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {
Engine* g_engine = nullptr;

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Engine::Engine(EngineSettings settings) : settings_(settings) {
  if (g_engine) throw Fault("only one Engine may exist at a time");
  g_engine = this;
  Time::deltaTime = Time::unscaledDeltaTime = 0.0f;
  Time::fixedDeltaTime = Time::kFixedStep;
  Time::timeScale = 1.0f;
  Time::time = Time::unscaledTime = Time::realtimeSinceStartup = 0.0;
  Time::frameCount = 0;
  wallStart_ = WallSeconds();
}

Engine::~Engine() {
  if (scene_) {
    ForEachSystem([&](System& s) { s.SceneDiscarding(*scene_); });
    scene_.reset();
  }
  systems_.clear();
  g_engine = nullptr;
}

Engine& Engine::Get() {
  if (!g_engine) throw Fault("no engine is running");
  return *g_engine;
}

Engine* Engine::TryGet() { return g_engine; }

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  if (!builders_.count(name)) buildList_.push_back(name);
  builders_[name] = std::move(builder);
}

void Engine::SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }

bool Engine::LoadScene(const std::string& name) {
  if (!builders_.count(name)) {
    Log::Error("Scene '" + name + "' is not in the build's scene list");
    return false;
  }
  pendingLoad_ = name;
  return true;
}

bool Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log::Error("Scene index " + std::to_string(buildIndex) + " is not in the build's scene list");
    return false;
  }
  return LoadScene(buildList_[static_cast<std::size_t>(buildIndex)]);
}

bool Engine::LoadSceneNow(const std::string& name) {
  if (!builders_.count(name)) {
    Log::Error("Scene '" + name + "' is not in the build's scene list");
    return false;
  }
  DoLoad(name);
  return true;
}

void Engine::DoLoad(const std::string& name) {
  if (scene_) {
    ForEachSystem([&](System& s) { s.SceneDiscarding(*scene_); });
    scene_.reset();  // every object and component of the old scene goes here
  }
  scene_ = std::make_unique<Scene>(name);
  ++sceneLoads_;
  fixedAccumulator_ = 0.0f;
  const SceneBuilder& build = builders_.at(name);
  try {
    scene_->Build([&] { build(*scene_); });
  } catch (const std::exception& e) {
    Log::Error("Scene '" + name + "' could not be built: " + e.what());
  }
  ForEachSystem([&](System& s) { s.SceneLoaded(*scene_); });
}

Scene& Engine::ActiveScene() {
  if (!scene_) throw Fault("no scene is loaded");
  return *scene_;
}

const std::string& Engine::ActiveSceneName() const {
  static const std::string none;
  return scene_ ? scene_->Name() : none;
}

void Engine::SetFocus(bool hasFocus) {
  if (focus_ == hasFocus) return;
  focus_ = hasFocus;
  if (scene_) scene_->SendFocus(hasFocus);
}

void Engine::Frame(float unscaledSeconds) {
  ++Time::frameCount;
  Time::unscaledDeltaTime = unscaledSeconds;
  Time::deltaTime = unscaledSeconds * Time::timeScale;
  Time::unscaledTime += unscaledSeconds;
  Time::realtimeSinceStartup = wallClock_ ? WallSeconds() - wallStart_ : Time::unscaledTime;

  ForEachSystem([&](System& s) { s.FrameBegin(); });

  // 1. a requested scene load
  if (!pendingLoad_.empty()) {
    const std::string name = std::exchange(pendingLoad_, {});
    DoLoad(name);
  }
  if (!scene_) return;
  Scene& scene = *scene_;

  // 2. before-first-frame steps; asset completions arrive at this frame boundary too
  scene.RunStarts();
  ForEachSystem([&](System& s) { s.FrameBoundary(scene); });
  scene.RunStarts();

  // 3. fixed steps
  const double frameStart = Time::time;
  fixedAccumulator_ += Time::deltaTime;
  const float frameDelta = Time::deltaTime;
  double fixedTime = frameStart;
  while (fixedAccumulator_ >= Time::kFixedStep - 1e-6f) {
    fixedAccumulator_ -= Time::kFixedStep;
    fixedTime += Time::kFixedStep;
    Time::inFixedStep = true;
    Time::deltaTime = Time::kFixedStep;
    Time::time = fixedTime;
    scene.RunFixedSteps();
    ForEachSystem([&](System& s) { s.PhysicsStep(scene, Time::kFixedStep); });
    Time::inFixedStep = false;
  }
  Time::deltaTime = frameDelta;
  Time::time = frameStart + frameDelta;

  // 4.-6.
  scene.RunFrames();
  scene.RunRoutinesAndDelayedCalls();
  scene.RunLateFrames();
  // 7. drawing
  if (authoringView_) scene.SendDrawGuides();
  ForEachSystem([&](System& s) { s.Draw(scene); });
  // 8.-9.
  scene.RunEndOfFrameRoutines();
  scene.RunDestruction();
  ForEachSystem([&](System& s) { s.FrameEnd(scene); });
}

Object& Instantiate(const Template& source, const Vec3& position, const Quat& rotation, Object* parent) {
  Scene& scene = parent ? parent->GetScene() : Engine::Get().ActiveScene();
  return scene.Instantiate(source, position, rotation, parent);
}

void Destroy(Object& object, float delay) { object.GetScene().Destroy(object, delay); }
void Destroy(Component& component) { component.GetScene().Destroy(component); }

}  // namespace engine
