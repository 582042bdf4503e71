// The engine: owns the active scene and the services, and runs one frame at a time in the
// documented order. One Engine exists at a time; Engine::Get() reaches it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/scene.h"

namespace engine {

// A service that takes part in the frame: physics, drawing, audio, asset loading.
class System {
 public:
  virtual ~System() = default;
  virtual void FrameBegin() {}                // before anything else in a frame (input polling)
  virtual void PhysicsStep(Scene&, float) {}  // after the fixed-step components of each fixed step
  virtual void FrameBoundary(Scene&) {}       // after the start step: asset callbacks arrive here
  virtual void Draw(Scene&) {}                // step 7
  virtual void SceneDiscarding(Scene&) {}     // before the scene's objects go
  virtual void SceneLoaded(Scene&) {}         // after a new scene is built and created
  virtual void FrameEnd(Scene&) {}            // after destruction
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
  bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }
  // Replaces the current scene at the start of the next frame (step 1). False if unknown.
  bool LoadScene(const std::string& name);
  bool LoadScene(int buildIndex);
  // Replaces the current scene at once (start-up and tests).
  bool LoadSceneNow(const std::string& name);
  Scene& ActiveScene();
  bool HasActiveScene() const { return static_cast<bool>(scene_); }
  const std::string& ActiveSceneName() const;
  std::uint64_t SceneLoadCount() const { return sceneLoads_; }

  // ---- frames ----
  // One frame with `unscaledSeconds` of real time.
  void Frame(float unscaledSeconds);
  // One frame with the settings' fixed frame time (headless runs and tests).
  void Frame() { Frame(settings_.fixedFrameSeconds); }
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void SetFocus(bool hasFocus);
  bool HasFocus() const { return focus_; }
  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }
  const EngineSettings& Settings() const { return settings_; }
  // Real time for RealSeconds waits. By default it is the sum of frame times, so headless runs
  // are reproducible; a windowed run may use the wall clock.
  void UseWallClock(bool on) { wallClock_ = on; }

  // ---- services ----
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
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // The authoring view: guides are drawn only when it is on.
  bool AuthoringView() const { return authoringView_; }
  void SetAuthoringView(bool on) { authoringView_ = on; }

 private:
  void DoLoad(const std::string& name);
  // By index: a callback may add a service while the list is walked.
  template <class F>
  void ForEachSystem(F&& fn) {
    for (std::size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
  }

  EngineSettings settings_;
  std::map<std::string, SceneBuilder> builders_;
  std::vector<std::string> buildList_;
  std::unique_ptr<Scene> scene_;
  std::string pendingLoad_;
  std::vector<std::unique_ptr<System>> systems_;
  std::uint64_t sceneLoads_ = 0;
  float fixedAccumulator_ = 0.0f;
  double wallStart_ = 0.0;
  bool wallClock_ = false;
  bool focus_ = true;
  bool quit_ = false;
  bool authoringView_ = false;
};

// Shorthands on the active scene, for gameplay code.
Object& Instantiate(const Template& source, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
void Destroy(Object& object, float delay = 0.0f);
void Destroy(Component& component);

}  // namespace engine
