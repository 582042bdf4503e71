// Asynchronous asset loading: templates addressed by catalogue key, loaded and copied off the
// frame, as on a device that streams its content.
//
//   engine::AssetReference ref{"fx/smoke"};                       // or a field set in a scene file
//   if (!ref.KeyIsValid()) engine::Log::Info("Invalid Key " + ref.Key());
//   engine::LoadHandle load = engine::AssetLoader::Get().LoadTemplate(ref);
//   load.OnCompleted([](const engine::LoadHandle& h) { ... h.Succeeded() ... });
//   engine::CopyHandle copy = engine::AssetLoader::Get().Instantiate(ref, position, rotation, parent);
//   copy.OnCompleted([](const engine::CopyHandle& h) { if (engine::Object* o = h.Result()) ... });
//   engine::AssetLoader::Get().ReleaseInstance(*copyObject);      // destroys the copy
//   engine::AssetLoader::Get().Release(load);                     // forgets the load
//
// Timing: every completion callback runs on the main thread at a frame boundary (after the
// before-first-frame step), at least one frame after its request, never inside the request. The
// file is read and checked on a loader thread. In a headless engine a due read is waited for at
// the boundary, so arrival frames do not depend on thread timing and runs replay exactly.
//
// A copy whose creation is forecast to make copies of its own (a level laying its track, see
// AddCopyForecast) completes once those are built ahead, a budget of objects a frame: each is held
// in the scene (Scene::Hold) and adopted when the creation asks for it. The budget counts objects,
// never time, so a headless run still replays exactly. Other copies complete as before.
//
// Ownership: operations belong to the scene that was active when they were requested. When that
// scene is discarded, its operations end: pending ones never complete (their callbacks are
// dropped), loads are released, and every handle reads as not valid.
#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/worker.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"

namespace engine {

// A template named by its key in the "template" catalogue; a field kind too (a key outside the
// catalogue fails the file, null or "" is an empty reference).
class AssetReference {
 public:
  static constexpr const char* kKind = "template";
  AssetReference() = default;
  explicit AssetReference(std::string key) : key_(std::move(key)) {}
  const std::string& Key() const { return key_; }  // the key as text
  // The validity test: the key names an entry of the template catalogue.
  bool KeyIsValid() const { return !key_.empty() && Catalogue::Contains(kKind, key_); }
  bool operator==(const AssetReference&) const = default;
  // By key, as text (spelt out: clang 14's library has no <=> for std::string).
  std::strong_ordering operator<=>(const AssetReference& o) const { return key_.compare(o.key_) <=> 0; }

 private:
  std::string key_;
};

template <>
struct Codec<AssetReference> {
  static void Read(AssetReference& v, const Json& j, ReadContext& ctx) {
    v = AssetReference(detail::ReadCatalogueKey(j, ctx, AssetReference::kKind));
  }
  static Json Write(const AssetReference& v, WriteContext&) { return v.Key().empty() ? Json(nullptr) : Json(v.Key()); }
};

enum class AsyncStatus { Pending, Succeeded, Failed };

namespace detail {
struct TemplateRead;
struct AssetOperation;
}  // namespace detail

// A load of a template. Copyable; all copies name the same load.
class LoadHandle {
 public:
  LoadHandle() = default;
  bool IsValid() const;  // a load that has been neither released nor ended with its scene
  bool IsDone() const;   // it has completed, successfully or not
  AsyncStatus Status() const;
  bool Succeeded() const { return Status() == AsyncStatus::Succeeded; }
  const Template* Result() const;  // the template while the load is valid and succeeded, else null
  const std::string& Key() const;
  // Runs `callback` on the main thread when the load completes (at the next frame boundary when
  // it already has). Callbacks run in the order they were given.
  void OnCompleted(std::function<void(const LoadHandle&)> callback) const;
  bool operator==(const LoadHandle& other) const { return op_ == other.op_; }

 private:
  friend class AssetLoader;
  explicit LoadHandle(std::shared_ptr<detail::AssetOperation> op) : op_(std::move(op)) {}
  std::shared_ptr<detail::AssetOperation> op_;
};

// A copy of a template placed in the scene. Copyable; all copies name the same copy.
class CopyHandle {
 public:
  CopyHandle() = default;
  bool IsValid() const;  // a copy that has been neither released nor ended with its scene
  bool IsDone() const;
  AsyncStatus Status() const;
  bool Succeeded() const { return Status() == AsyncStatus::Succeeded; }
  Object* Result() const;  // the new object while it lives and the handle is valid, else null
  const std::string& Key() const;
  void OnCompleted(std::function<void(const CopyHandle&)> callback) const;
  bool operator==(const CopyHandle& other) const { return op_ == other.op_; }

 private:
  friend class AssetLoader;
  explicit CopyHandle(std::shared_ptr<detail::AssetOperation> op) : op_(std::move(op)) {}
  std::shared_ptr<detail::AssetOperation> op_;
};

namespace detail {
struct SceneOperation;
}

// A scene load in progress: Progress() rises to 0.9 while the scene is read and checked, then the
// scene replaces the current one at the start of the next frame and IsDone() turns true.
class AsyncOperation {
 public:
  AsyncOperation() = default;
  bool IsValid() const;  // false for a request naming no scene of the build
  bool IsDone() const;   // the scene has been entered, or the load failed (Failed())
  bool Failed() const;
  float Progress() const;  // 0 to 0.9 while loading, 1 once done
  const std::string& SceneName() const;

