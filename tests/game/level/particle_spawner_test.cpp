// The asynchronous template spawner: one load per catalogue entry, requests queued while it is
// pending and served under the first request's parent, copies at once once loaded, the load
// released with the last copy, and a level's path handed to the rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/asset_loader.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_follower.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "game/level/notify_on_destroy.h"
#include "game/level/particle_spawner.h"
#include "game/level/rig_follower.h"
#include "tests/game/game_test_content.h"

using engine::AssetReference;
using engine::Log;
using engine::Object;
using engine::Vec3;
using game::ParticleSpawner;

namespace {

// Drives a ParticleSpawner one engine frame at a time and compares the scene's objects with the
// spawner's tables of load handles, queued positions and live copies, which are keyed by asset
// reference. SetUp builds a stage with three possible parents and a rig, then picks the spawner up
// through its static instance. A request for an entry that is not loaded takes two frames to show:
// the first completes the load and starts the copies, the second delivers them. A request for a
// loaded entry takes one, so the number of frames run before a check matters.
const AssetReference kEffectA("test/fx_a");
const AssetReference kEffectB("test/fx_b");

struct SpawnerScene : ::testing::Test {
  game_test::ScopedGameContent content;
  engine::Engine engine;
  ParticleSpawner* spawner = nullptr;

  void SetUp() override {
    Log::ToStdout(false);
    // The captured lines and the counts belong to Log itself, not to the fixture, so they are
    // cleared here or an earlier test's lines would be counted.
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Stage", [](engine::Scene& s) {
      auto& p = s.CreateObject("Spawner").AddComponent<ParticleSpawner>();
      // Index 0 and 1 can be loaded, 2 and 3 have an entry whose key is refused, and 4 is the
      // first index outside the list. The tests choose their failure by index.
      p._particleReferencesParticleEffects = {kEffectA, kEffectB, AssetReference(), AssetReference("test/missing")};
      p._particleReferencesLevels = {AssetReference("test/level_0"), AssetReference("test/level_path")};
      for (const char* name : {"A", "B", "C"}) s.CreateObject(name);
      Object& rig = s.CreateObject("Rig");
      // The follower starts without a path. With no finder installed, this is the one that
      // receives a level's path.
      rig.AddComponent<engine::PathFollower>();
      s.CreateObject("Bull", &rig).SetTag("Player");
    });
    engine.LoadSceneNow("Stage");
    spawner = ParticleSpawner::instance.Get();
  }
  void TearDown() override { Log::ToStdout(true); }

  engine::Scene& scene() { return engine.ActiveScene(); }
  Object& Named(const char* name) { return *scene().Find(name); }
  engine::AssetLoader& loader() { return engine::AssetLoader::Get(); }
  // Returns the positions in child order, so comparing with a list also checks the order in which
  // the copies were made. Children already being destroyed are left out.
  std::vector<Vec3> ChildPositions(const char* parent) {
    std::vector<Vec3> out;
    for (Object* c : Named(parent).Children())
      if (!c->IsDestroying()) out.push_back(c->Position());
    return out;
  }
};

// The positions all differ, so a copy can be traced back to the request that asked for it.
const Vec3 kA{1, 0, 0}, kB{2, 0, 0}, kC{3, 0, 0}, kD{4, 0, 0};

}  // namespace

