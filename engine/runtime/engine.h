// The engine: owns the active scene and the services, and runs one frame at a time in the
// documented order. One Engine exists at a time; Engine::Get() reaches it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/runtime/frame_profile.h"
#include "engine/scene/scene.h"

namespace engine {

// A service that takes part in the frame: physics, drawing, audio, asset loading. Each hook
// belongs to one phase of the frame (see frame_profile.h for the phases, in order).
class System {
 public:
  virtual ~System() = default;
  virtual void FrameBegin() {}                     // input: window events, the player's fingers
  virtual void FrameBoundary(Scene&) {}            // starts: asset completions, the frame's touches
  virtual void PhysicsStep(Scene&, float) {}       // fixedSteps: after the fixed-step components of each step
  virtual void PhysicsInterpolate(Scene& s) { FixedStepsDone(s); }  // fixedSteps: once after the frame's steps (none or more)
  virtual void Animate(Scene& s) { BeforeLateFrame(s); }            // animation: after routines, before the after-frame steps
  virtual void Draw(Scene&) {}                     // drawing
  virtual void FrameEnd(Scene&) {}                 // services: after destruction
  virtual void SceneDiscarding(Scene&) {}          // loading: before the scene's objects go
  virtual void SceneLoaded(Scene&) {}              // loading: after a new scene is built and created
  virtual void FocusChanged(bool /*hasFocus*/) {}  // the application gained or lost focus
  // The names PhysicsInterpolate and Animate had before; services written against them still
  // work. New code overrides the phase names above.
  virtual void FixedStepsDone(Scene&) {}
  virtual void BeforeLateFrame(Scene&) {}
};

struct EngineSettings {
  bool headless = true;
  float fixedFrameSeconds = 1.0f / 60.0f;  // the frame time used when frames are stepped by count
};

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();            // the live engine; a fault if there is none
  static Engine* TryGet();

  // ---- scenes ----
  using SceneBuilder = std::function<void(Scene&)>;
  // A scene by name, built by `builder`. Index order of registration is the build's scene list
  // unless SetBuildList says otherwise.
  void RegisterScene(const std::string& name, SceneBuilder builder);
  void SetBuildList(std::vector<std::string> names);
  const std::vector<std::string>& BuildList() const { return buildList_; }
  // A scene whose builder is made each time it loads, for example by reading its file. An empty
  // builder means the scene cannot be entered: the load is dropped and the current scene stays.
  using ScenePreparer = std::function<SceneBuilder()>;
  void RegisterSceneSource(const std::string& name, ScenePreparer prepare);
  bool HasScene(const std::string& name) const { return builders_.count(name) > 0 || preparers_.count(name) > 0; }
  // Replaces the current scene at the start of the next frame (step 1). False if unknown.
  bool LoadScene(const std::string& name);
  bool LoadScene(int buildIndex);
  // Replaces the current scene at the start of the next frame with one made by `builder`, which
  // is already prepared (an asynchronous load that read the file off the main thread).
  bool LoadPreparedScene(const std::string& name, SceneBuilder builder);
  // Replaces the current scene at once (start-up and tests). False when the scene is unknown or
  // cannot be prepared; the current scene then stays. Called from inside a frame or a scene load
  // it acts as LoadScene: the scene whose callback is running cannot be discarded under it.
  bool LoadSceneNow(const std::string& name);
  Scene& ActiveScene();
  bool HasActiveScene() const { return static_cast<bool>(scene_); }
  const std::string& ActiveSceneName() const;
  std::uint64_t SceneLoadCount() const { return sceneLoads_; }
  // A discarded scene's memory: about this many objects and components are freed at the discard
  // (a scene of no more than that goes whole there), the rest at the next frame's destruction
  // step, all at once.
  static constexpr std::size_t kFreedAtTheLoad = 2048;
  // Whether a discarded scene's memory is still being freed.
  bool FreeingDiscarded() const { return static_cast<bool>(discarded_); }