 private:
  friend class AssetLoader;
  explicit AsyncOperation(std::shared_ptr<detail::SceneOperation> op) : op_(std::move(op)) {}
  std::shared_ptr<detail::SceneOperation> op_;
};

class AssetLoader final : public System {
 public:
  AssetLoader();
  ~AssetLoader() override;

  // The running engine's loader, added on first use.
  static AssetLoader& Get();

  // Loads the template that `ref` names.
  LoadHandle LoadTemplate(const AssetReference& ref);
  // Copies the template at a world pose, under `parent` (or at the top level of the active
  // scene). The copy fails, with an error line, when the template cannot be read or `parent` is
  // gone by the time it is made.
  CopyHandle Instantiate(const AssetReference& ref, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
  // Releases a copy made here: destroys its object (unless already going) and forgets it. False
  // for an object that is not such a copy; nothing is done then.
  bool ReleaseInstance(Object& copy);
  // The same by handle; a pending copy is cancelled and never made.
  bool ReleaseInstance(const CopyHandle& copy);
  // Releases a load: its handle turns not valid, a pending load never completes, and the template
  // is freed once nothing else uses it. False for a handle that is not valid.
  bool Release(const LoadHandle& load);

  // A scene of the build by name or index, read off the main thread; see AsyncOperation.
  AsyncOperation LoadSceneAsync(const std::string& name);
  AsyncOperation LoadSceneAsync(int buildIndex);

  // Says which templates the creation of a held copy will copy, in order, reading its fields and
  // drawing from `random` (a copy of the engine's generator as it will stand at the completion):
  // those are built ahead too. A forecast that misses costs time, never correctness: a copy asked
  // for with none held is built as usual, and those held but not asked for are freed.
  using CopyForecast = std::function<void(const Object& root, RandomCopy& random, std::vector<const Template*>& out)>;
  static void AddCopyForecast(CopyForecast forecast);
  // Whether copies are built ahead as above (default: yes); without, every copy is made at once.
  void SetBuildAhead(bool ahead) { buildAhead_ = ahead; }
  // How many objects a frame's boundary builds ahead at most (a template's copy is never split).
  void SetHoldBudget(std::size_t objects) { holdBudget_ = objects < 1 ? 1 : objects; }

  // At least this many frames pass between a request and its completion (default 1).
  void SetMinimumFrames(int frames) { minimumFrames_ = frames < 1 ? 1 : frames; }
  int MinimumFrames() const { return minimumFrames_; }
  // Whether a due read is waited for at the frame boundary (default: when the engine is headless).
  void SetWaitForReads(bool wait) { waitForReads_ = wait; }
  std::size_t PendingCount() const { return pending_.size(); }
  std::size_t CopyCount() const { return copies_.size(); }
  // The last scene whose file could not be read or checked ("" while none): the scene that asked
  // for it stays, and the game cannot go on as made.
  const std::string& FailedScene() const { return failedScene_; }

  void FrameBoundary(Scene& scene) override;
  void SceneDiscarding(Scene& scene) override;
  void SceneLoaded(Scene& scene) override;

 private:
  friend class LoadHandle;
  friend class CopyHandle;
  std::shared_ptr<detail::TemplateRead> ReadFor(const std::string& key);
  void CallLater(const std::shared_ptr<detail::AssetOperation>& op);
  std::shared_ptr<detail::AssetOperation> NewOperation(bool copy, const AssetReference& ref);
  bool Resolve(detail::TemplateRead& read);
  void Complete(detail::AssetOperation& op, Scene& scene);
  // Builds ahead what `op` holds within `budget` (objects, counted down); true once all is held.
  bool HoldAhead(detail::AssetOperation& op, Scene& target, std::size_t& budget);
  void Forecast(detail::AssetOperation& op, Scene& target);
  void DropHeld(detail::AssetOperation& op);
  void RunCallbacks(const std::shared_ptr<detail::AssetOperation>& op);
  void AdvanceScenes();

  Worker worker_;
  std::map<std::string, std::weak_ptr<detail::TemplateRead>> reads_;  // by template file
  std::vector<std::shared_ptr<detail::AssetOperation>> pending_;      // in request order
  std::vector<std::shared_ptr<detail::AssetOperation>> loads_;        // completed, not released
  std::vector<std::shared_ptr<detail::AssetOperation>> late_;         // callbacks given after completion
  std::map<std::uint64_t, std::shared_ptr<detail::AssetOperation>> copies_;  // by the copy's handle
  std::vector<std::shared_ptr<detail::SceneOperation>> scenes_;
  std::uint64_t lastId_ = 0;
  int minimumFrames_ = 1;
  bool buildAhead_ = true;
  std::size_t holdBudget_ = 2500;
  bool waitForReads_ = true;
  bool discarding_ = false;
  std::string failedScene_;
};

// Scene loading, for gameplay code.
// Replaces the current scene by name at the start of the next frame.
bool LoadScene(const std::string& name);
// The scene of the build at `buildIndex` (or by name), asynchronously.
AsyncOperation LoadSceneAsync(int buildIndex);
AsyncOperation LoadSceneAsync(const std::string& name);
// The active scene's name ("" before the first load).
const std::string& ActiveSceneName();

}  // namespace engine