TEST_F(SpawnerScene, RequestsDuringALoadWaitAndAreCopiedInOrderUnderTheFirstRequestsParent) {
  spawner->Spawn(0, kA, Named("A"));
  spawner->Spawn(0, kB, Named("B"));
  spawner->Spawn(0, kC, Named("C"));
  EXPECT_EQ(loader().PendingCount(), 1u);  // one load, nothing else
  ASSERT_EQ(spawner->_asyncOperationHandles.size(), 1u);
  EXPECT_FALSE(spawner->_asyncOperationHandles.at(kEffectA).IsDone());
  // Only the second and third positions are queued. The first request started the load and is
  // served without passing through the queue, so it must not appear here or it would be copied
  // twice.
  EXPECT_EQ(spawner->_queuedSpawnRequests.at(kEffectA), (std::deque<Vec3>{kB, kC}));

  engine.Frame();  // the load completes and starts the three copies
  EXPECT_TRUE(spawner->_queuedSpawnRequests.at(kEffectA).empty());  // the queue stays, emptied
  // These three are the copies, one for the first request and one for each queued position; the
  // load itself is no longer pending.
  EXPECT_EQ(loader().PendingCount(), 3u);
  EXPECT_TRUE(ChildPositions("A").empty());

  engine.Frame();  // the copies arrive
  EXPECT_EQ(ChildPositions("A"), (std::vector<Vec3>{kA, kB, kC}));
  EXPECT_TRUE(ChildPositions("B").empty());
  EXPECT_TRUE(ChildPositions("C").empty());
  const auto& copies = spawner->_spawnedParticleSystems.at(kEffectA);
  ASSERT_EQ(copies.size(), 3u);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    // The spawner's list and the parent's children hold the same objects in the same order.
    EXPECT_EQ(copies[i].Get(), Named("A").Child(i));
    const auto* notifier = copies[i]->GetComponent<game::NotifyOnDestroy>();
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->AssetReference, kEffectA);
    // The spawner hears of a copy's end through this event. A second handler would report one
    // destruction twice.
    EXPECT_EQ(notifier->Destroyed.Count(), 1u);
  }
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SpawnerScene, ALoadedEntryIsCopiedAtOnceWithoutASecondLoad) {
  spawner->Spawn(0, kA, Named("A"));
  engine.RunFrames(2);
  // The handle is held by value, so it can still be compared after the later request.
  const engine::LoadHandle load = spawner->_asyncOperationHandles.at(kEffectA);
  ASSERT_TRUE(load.IsDone());

  spawner->Spawn(0, kD, Named("B"));
  EXPECT_EQ(loader().PendingCount(), 1u);  // the copy, started now
  // Neither the request that started the load nor one for a loaded entry makes a queue; only a
  // request that arrives while the load is pending does.
  EXPECT_TRUE(spawner->_queuedSpawnRequests.find(kEffectA) == spawner->_queuedSpawnRequests.end());
  EXPECT_TRUE(spawner->_asyncOperationHandles.at(kEffectA) == load);
  engine.Frame();
  EXPECT_EQ(ChildPositions("B"), (std::vector<Vec3>{kD}));  // under its own parent
  EXPECT_EQ(spawner->_spawnedParticleSystems.at(kEffectA).size(), 2u);
}