  // ---- frames ----
  // One frame with `unscaledSeconds` of real time (negative or not a number counts as 0, and more
  // than Time::kMaxFrameTime counts as that). Calling it from inside a frame does nothing.
  void Frame(float unscaledSeconds);
  // Mean and worst time of each phase over the frames run so far.
  const FrameProfile& Profile() const { return profile_; }
  // Whether the profile shows over the game in a window (F3 switches it).
  bool ProfileShown() const { return profileShown_; }
  void SetProfileShown(bool on) { profileShown_ = on; }
  bool InFrame() const { return inFrame_; }
  // One frame with the settings' fixed frame time (headless runs and tests).
  void Frame() { Frame(settings_.fixedFrameSeconds); }
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void SetFocus(bool hasFocus);
  bool HasFocus() const { return focus_; }
  // A held game takes no steps: its frames read input, let the UI take its taps and draw, and the
  // game clock stands still. The game holds while it has no focus (as a phone's app does in the
  // background) and while something asks for a hold (a pause panel).
  void SetHoldRequested(bool hold) { holdRequested_ = hold; }
  bool HoldRequested() const { return holdRequested_; }
  bool Held() const { return holdRequested_ || !focus_; }
  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }
  const EngineSettings& Settings() const { return settings_; }
  // Real time for RealSeconds waits. By default it is the sum of frame times, so headless runs
  // are reproducible; a windowed run may use the wall clock: real time then starts at the wall
  // clock's reading at the first frame and goes on by each frame's length as asked, stalls
  // included, so that it is the frame lengths' sum plus one start value.
  void UseWallClock(bool on) { wallClock_ = on; }
  // Real time at the first frame taken from a recording instead of the clock (then as above).
  void SetRealTimeStart(double seconds) {
    realStart_ = seconds;
    realStartKnown_ = true;
  }
  // The start value in use; nullopt before the first frame or without the wall clock.
  std::optional<double> RealTimeStart() const {
    return realStartKnown_ ? std::optional<double>(realStart_) : std::nullopt;
  }

  // ---- services ----
  // Safe to call from inside a system hook or a callback that a hook runs: the new system joins
  // the frame's loops from the next hook on.
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_)
      if (auto* t = As<T>(s.get())) return t;
    return nullptr;
  }

  // The authoring view: guides are drawn only when it is on.
  bool AuthoringView() const { return authoringView_; }
  void SetAuthoringView(bool on);

 private:
  bool DoLoad(const std::string& name, SceneBuilder prepared = {});
  // The frame's phases, one call each.
  void HeldFrame();
  void AdvanceClocks(float unscaledSeconds);
  void LoadRequestedScene();
  void DiscardScene();
  void FreeDiscarded(std::size_t share = ~std::size_t{0});  // by default all that is left
  void RunStarts(Scene& scene);
  void RunFixedSteps(Scene& scene);
  void Draw(Scene& scene);
  template <class F>
  void Timed(Phase phase, F&& run) {
    run();
    const double ms = lap_.Lap();
    profile_.Add(phase, ms);
    frameMs_ += ms;
  }
  // By index: a service may add another one from inside its callback (first use of the store
  // from an asset completion, for example), which would invalidate a range-for.
  template <class F>
  void ForEachSystem(F&& fn) {
    for (std::size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
  }

  EngineSettings settings_;
  std::map<std::string, SceneBuilder> builders_;
  std::map<std::string, ScenePreparer> preparers_;
  SceneBuilder pendingBuilder_;
  std::vector<std::string> buildList_;
  std::unique_ptr<Scene> scene_;
  // The scene last discarded, its callbacks run and its handles empty: its memory is freed in the
  // frame after the load (FreeDiscarded), so that a level change does not pay for a whole level in
  // one frame. Not a share a frame: freeing while the next level's copies are made scatters them
  // through the freed blocks, and every later frame of the level ran about a tenth slower.
  std::unique_ptr<Scene> discarded_;
  std::string pendingLoad_;
  std::vector<std::unique_ptr<System>> systems_;
  std::uint64_t sceneLoads_ = 0;
  double fixedAccumulator_ = 0.0;  // scaled seconds not yet covered by fixed steps
  double wallStart_ = 0.0;
  double realStart_ = 0.0;    // real time at the first frame, less that frame's length
  double askedTotal_ = 0.0;   // the frames' lengths as asked, unbounded
  bool realStartKnown_ = false;
  bool wallClock_ = false;
  bool focus_ = true;
  bool holdRequested_ = false;
  bool quit_ = false;
  bool authoringView_ = false;
  bool profileShown_ = false;
  FrameProfile profile_;
  Stopwatch lap_;         // the phases of a frame are its laps: one clock read between two phases
  double frameMs_ = 0.0;  // the laps of this frame so far
  bool inFrame_ = false;
  bool loading_ = false;  // a scene is being discarded or built
};

// Shorthands on the active scene, for gameplay code.
Object& Instantiate(const Template& source, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
void Destroy(Object& object, float delay = 0.0f);
void Destroy(Component& component);

}  // namespace engine
