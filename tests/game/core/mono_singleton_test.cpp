// The scene singletons: the first live component registers; a second removes only itself; a
// reloaded scene's manager registers silently; Instance never makes one.
#include "game/core/mono_singleton.h"

#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {

// The counters tell a registered manager from a duplicate, whose OnCreate must not run at all.
struct TestManager : game::MonoSingletonGeneric<TestManager> {
  int creations = 0, frames = 0;
  void OnCreate() override { ++creations; }
  void OnFrame() override { ++frames; }
};
struct OtherManager : game::MonoSingletonGeneric<OtherManager> {};
// Placed on both sides of the duplicate, to show that taking a component out of the middle of the
// list costs its neighbours no frame.
struct Bystander : Component {
  int frames = 0;
  void OnFrame() override { ++frames; }
};

const std::string kSecondInstance = "Someone Trying to create another instance";

class MonoSingletonTest : public test_support::SceneTest {};

}  // namespace

TEST_F(MonoSingletonTest, SecondInstanceRemovesOnlyItself) {
  TestManager* second = nullptr;
  Bystander* before = nullptr;
  Bystander* after = nullptr;
  // "Managers" is built first, so its TestManager registers and the one on "Duplicate" is the late
  // arrival.
  scene().Build([&] {
    Make("Managers").AddComponent<TestManager>();
    Object& o = Make("Duplicate");
    before = &o.AddComponent<Bystander>();
    second = &o.AddComponent<TestManager>();
    after = &o.AddComponent<Bystander>();
    o.AddComponent<OtherManager>();
  });
  // The Ref reads empty once the component is gone. The raw pointer may only be used until the
  // frames below have run.
  const Ref<TestManager> secondRef(second);
  // The whole log is compared, so the message must appear exactly once and nothing else may be
  // logged.
  EXPECT_EQ(Log::Captured(), std::vector<std::string>{kSecondInstance});
  ASSERT_TRUE(TestManager::Instance());
  EXPECT_EQ(&TestManager::Instance()->GetObject(), scene().Find("Managers"));
  EXPECT_EQ(TestManager::instance->creations, 1);
  EXPECT_EQ(second->creations, 0) << "the duplicate does nothing but remove itself";
  EXPECT_TRUE(OtherManager::Instance()) << "each type has its own instance";

  engine.RunFrames(2);
  EXPECT_FALSE(secondRef);
  Object* duplicate = scene().Find("Duplicate");
  ASSERT_NE(duplicate, nullptr) << "its object stays";
  // Four components were added; without the duplicate, two Bystanders and the OtherManager remain.
  EXPECT_EQ(duplicate->Components().size(), 3u) << "and so do the object's other components";
  EXPECT_EQ(before->frames, 2);
  EXPECT_EQ(after->frames, 2);
  EXPECT_EQ(TestManager::instance->frames, 2);
  EXPECT_EQ(Log::CountContaining(kSecondInstance), 1u);

  // One added while the game runs goes the same way.
  Make("Late").AddComponent<TestManager>();
  engine.Frame();
  // The count runs on from the first duplicate, so 2 means one new message.
  EXPECT_EQ(Log::CountContaining(kSecondInstance), 2u);
  EXPECT_EQ(scene().Find("Late")->Components().size(), 0u);
  EXPECT_EQ(&TestManager::Instance()->GetObject(), scene().Find("Managers"));
}

TEST_F(MonoSingletonTest, ReloadedSceneRegistersItsNewManagerSilently) {
  engine.RegisterScene("MainGame", [](Scene& s) { s.CreateObject("Managers").AddComponent<TestManager>(); });
  engine.RegisterScene("Other", [](Scene& s) { s.CreateObject("Managers").AddComponent<TestManager>(); });
  engine.LoadSceneNow("MainGame");
  // Held across the reload to watch the old component: a Ref turns empty when its component is no
  // longer live, where a raw pointer would dangle.
  const Ref<TestManager> first = TestManager::Instance();
  ASSERT_TRUE(first);

  engine.LoadScene("MainGame");  // reload by name, as "Retry" does
  engine.Frame();
  EXPECT_FALSE(first) << "a component of a discarded scene is not live";
  const Ref<TestManager> second = TestManager::Instance();
  ASSERT_TRUE(second);
  // A single Frame both swaps the scene and steps the new one, so the new manager has already had
  // one OnFrame.
  EXPECT_EQ(second->frames, 1);

  engine.LoadScene("Other");
  engine.Frame();
  EXPECT_FALSE(second);
  EXPECT_TRUE(TestManager::Instance());
  // This holds only if the discarded manager no longer counts when its successor registers;
  // otherwise the successor would be treated as a duplicate and log the message.
  EXPECT_EQ(Log::CountContaining(kSecondInstance), 0u);
}

TEST_F(MonoSingletonTest, InstanceNeverCreatesAComponent) {
  Make("Empty");
  EXPECT_FALSE(TestManager::Instance());
  EXPECT_EQ(TestManager::Instance().Get(), nullptr);
  EXPECT_EQ(scene().FindComponent<TestManager>(true), nullptr);

  // Once the registered manager is destroyed, Instance reads empty again.
  auto& m = Make("Managers").AddComponent<TestManager>();
  EXPECT_EQ(TestManager::Instance().Get(), &m);
  Destroy(m.GetObject());
  // The object takes its manager with it, and the frame lets the destruction take effect before
  // Instance is read.
  engine.Frame();
  EXPECT_FALSE(TestManager::Instance());
  EXPECT_EQ(scene().FindComponent<TestManager>(true), nullptr);

  // A manager on an inactive object registers when its object is first activated.
  Object& sleeping = Make("Sleeping");
  // Must come before AddComponent: on an active object the manager would register at once, as it
  // did above.
  sleeping.SetActive(false);
  sleeping.AddComponent<TestManager>();
  EXPECT_FALSE(TestManager::Instance());
  sleeping.SetActive(true);
  EXPECT_TRUE(TestManager::Instance());
  // Registering after the first manager's destruction is silent as well, since a destroyed one
  // does not make the next a duplicate.
  EXPECT_EQ(Log::CountContaining(kSecondInstance), 0u);
}
