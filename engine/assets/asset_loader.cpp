// Sections: operation state · handles · requests · the frame boundary · releases · scene loads
#include "engine/assets/asset_loader.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "engine/serialize/scene_list.h"

namespace engine {

// ---------------------------------------------------------------- operation state

namespace detail {

// One read of one template file, shared by every load and copy of it while any of them needs it.
struct TemplateRead {
  std::string key;
  std::shared_future<ReadResult> future;
  // Set once the worker's answer has been turned into result or error; other requests sharing the
  // read reuse that outcome.
  bool resolved = false;
  std::shared_ptr<const JsonTemplate> result;
  std::string error;
  bool reported = false;  // the error line is written once, however many requests share the read
};

struct AssetOperation {
  bool copy = false;
  std::uint64_t id = 0;
  std::uint64_t requestFrame = 0;
  std::string key;
  AsyncStatus status = AsyncStatus::Pending;
  bool valid = true;
  std::shared_ptr<TemplateRead> read;  // null when the request could not start a read
  std::string error;                   // why, then
  std::vector<std::function<void(const std::shared_ptr<AssetOperation>&)>> callbacks;
  std::uint64_t lateFrame = 0;
  std::shared_ptr<const Template> loaded;  // a load's result
  Vec3 position{0.0f};                     // a copy's request and result
  Quat rotation = kIdentity;
  Ref<Object> parent;
  bool underParent = false;
  Ref<Object> object;
  // Building ahead: where, what is still to hold, what was held for it, and the draw count its
  // forecast was made at.
  Scene* holdingIn = nullptr;
  std::vector<const Template*> toHold;
  std::vector<const Template*> held;
  std::uint64_t forecastAt = 0;
};

struct SceneOperation {
  std::string name;
  std::uint64_t requestFrame = 0;
  bool valid = true;
  bool hasRead = false;
  std::shared_future<ReadResult> future;
  std::shared_ptr<std::atomic<float>> readProgress;
  // What the read saw, for the scene's last read: the files' texts (the loader thread's until
  // the read is done) and the catalogue at the request.
  std::shared_ptr<std::map<std::string, std::string>> texts;
  std::weak_ptr<const CatalogueData> catalogue;
  float progress = 0.0f;
  bool activating = false;
  bool done = false;
  bool failed = false;
};

}  // namespace detail

namespace {
const std::string kNoKey;

// Index above, generation below: index 5 with generation 2 gives 0x500000002, so objects that
// share an index but differ in generation get different keys in copies_.
std::uint64_t KeyOf(const Identity& o) {
  const HandleId id = o.Handle();
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

std::vector<AssetLoader::CopyForecast>& Forecasts() {
  static std::vector<AssetLoader::CopyForecast> forecasts;
  return forecasts;
}

bool Ready(const std::shared_future<ReadResult>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

ReadResult Take(const std::shared_future<ReadResult>& f, const std::string& what) {
  platform::RunJobsUntil([&f] { return Ready(f); });
  try {
    return f.get();
  } catch (const std::exception& e) {
    return {nullptr, what + ": could not be read (" + e.what() + ")"};
  }
}
}  // namespace

// ---------------------------------------------------------------- handles

bool LoadHandle::IsValid() const { return op_ && op_->valid; }
bool LoadHandle::IsDone() const { return op_ && op_->status != AsyncStatus::Pending; }
AsyncStatus LoadHandle::Status() const { return op_ ? op_->status : AsyncStatus::Failed; }
// The pointer is owned through the operation: Release drops that share, so it must not be kept
// beyond then.
const Template* LoadHandle::Result() const {
  return IsValid() && op_->status == AsyncStatus::Succeeded ? op_->loaded.get() : nullptr;
}
const std::string& LoadHandle::Key() const { return op_ ? op_->key : kNoKey; }

bool CopyHandle::IsValid() const { return op_ && op_->valid; }
bool CopyHandle::IsDone() const { return op_ && op_->status != AsyncStatus::Pending; }
AsyncStatus CopyHandle::Status() const { return op_ ? op_->status : AsyncStatus::Failed; }
Object* CopyHandle::Result() const { return IsValid() ? op_->object.Get() : nullptr; }
const std::string& CopyHandle::Key() const { return op_ ? op_->key : kNoKey; }

bool AsyncOperation::IsValid() const { return op_ && op_->valid; }
// An empty operation counts as done and failed, so code that waits on it does not wait forever.
bool AsyncOperation::IsDone() const { return !op_ || op_->done; }
bool AsyncOperation::Failed() const { return !op_ || op_->failed; }
float AsyncOperation::Progress() const { return op_ ? op_->progress : 0.0f; }
const std::string& AsyncOperation::SceneName() const { return op_ ? op_->name : kNoKey; }

// A callback added after completion is queued for a later frame, never called from inside this
// function. On an invalid handle it is dropped.
void LoadHandle::OnCompleted(std::function<void(const LoadHandle&)> callback) const {
  if (!IsValid() || !callback) return;
  op_->callbacks.push_back([cb = std::move(callback)](const std::shared_ptr<detail::AssetOperation>& op) { cb(LoadHandle(op)); });
  if (IsDone()) AssetLoader::Get().CallLater(op_);
}

void CopyHandle::OnCompleted(std::function<void(const CopyHandle&)> callback) const {
  if (!IsValid() || !callback) return;
  op_->callbacks.push_back([cb = std::move(callback)](const std::shared_ptr<detail::AssetOperation>& op) { cb(CopyHandle(op)); });
  if (IsDone()) AssetLoader::Get().CallLater(op_);
}

// ---------------------------------------------------------------- requests

AssetLoader::AssetLoader() {
  // In headless runs the loader blocks on reads, so the frame in which a request completes does
  // not depend on how fast the disk is.
  if (Engine* e = Engine::TryGet()) waitForReads_ = e->Settings().headless;
}

AssetLoader::~AssetLoader() = default;

AssetLoader& AssetLoader::Get() {
  Engine& engine = Engine::Get();
  if (auto* loader = engine.GetSystem<AssetLoader>()) return *loader;
  return engine.AddSystem<AssetLoader>();
}

void AssetLoader::CallLater(const std::shared_ptr<detail::AssetOperation>& op) {
  op->lateFrame = Time::frameCount;
  if (std::find(late_.begin(), late_.end(), op) == late_.end()) late_.push_back(op);
}

// Null when the catalogue lacks the key. reads_ holds weak references by file, so two keys of one
// file share a read, and a read lasts only while some operation holds it; a request after that
// reads the file anew.
std::shared_ptr<detail::TemplateRead> AssetLoader::ReadFor(const std::string& key) {
  const auto entry = Catalogue::Find(AssetReference::kKind, key);
  if (!entry) return nullptr;
  std::erase_if(reads_, [](const auto& r) { return r.second.expired(); });
  if (auto live = reads_[entry->file].lock()) return live;
  auto read = std::make_shared<detail::TemplateRead>();
  read->key = key;
  read->future = worker_.Post([key] { return ReadTemplate(key); });
  reads_[entry->file] = read;
  return read;
}

// Failures known from the key are stored, not logged here: the operation still goes to pending_,
// so its error and callbacks come at a frame boundary as for other requests.
std::shared_ptr<detail::AssetOperation> AssetLoader::NewOperation(bool copy, const AssetReference& ref) {
  auto op = std::make_shared<detail::AssetOperation>();
  op->copy = copy;
  op->id = ++lastId_;
  op->requestFrame = Time::frameCount;
  op->key = ref.Key();
  if (discarding_) {
    // Asked for by a component of a scene that is going: it would arrive in the next scene.
    op->valid = false;
    op->status = AsyncStatus::Failed;
    return op;
  }
  if (ref.Key().empty()) op->error = "Asset reference with an empty key cannot be loaded";
  else if (!(op->read = ReadFor(ref.Key()))) op->error = "Asset key \"" + ref.Key() + "\" is not in the template catalogue";
  pending_.push_back(op);
  return op;
}

LoadHandle AssetLoader::LoadTemplate(const AssetReference& ref) { return LoadHandle(NewOperation(false, ref)); }

CopyHandle AssetLoader::Instantiate(const AssetReference& ref, const Vec3& position, const Quat& rotation, Object* parent) {
  auto op = NewOperation(true, ref);
  op->position = position;
  op->rotation = rotation;
  op->parent = Ref<Object>(parent);
  op->underParent = parent != nullptr;
  return CopyHandle(op);
}

// ---------------------------------------------------------------- the frame boundary

bool AssetLoader::Resolve(detail::TemplateRead& read) {
  // False means try again at the next boundary; with waitForReads_ set it blocks instead. The
  // template is built once per read, so ten copies waiting on one read share one JsonTemplate.
  if (read.resolved) return true;
  if (!waitForReads_ && !Ready(read.future)) return false;
  ReadResult r = Take(read.future, "Template \"" + read.key + "\"");
  if (r.Ok()) read.result = std::make_shared<JsonTemplate>(read.key, r.description);
  else read.error = r.error;
  read.resolved = true;
  return true;
}

void AssetLoader::Complete(detail::AssetOperation& op, Scene& scene) {
  // Assumed until something succeeds, so each early return below, and an exception from
  // Instantiate, leaves the operation Failed.
  op.status = AsyncStatus::Failed;
  if (!op.read) {
    Log::Error(op.error);
    return;
  }
  const std::shared_ptr<detail::TemplateRead> read = std::move(op.read);  // a copy needs it no longer
  if (!read->result) {
    if (!read->reported) Log::Error(read->error);
    read->reported = true;
    return;
  }
  if (!op.copy) {
    op.loaded = read->result;
    op.status = AsyncStatus::Succeeded;
    return;
  }
  Object* parent = op.parent.Get();
  if (op.underParent && (!parent || parent->IsDestroying())) {
    Log::Error("Copy of \"" + op.key + "\" not made: the object it was to go under is gone");
    return;
  }
  try {
    Scene& target = parent ? parent->GetScene() : scene;
    Object& made = target.Instantiate(*read->result, op.position, op.rotation, parent);
    op.object = Ref<Object>(&made);
    op.status = AsyncStatus::Succeeded;
  } catch (const std::exception& e) {
    Log::Error("Copy of \"" + op.key + "\" not made: " + e.what());
  }
}

void AssetLoader::AddCopyForecast(CopyForecast forecast) { Forecasts().push_back(std::move(forecast)); }

void AssetLoader::Forecast(detail::AssetOperation& op, Scene& target) {
  op.forecastAt = Random::Draws();
  op.toHold.clear();
  const Object* root = target.LastHeld(*op.read->result);
  if (!root) return;
  std::vector<const Template*> wanted;
  RandomCopy random = Random::Copy();
  for (const CopyForecast& forecast : Forecasts()) {
    try {
      forecast(*root, random, wanted);
    } catch (const std::exception&) {
      // A template that cannot be read: its copy, if asked for, is built and reports it then.
    }
  }
  // What is held already counts (a forecast made again keeps what the last one held).
  std::map<const Template*, std::size_t> have;
  for (const Template* t : wanted)
    if (t && ++have[t] > target.HeldCount(*t)) op.toHold.push_back(t);
}

bool AssetLoader::HoldAhead(detail::AssetOperation& op, Scene& target, std::size_t& budget) {
  if (!op.holdingIn) {
    op.holdingIn = &target;
    const std::size_t made = target.Hold(*op.read->result);
    budget -= std::min(budget, made);
    if (!made) return true;  // it fails as a plain build would, and says so then
    op.held.push_back(op.read->result.get());
    Forecast(op, target);
  }
  while (!op.toHold.empty() && budget > 0) {
    const Template* next = op.toHold.front();
    op.toHold.erase(op.toHold.begin());
    budget -= std::min(budget, std::max<std::size_t>(target.Hold(*next), 1));
    op.held.push_back(next);
  }
  if (!op.toHold.empty()) return false;
  // Something drew since the forecast: what the creation will ask for may have changed.
  if (op.forecastAt != Random::Draws()) Forecast(op, target);
  return op.toHold.empty();
}

void AssetLoader::DropHeld(detail::AssetOperation& op) {
  if (op.holdingIn)
    for (const Template* t : op.held) op.holdingIn->DropHeld(*t);
  op.held.clear();
  op.toHold.clear();
  op.holdingIn = nullptr;
}

void AssetLoader::RunCallbacks(const std::shared_ptr<detail::AssetOperation>& op) {
  // The list is emptied first, so each callback runs once, and one that adds another does not
  // disturb this loop; the addition waits in late_.
  auto callbacks = std::exchange(op->callbacks, {});
  for (auto& callback : callbacks) {
    if (!op->valid) break;  // released by an earlier callback
    try {
      callback(op);
    } catch (const std::exception& e) {
      Scene::ReportFault(nullptr, "asset completion", e);
    }
  }
}

void AssetLoader::FrameBoundary(Scene& scene) {
  AdvanceScenes();
  const std::uint64_t now = Time::frameCount;

  auto late = std::exchange(late_, {});
  for (auto& op : late) {
    if (!op->valid) continue;
    if (now > op->lateFrame) RunCallbacks(op);
    else CallLater(op);
  }

  const auto due = pending_;  // callbacks may request or release
  std::size_t budget = holdBudget_;
  for (const auto& op : due) {
    if (!op->valid || op->status != AsyncStatus::Pending) continue;
    if (now < op->requestFrame + static_cast<std::uint64_t>(minimumFrames_)) continue;
    if (op->read && !Resolve(*op->read)) continue;
    if (op->copy && op->read && op->read->result && buildAhead_) {
      Object* parent = op->parent.Get();
      if (!op->underParent || (parent && !parent->IsDestroying())) {
        Scene& target = parent ? parent->GetScene() : scene;
        if (op->holdingIn && op->holdingIn != &target) DropHeld(*op);
        if (!HoldAhead(*op, target, budget)) continue;
      }
    }
    Complete(*op, scene);
    DropHeld(*op);  // what the creation did not ask for
    if (op->copy && op->object) copies_[KeyOf(*op->object.Get())] = op;
    if (!op->copy) loads_.push_back(op);
    RunCallbacks(op);
  }
  std::erase_if(pending_, [](const auto& op) { return !op->valid || op->status != AsyncStatus::Pending; });
  std::erase_if(loads_, [](const auto& op) { return !op->valid; });
  std::erase_if(copies_, [](const auto& entry) { return !entry.second->valid || !entry.second->object; });
}

void AssetLoader::SceneDiscarding(Scene&) {
  discarding_ = true;
  auto end = [](const std::shared_ptr<detail::AssetOperation>& op) {
    op->holdingIn = nullptr;  // what it held goes with the scene
    op->held.clear();
    op->valid = false;
    op->callbacks.clear();
    op->read.reset();
    op->loaded.reset();
  };
  for (auto& op : pending_) end(op);
  for (auto& op : loads_) end(op);
  for (auto& op : late_) end(op);
  for (auto& [key, op] : copies_) end(op);
  pending_.clear();
  loads_.clear();
  late_.clear();
  copies_.clear();
}

// ---------------------------------------------------------------- releases

bool AssetLoader::ReleaseInstance(Object& copy) {
  auto it = copies_.find(KeyOf(copy));
  if (it == copies_.end() || it->second->object.Get() != &copy) return false;
  auto op = it->second;
  // The record goes before the object is destroyed, so a second release from code that the
  // destruction runs finds nothing and returns false. op is a copy of the pointer because the
  // map's own is erased.
  copies_.erase(it);
  op->valid = false;
  op->object.Reset();
  if (!copy.IsDestroying()) copy.GetScene().Destroy(copy);
  return true;
}

bool AssetLoader::ReleaseInstance(const CopyHandle& handle) {
  if (!handle.IsValid() || !handle.op_->copy) return false;
  const auto& op = handle.op_;
  if (Object* made = op->object.Get()) return ReleaseInstance(*made);
  op->valid = false;
  op->callbacks.clear();
  DropHeld(*op);
  op->read.reset();
  std::erase(pending_, op);
  std::erase_if(copies_, [&](const auto& entry) { return entry.second == op; });
  return true;
}

bool AssetLoader::Release(const LoadHandle& handle) {
  if (!handle.IsValid() || handle.op_->copy) return false;
  const auto& op = handle.op_;
  op->valid = false;
  op->callbacks.clear();
  op->read.reset();
  op->loaded.reset();
  std::erase(pending_, op);
  std::erase(loads_, op);
  std::erase(late_, op);
  return true;
}

// ---------------------------------------------------------------- scene loads

AsyncOperation AssetLoader::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<detail::SceneOperation>();
  op->name = name;
  op->requestFrame = Time::frameCount;
  if (!Engine::Get().HasScene(name)) {
    Log::Error("Scene '" + name + "' is not in the build's scene list");
    op->valid = false;
    op->done = op->failed = true;
    return AsyncOperation(op);
  }
  if (const std::string file = ContentSceneFile(name); !file.empty()) {
    op->hasRead = true;
    op->readProgress = std::make_shared<std::atomic<float>>(0.0f);
    op->texts = std::make_shared<std::map<std::string, std::string>>();
    op->catalogue = Catalogue::Current();
    op->future = worker_.Post([file, progress = op->readProgress, texts = op->texts] {
      return ReadSceneFile(file, FileKind::Scene, progress.get(), texts.get());
    });
  }
  scenes_.push_back(op);
  return AsyncOperation(op);
}

AsyncOperation AssetLoader::LoadSceneAsync(int buildIndex) {
  const auto& list = Engine::Get().BuildList();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
    Log::Error("Scene index " + std::to_string(buildIndex) + " is not in the build's scene list");
    auto op = std::make_shared<detail::SceneOperation>();
    op->valid = false;
    op->done = op->failed = true;
    return AsyncOperation(op);
  }
  return LoadSceneAsync(list[static_cast<std::size_t>(buildIndex)]);
}

void AssetLoader::AdvanceScenes() {
  const std::uint64_t now = Time::frameCount;
  for (const auto& op : std::vector(scenes_)) {
    if (op->done || op->activating) continue;
    if (op->hasRead) op->progress = 0.9f * std::clamp(op->readProgress->load(std::memory_order_relaxed), 0.0f, 1.0f);
    if (now < op->requestFrame + static_cast<std::uint64_t>(minimumFrames_)) continue;
    if (op->hasRead) {
      if (!waitForReads_ && !Ready(op->future)) continue;
      ReadResult read = Take(op->future, "Scene '" + op->name + "'");
      if (!read.Ok()) {
        Log::Error(read.error);
        op->done = op->failed = true;  // the current scene stays
        failedScene_ = op->name;
        continue;
      }
      KeepSceneRead(op->name, read.description, std::move(*op->texts), op->catalogue);  // the next load of it reuses it
      Engine::Get().LoadPreparedScene(op->name, [d = read.description](Scene& s) { BuildObjects(*d, s); });
    } else {
      Engine::Get().LoadScene(op->name);
    }
    op->progress = 0.9f;
    op->activating = true;
  }
  std::erase_if(scenes_, [](const auto& op) { return op->done; });
}

void AssetLoader::SceneLoaded(Scene& scene) {
  discarding_ = false;
  // Settles each load that was handed to the engine. If loads of A and B were both activating and
  // B came up, B ends at progress 1 and A ends failed at 0.9; loads still reading are left to go
  // on.
  for (auto& op : scenes_) {
    if (!op->activating) continue;
    op->done = true;
    op->activating = false;
    if (scene.Name() == op->name) op->progress = 1.0f;
    else op->failed = true;  // another load took its place
  }
  std::erase_if(scenes_, [](const auto& op) { return op->done; });
}

// ---------------------------------------------------------------- scene loading for gameplay code

bool LoadScene(const std::string& name) { return Engine::Get().LoadScene(name); }
AsyncOperation LoadSceneAsync(int buildIndex) { return AssetLoader::Get().LoadSceneAsync(buildIndex); }
AsyncOperation LoadSceneAsync(const std::string& name) { return AssetLoader::Get().LoadSceneAsync(name); }
const std::string& ActiveSceneName() { return Engine::Get().ActiveSceneName(); }

}  // namespace engine
