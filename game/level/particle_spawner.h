// Copies templates that load asynchronously, by catalogue index: the particle effects that the
// collision rules ask for, and the level to play. Per catalogue entry one load is kept: the first
// request starts it, requests made while it is pending queue their positions and are served when
// it completes, later ones are copied at once. When the last live copy of an entry goes, its load
// is released and the next request loads it again. A copy that carries a Bezier path hands it to
// the running rig's follower.
#pragma once
#include <deque>
#include <map>
#include <vector>

#include "engine/assets/asset_loader.h"
#include "engine/scene/object.h"
#include "game/core/mono_singleton.h"

namespace game {

class NotifyOnDestroy;

class ParticleSpawner : public MonoSingletonGeneric<ParticleSpawner> {
 public:
  std::vector<engine::AssetReference> _particleReferencesParticleEffects;  // by effect index
  std::vector<engine::AssetReference> _particleReferencesLevels;           // by level template index

  // Live copies of each entry in the order they were made; positions waiting for a pending load;
  // the one load of each entry, from its first request until its last copy goes.
  std::map<engine::AssetReference, std::vector<engine::Ref<engine::Object>>> _spawnedParticleSystems;
  std::map<engine::AssetReference, std::deque<engine::Vec3>> _queuedSpawnRequests;
  std::map<engine::AssetReference, engine::LoadHandle> _asyncOperationHandles;

  // A copy of effect `index` at `position` (world) under `spawnPos`. An index outside the
  // catalogue is ignored; an entry with an invalid key logs "Invalid Key " and its key.
  void Spawn(int index, const engine::Vec3& position, engine::Object& spawnPos);
  // The same from the level catalogue.
  void SpawnLevels(int index, const engine::Vec3& position, engine::Object& pos);

 private:
  void Request(const std::vector<engine::AssetReference>& catalogue, int index, const engine::Vec3& position,
               engine::Object& parent);
  void LoadAndSpawn(const engine::AssetReference& assetReference, const engine::Vec3& pos, engine::Object& spawnPos);
  void EnqueueSpawnForAfterInitialization(const engine::AssetReference& assetReference, const engine::Vec3& pos);
  void SpawnParticleFromLoadedReference(const engine::AssetReference& assetReference, const engine::Vec3& position,
                                        const engine::Ref<engine::Object>& spawnPoint);
  void Remove(const engine::AssetReference& assetReference, NotifyOnDestroy& obj);
};

}  // namespace game
