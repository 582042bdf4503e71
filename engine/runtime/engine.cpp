#include "engine/runtime/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/input/input_record.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {
Engine* g_engine = nullptr;

// The steady clock cannot jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two readings mean anything.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Engine::Engine(EngineSettings settings) : settings_(settings) {
  if (g_engine) throw Fault("only one Engine may exist at a time");
  g_engine = this;
  // Time outlives the engine, so values left by an earlier Engine are reset here.
  Time::deltaTime = Time::unscaledDeltaTime = 0.0f;
  Time::fixedDeltaTime = Time::kFixedStep;
  Time::timeScale = 1.0f;
  Time::time = Time::unscaledTime = Time::realtimeSinceStartup = 0.0;
  Time::frameCount = 0;
  wallStart_ = WallSeconds();
}

Engine::~Engine() {
  DiscardScene();
  discarded_.reset();
  systems_.clear();
  g_engine = nullptr;
}

Engine& Engine::Get() {
  if (!g_engine) throw Fault("no engine is running");
  return *g_engine;
}

Engine* Engine::TryGet() { return g_engine; }

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  // Registering a known name again replaces how it is made but keeps its place in the build list.
  // The name is removed from the other map because DoLoad looks at preparers first and would
  // otherwise ignore a newer builder.
  if (!HasScene(name)) buildList_.push_back(name);
  preparers_.erase(name);
  builders_[name] = std::move(builder);
}

void Engine::RegisterSceneSource(const std::string& name, ScenePreparer prepare) {
  if (!HasScene(name)) buildList_.push_back(name);
  builders_.erase(name);
  preparers_[name] = std::move(prepare);
}

void Engine::SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }

bool Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Scene '" + name + "' is not in the build's scene list");
    return false;
  }
  // A later request in the same frame replaces an earlier one. The pending builder is cleared with
  // it, or one left by LoadPreparedScene would build its scene under this name.
  pendingLoad_ = name;
  pendingBuilder_ = nullptr;
  return true;
}

bool Engine::LoadPreparedScene(const std::string& name, SceneBuilder builder) {
  // An empty builder falls back to the registered scene. With a real builder, the name need not be
  // registered at all.
  if (!builder) return LoadScene(name);
  pendingLoad_ = name;
  pendingBuilder_ = std::move(builder);
  return true;
}

bool Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log::Error("Scene index " + std::to_string(buildIndex) + " is not in the build's scene list");
    return false;
  }
  // SetBuildList accepts names nobody has registered, so the lookup by name can still refuse an
  // index that is in range.
  return LoadScene(buildList_[static_cast<std::size_t>(buildIndex)]);
}

bool Engine::LoadSceneNow(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Scene '" + name + "' is not in the build's scene list");
    return false;
  }
  // loading_ covers a builder that calls this outside a frame, when inFrame_ is false.
  if (inFrame_ || loading_) {
    pendingLoad_ = name;
    pendingBuilder_ = nullptr;
    return true;
  }
  return DoLoad(name);
}

bool Engine::DoLoad(const std::string& name, SceneBuilder prepared) {
  loading_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loading_};
  SceneBuilder build = std::move(prepared);
  if (!build) {
    if (auto source = preparers_.find(name); source != preparers_.end()) {
      // Prepared before the old scene goes, so a scene that cannot be read is never entered.
      try {
        build = source->second();
      } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "' could not be prepared: " + e.what());
      }
      if (!build) {  // the preparer has logged why
        Log::Warning("Scene '" + name + "' was not loaded; " +
                   (scene_ ? "the scene '" + scene_->Name() + "' stays" : std::string("no scene is active")));
        return false;
      }
    } else if (auto code = builders_.find(name); code != builders_.end()) {
      build = code->second;
    } else {
      Log::Error("Scene '" + name + "' is not in the build's scene list");
      return false;
    }
  }
  DiscardScene();
  scene_ = std::make_unique<Scene>(name);
  ++sceneLoads_;
  fixedAccumulator_ = 0.0;
  try {
    scene_->Build([&] { build(*scene_); });
  } catch (const std::exception& e) {
    Log::Error("Scene '" + name + "' could not be built: " + e.what());
  }
  ForEachSystem([&](System& s) { s.SceneLoaded(*scene_); });
  return true;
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
  if (InputRecording::Recorder()) {
    InputEvent e{InputEvent::Kind::Focus};
    e.on = hasFocus;
    InputRecording::Note(e);
  }
  if (scene_) scene_->SendFocus(hasFocus);
  ForEachSystem([&](System& s) { s.FocusChanged(hasFocus); });
}

