#include "game/level/particle_spawner.h"

#include <algorithm>

#include "engine/path/bezier_path.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/level/notify_on_destroy.h"
#include "game/level/rig_follower.h"

namespace game {

static const auto registeredParticleSpawner =
    engine::Register<ParticleSpawner>("ParticleSpawner")
        .Field("_particleReferencesParticleEffects", &ParticleSpawner::_particleReferencesParticleEffects)
        .Field("_particleReferencesLevels", &ParticleSpawner::_particleReferencesLevels);

void ParticleSpawner::Spawn(int index, const engine::Vec3& position, engine::Object& spawnPos) {
  Request(_particleReferencesParticleEffects, index, position, spawnPos);
}

void ParticleSpawner::SpawnLevels(int index, const engine::Vec3& position, engine::Object& pos) {
  Request(_particleReferencesLevels, index, position, pos);
}

void ParticleSpawner::Request(const std::vector<engine::AssetReference>& catalogue, int index,
                              const engine::Vec3& position, engine::Object& parent) {
  // An index outside the catalogue is ignored without a log line.
  if (index < 0 || index >= static_cast<int>(catalogue.size())) return;
  const engine::AssetReference reference = catalogue[static_cast<std::size_t>(index)];
  if (!reference.KeyIsValid()) {
    engine::Log::Info("Invalid Key " + reference.Key());
    return;
  }
  // A stored handle means the entry is loading or loaded. If three requests come in while nothing
  // is loaded yet, the first starts the load, the other two are queued, and its completion makes
  // three copies.
  if (auto handle = _asyncOperationHandles.find(reference); handle != _asyncOperationHandles.end()) {
    if (handle->second.IsDone())
      SpawnParticleFromLoadedReference(reference, position, engine::Ref<engine::Object>(&parent));
    else
      EnqueueSpawnForAfterInitialization(reference, position);
    return;
  }
  LoadAndSpawn(reference, position, parent);
}

void ParticleSpawner::LoadAndSpawn(const engine::AssetReference& assetReference, const engine::Vec3& pos,
                                   engine::Object& spawnPos) {
  engine::LoadHandle load = engine::AssetLoader::Get().LoadTemplate(assetReference);
  // Stored before the callback is attached, so the handle is in place for whatever the completion
  // sets off.
  _asyncOperationHandles[assetReference] = load;
  // The loaded template itself is never used: copies are made from the reference, and the handle
  // records that the entry is loading or loaded. Every queued request goes under the first one's
  // parent.
  load.OnCompleted([self = engine::Ref<ParticleSpawner>(this), assetReference, pos,
                    parent = engine::Ref<engine::Object>(&spawnPos)](const engine::LoadHandle&) {
    // The spawner may be destroyed while the load runs; the reference then yields null and nothing
    // is copied.
    ParticleSpawner* spawner = self.Get();
    if (!spawner) return;
    // The request that started the load is served before the queue, which keeps the copies in the
    // order they were asked for.
    spawner->SpawnParticleFromLoadedReference(assetReference, pos, parent);
    auto queue = spawner->_queuedSpawnRequests.find(assetReference);
    if (queue == spawner->_queuedSpawnRequests.end()) return;
    while (!queue->second.empty()) {
      // The position is copied out because pop_front destroys the element it came from.
      const engine::Vec3 next = queue->second.front();
      queue->second.pop_front();
      spawner->SpawnParticleFromLoadedReference(assetReference, next, parent);
    }
  });
}

void ParticleSpawner::EnqueueSpawnForAfterInitialization(const engine::AssetReference& assetReference,
                                                         const engine::Vec3& pos) {
  // Only the position is kept, so the parent passed with a queued request plays no part.
  _queuedSpawnRequests[assetReference].push_back(pos);
}

void ParticleSpawner::SpawnParticleFromLoadedReference(const engine::AssetReference& assetReference,
                                                       const engine::Vec3& position,
                                                       const engine::Ref<engine::Object>& spawnPoint) {
  engine::Object* parent = spawnPoint.Get();
  if (!parent || parent->IsDestroying()) {
    // A copy placed at the top level instead would outlive what it was meant to belong to.
    engine::Log::Error("Copy of \"" + assetReference.Key() + "\" not made: the object it was to go under is gone");
    return;
  }
  engine::CopyHandle copy = engine::AssetLoader::Get().Instantiate(assetReference, position, engine::kIdentity, parent);
  copy.OnCompleted([self = engine::Ref<ParticleSpawner>(this), assetReference](const engine::CopyHandle& made) {
    ParticleSpawner* spawner = self.Get();
    engine::Object* object = made.Result();
    if (!spawner || !object) return;  // the loader has said why a copy failed
    // Recorded before the notifier is connected, so Remove can find the copy in the list.
    spawner->_spawnedParticleSystems[assetReference].emplace_back(object);
    auto& notifier = object->AddComponent<NotifyOnDestroy>();
    // A copy that brings a path becomes the one the rig follows, replacing the path set before; a
    // copy without one leaves the follower as it is.
    if (auto* path = object->GetComponentInChildren<engine::BezierPath>())
      if (engine::PathFollower* follower = FindRigFollower()) follower->SetPath(path);
    notifier.Destroyed.Subscribe(*spawner, [spawner](const engine::AssetReference& reference, NotifyOnDestroy& gone) {
      spawner->Remove(reference, gone);
    });
    // The notifier hands this field back when the copy is destroyed, and Remove uses it as the
    // key. Left unset, the copy would be looked for under the wrong entry.
    notifier.AssetReference = assetReference;
  });
}

void ParticleSpawner::Remove(const engine::AssetReference& assetReference, NotifyOnDestroy& obj) {
  engine::Object& copy = obj.GetObject();
  // The loader may be null here; the lists are still brought up to date, only the release calls
  // are left out.
  engine::AssetLoader* loader = engine::Engine::Get().GetSystem<engine::AssetLoader>();
  if (loader) loader->ReleaseInstance(copy);
  auto& copies = _spawnedParticleSystems[assetReference];
  if (auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& c) { return c.Get() == &copy; });
      it != copies.end())
    copies.erase(it);
  // With two copies of one entry, the first destruction stops here and the load stays; the second
  // goes on to release it.
  if (!copies.empty()) return;
  auto handle = _asyncOperationHandles.find(assetReference);
  if (handle == _asyncOperationHandles.end()) return;  // released already; a late copy went
  if (handle->second.IsValid() && loader) loader->Release(handle->second);
  // Without this the next request would take the entry for loaded and copy from a released
  // handle's asset; erased, it starts a new load.
  _asyncOperationHandles.erase(handle);
}

}  // namespace game