TEST_F(SpawnerScene, TheLastCopyToGoReleasesTheLoadAndTheNextRequestLoadsAgain) {
  spawner->Spawn(0, kA, Named("A"));
  spawner->Spawn(0, kB, Named("A"));
  spawner->Spawn(1, kC, Named("A"));  // another entry keeps its own load
  engine.RunFrames(2);
  const engine::LoadHandle first = spawner->_asyncOperationHandles.at(kEffectA);
  // This is a copy of the list on purpose. The spawner's own list shrinks to one element after the
  // first destruction, so index 1 would no longer exist in it.
  const auto copies = spawner->_spawnedParticleSystems.at(kEffectA);
  ASSERT_EQ(copies.size(), 2u);

  engine::Destroy(*copies[0]);
  engine.Frame();
  EXPECT_EQ(spawner->_spawnedParticleSystems.at(kEffectA).size(), 1u);
  // One copy is still alive, so the load has to stay valid.
  EXPECT_TRUE(first.IsValid());

  engine::Destroy(*copies[1]);
  engine.Frame();
  EXPECT_TRUE(spawner->_spawnedParticleSystems.at(kEffectA).empty());  // the list stays, emptied
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(spawner->_asyncOperationHandles.count(kEffectA), 0u);
  EXPECT_EQ(spawner->_asyncOperationHandles.count(kEffectB), 1u);

  spawner->Spawn(0, kD, Named("B"));
  ASSERT_EQ(spawner->_asyncOperationHandles.count(kEffectA), 1u);
  // The new load has a handle of its own, so the released one cannot be mistaken for it.
  EXPECT_FALSE(spawner->_asyncOperationHandles.at(kEffectA) == first);
  EXPECT_FALSE(spawner->_asyncOperationHandles.at(kEffectA).IsDone());
  engine.RunFrames(2);
  EXPECT_EQ(ChildPositions("B"), (std::vector<Vec3>{kD}));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SpawnerScene, AnIndexOutsideEitherCatalogueIsIgnoredWithoutALine) {
  for (int index : {-1, 4, 1000}) spawner->Spawn(index, kA, Named("A"));
  for (int index : {-1, 2}) spawner->SpawnLevels(index, kA, Named("A"));  // 2 is the catalogue's length
  engine.RunFrames(3);
  EXPECT_TRUE(spawner->_asyncOperationHandles.empty());
  EXPECT_TRUE(spawner->_queuedSpawnRequests.empty());
  EXPECT_EQ(Named("A").ChildCount(), 0u);
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(SpawnerScene, AnEntryWithAnInvalidKeyLogsItAndChangesNothing) {
  spawner->Spawn(2, kA, Named("A"));  // an empty reference
  spawner->Spawn(3, kA, Named("A"));  // a key outside the catalogue
  // Both lines are present before any frame has run, so the key is checked inside Spawn and not
  // when a load completes.
  EXPECT_EQ(Log::Captured(), (std::vector<std::string>{"Invalid Key ", "Invalid Key test/missing"}));
  engine.RunFrames(3);
  EXPECT_TRUE(spawner->_asyncOperationHandles.empty());
  EXPECT_EQ(Named("A").ChildCount(), 0u);
}

TEST_F(SpawnerScene, ALevelWithAPathHandsItToTheRigAndAnEffectLeavesTheRigAlone) {
  auto& follower = *Named("Rig").GetComponent<engine::PathFollower>();
  follower.distanceTravelled = 7.0;
  // With no speed the follower does not advance by itself, so a change of the 7.0 could only come
  // from handing over the path.
  follower.speed = 0.0f;  // stands in the lobby
  spawner->Spawn(0, kA, Named("A"));
  spawner->SpawnLevels(0, {0, 0, 0}, Named("B"));  // a level without a path
  engine.RunFrames(2);
  EXPECT_EQ(follower.Path(), nullptr);

  spawner->SpawnLevels(1, {0, 0, 0}, Named("C"));
  engine.RunFrames(2);
  ASSERT_EQ(Named("C").ChildCount(), 1u);
  Object& level = *Named("C").Child(0);
  // The pointers are compared, so the path has to be the component inside the placed copy and not
  // merely an equal one.
  EXPECT_EQ(follower.Path(), level.Find("Path")->GetComponent<engine::BezierPath>());
  EXPECT_EQ(follower.distanceTravelled, 7.0);  // nothing else of the follower changes
}

TEST_F(SpawnerScene, AnInstalledRigFinderTakesPrecedence) {
  Object& other = scene().CreateObject("Other rig");
  auto& mine = other.AddComponent<engine::PathFollower>();
  // The finder outlives the scene and this one refers to a local follower, so the previous finder
  // is put back after the frames have run.
  const auto previous = game::SetRigFollowerFinder([&mine] { return &mine; });
  spawner->SpawnLevels(1, {0, 0, 0}, Named("C"));
  engine.RunFrames(2);
  game::SetRigFollowerFinder(previous);
  EXPECT_NE(mine.Path(), nullptr);
  EXPECT_EQ(Named("Rig").GetComponent<engine::PathFollower>()->Path(), nullptr);
}

TEST_F(SpawnerScene, AParentGoneBeforeTheLoadCompletesGetsNoCopy) {
  spawner->Spawn(0, kA, Named("A"));
  spawner->Spawn(0, kB, Named("B"));
  engine::Destroy(Named("A"));
  engine.RunFrames(3);
  EXPECT_EQ(Named("B").ChildCount(), 0u);
  // The queued request for B was also to go under A, the first request's parent, so both requests
  // fail and each logs a line.
  EXPECT_EQ(Log::CountContaining("the object it was to go under is gone"), 2u);
  for (Object* root : scene().Roots()) EXPECT_NE(root->Name(), "Effect A");  // not at the top level either
}

TEST_F(SpawnerScene, DiscardingTheSceneWithCopiesAliveEndsCleanly) {
  spawner->Spawn(0, kA, Named("A"));
  spawner->SpawnLevels(1, {0, 0, 0}, Named("A"));
  engine.RunFrames(2);
  ASSERT_EQ(Named("A").ChildCount(), 2u);
  // The reference does not keep the spawner alive; it turns false once the old scene is gone,
  // while the static instance already names the new scene's spawner.
  const engine::Ref<ParticleSpawner> old(spawner);
  engine.LoadSceneNow("Stage");  // every copy's notifier reports to a spawner on its way out
  EXPECT_EQ(Log::ErrorCount(), 0u);
  EXPECT_FALSE(old);
  EXPECT_TRUE(ParticleSpawner::instance);
  EXPECT_TRUE(ParticleSpawner::instance->_asyncOperationHandles.empty());
}