void Engine::SetAuthoringView(bool on) {
  if (authoringView_ == on) return;
  authoringView_ = on;
  if (InputRecording::Recorder()) {
    InputEvent e{InputEvent::Kind::Authoring};
    e.on = on;
    InputRecording::Note(e);
  }
}

// The frame, one phase per line, in the order every component relies on (frame_profile.h says
// what each phase holds).
void Engine::Frame(float unscaledSeconds) {
  if (inFrame_) {
    Log::Error("Engine::Frame called from inside a frame; ignored");
    return;
  }
  struct FrameScope {
    bool& flag;
    explicit FrameScope(bool& f) : flag(f) { flag = true; }
    ~FrameScope() { flag = false; }
  } scope(inFrame_);
  lap_ = Stopwatch();  // the first phase's lap holds the frame's start
  frameMs_ = 0.0;
  if (InputRecorder* recorder = InputRecording::Recorder()) recorder->FrameStarts(unscaledSeconds);
  if (Held()) {
    HeldFrame();
    profile_.AddFrame(frameMs_);
    return;
  }
  AdvanceClocks(unscaledSeconds);

  Timed(Phase::Input, [&] { ForEachSystem([&](System& s) { s.FrameBegin(); }); });
  const std::uint64_t loadsBefore = sceneLoads_;
  Timed(Phase::Loading, [&] { LoadRequestedScene(); });                                 // 1.
  if (scene_) {
    Scene& scene = *scene_;
    Timed(Phase::Starts, [&] { RunStarts(scene); });                                    // 2.
    Timed(Phase::FixedSteps, [&] { RunFixedSteps(scene); });                            // 3.
    Timed(Phase::FrameSteps, [&] { scene.RunFrames(); });                               // 4.
    Timed(Phase::Routines, [&] { scene.RunRoutinesAndDelayedCalls(); });                // 5.
    Timed(Phase::Animation, [&] { ForEachSystem([&](System& s) { s.Animate(scene); }); });
    Timed(Phase::LateSteps, [&] { scene.RunLateFrames(); });                            // 6.
    Timed(Phase::Drawing, [&] { Draw(scene); });                                        // 7.
    Timed(Phase::EndOfFrame, [&] { scene.RunEndOfFrameRoutines(); });                   // 8.
    Timed(Phase::Destruction, [&] {                                                     // 9.
      scene.RunDestruction();
      if (sceneLoads_ == loadsBefore) FreeDiscarded();  // a load's frame freed its share at the discard
    });
    Timed(Phase::Services, [&] { ForEachSystem([&](System& s) { s.FrameEnd(scene); }); });
  }
  profile_.AddFrame(frameMs_);
}

// A frame of a held game: the frame counts (input scripts go by it), no clock moves, and only
// input, the UI's taps (part of the starts), drawing, freeing a discarded scene's memory and the
// services' frame ends happen.
void Engine::HeldFrame() {
  ++Time::frameCount;
  Time::unscaledDeltaTime = 0.0f;
  Time::deltaTime = 0.0f;
  Timed(Phase::Input, [&] { ForEachSystem([&](System& s) { s.FrameBegin(); }); });
  if (!scene_) return;
  Scene& scene = *scene_;
  Timed(Phase::Starts, [&] { RunStarts(scene); });
  Timed(Phase::Drawing, [&] { Draw(scene); });
  Timed(Phase::Destruction, [&] { FreeDiscarded(); });
  Timed(Phase::Services, [&] { ForEachSystem([&](System& s) { s.FrameEnd(scene); }); });
}

// The one place a frame's length is bounded: not negative, not a number, nor longer than the
// longest frame the game clock advances by.
void Engine::AdvanceClocks(float unscaledSeconds) {
  if (!(unscaledSeconds >= 0.0f) || std::isinf(unscaledSeconds)) unscaledSeconds = 0.0f;
  askedTotal_ += unscaledSeconds;
  if (wallClock_ && !realStartKnown_) {
    realStart_ = WallSeconds() - wallStart_ - unscaledSeconds;
    realStartKnown_ = true;
  }
  unscaledSeconds = std::min(unscaledSeconds, Time::kMaxFrameTime);
  ++Time::frameCount;
  Time::unscaledDeltaTime = unscaledSeconds;
  Time::deltaTime = unscaledSeconds * Time::timeScale;
  Time::unscaledTime += unscaledSeconds;
  Time::realtimeSinceStartup = realStartKnown_ ? realStart_ + askedTotal_ : Time::unscaledTime;
}

void Engine::LoadRequestedScene() {
  if (pendingLoad_.empty()) return;
  // Both requests are emptied before loading, so a load asked for by the builder itself is kept
  // for the next frame.
  const std::string name = std::exchange(pendingLoad_, {});
  DoLoad(name, std::exchange(pendingBuilder_, nullptr));
}

// Every object and component of the old scene goes here, as far as anything can tell: the
// services let go of it, its destruction callbacks run (no scene is active meanwhile) and every
// handle to it reads as empty. Only its memory stays, most of it freed in the next frame; one
// still waiting from an earlier change is freed whole first, so that no more than one waits.
void Engine::DiscardScene() {
  if (!scene_) return;
  ForEachSystem([&](System& s) { s.SceneDiscarding(*scene_); });
  discarded_ = std::move(scene_);  // one still waiting goes here
  discarded_->Discard();
  FreeDiscarded(kFreedAtTheLoad);  // a small scene goes whole at once
}

void Engine::FreeDiscarded(std::size_t share) {
  if (discarded_ && discarded_->FreeSome(share)) discarded_.reset();
}

void Engine::RunStarts(Scene& scene) {
  scene.RunStarts();
  ForEachSystem([&](System& s) { s.FrameBoundary(scene); });
  scene.RunStarts();  // what the completions made starts in this frame
}

// The fixed clock trails the frame's clock: a step's time is the frame's end minus what is left
// in the accumulator, so time never runs backwards from a fixed step to the frame step.
void Engine::RunFixedSteps(Scene& scene) {
  const double frameStart = Time::time;
  const float frameDelta = Time::deltaTime;
  const double frameEnd = frameStart + frameDelta;
  // For instance, with a step of 0.02, an empty accumulator and a frame from 1.00 to 1.05, steps
  // run at 1.02 and 1.04, and 0.01 is carried into the next frame.
  fixedAccumulator_ += frameDelta;
  // The small tolerance lets a step run when rounding leaves the sum just short of it. The
  // accumulator may then end slightly below zero, which is why the step's time is capped at
  // frameEnd.
  while (fixedAccumulator_ >= Time::kFixedStep - 1e-6) {
    fixedAccumulator_ -= Time::kFixedStep;
    Time::inFixedStep = true;
    // Code in the step reads the step's length as deltaTime; the frame's own value is put back
    // after the loop.
    Time::deltaTime = Time::kFixedStep;
    Time::time = std::min(frameEnd, frameEnd - fixedAccumulator_);
    scene.RunFixedSteps();
    ForEachSystem([&](System& s) { s.PhysicsStep(scene, Time::kFixedStep); });
    Time::inFixedStep = false;
  }
  Time::deltaTime = frameDelta;
  Time::time = frameEnd;
  ForEachSystem([&](System& s) { s.PhysicsInterpolate(scene); });
}

void Engine::Draw(Scene& scene) {
  if (authoringView_) scene.SendDrawGuides();
  ForEachSystem([&](System& s) { s.Draw(scene); });
}

Object& Instantiate(const Template& source, const Vec3& position, const Quat& rotation, Object* parent) {
  // A parent decides the scene; the engine is consulted only without one, and throws if no scene
  // is loaded.
  Scene& scene = parent ? parent->GetScene() : Engine::Get().ActiveScene();
  return scene.Instantiate(source, position, rotation, parent);
}

void Destroy(Object& object, float delay) { object.GetScene().Destroy(object, delay); }
void Destroy(Component& component) { component.GetScene().Destroy(component); }

}  // namespace engine
