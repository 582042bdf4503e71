// The scene list: loading by name or build index, at the next frame or at once.
#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {
class SceneLoadingTest : public test_support::SceneTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: the tests count on "Test" being the active scene, and this
    // class does not register it.
    SceneTest::SetUp();
    engine.RegisterScene("Boot", [](Scene& s) { s.CreateObject("Loader"); });
    engine.RegisterScene("MainGame", [](Scene& s) { s.CreateObject("Managers"); });
    // Boot gets index 0 and MainGame index 1, which makes 2 the first index out of range.
    engine.SetBuildList({"Boot", "MainGame"});  // "Test" stays loadable by name only
  }
};
}  // namespace

TEST_F(SceneLoadingTest, ScenesLoadByNameOrIndexAtTheNextFrame) {
  EXPECT_TRUE(engine.LoadScene(1));
  EXPECT_EQ(engine.ActiveSceneName(), "Test") << "nothing changes before the next frame";
  engine.Frame();
  EXPECT_EQ(engine.ActiveSceneName(), "MainGame");
  EXPECT_NE(scene().Find("Managers"), nullptr);
  EXPECT_TRUE(engine.LoadScene("Boot"));
  engine.Frame();
  EXPECT_EQ(engine.ActiveSceneName(), "Boot");
  EXPECT_EQ(scene().Find("Managers"), nullptr) << "the old scene's objects are gone";
}

TEST_F(SceneLoadingTest, UnknownScenesAreRefusedAndTheCurrentOneStays) {
  // Taken as a baseline, since loading the starting scene may already have been counted.
  const std::uint64_t loads = engine.SceneLoadCount();
  EXPECT_FALSE(engine.LoadScene(2));
  EXPECT_FALSE(engine.LoadScene(-1));
  EXPECT_FALSE(engine.LoadScene("Nowhere"));
  EXPECT_FALSE(engine.LoadSceneNow("Nowhere"));
  engine.Frame();
  EXPECT_EQ(engine.ActiveSceneName(), "Test");
  EXPECT_EQ(engine.SceneLoadCount(), loads);
  // One error for each refusal: two by index and two by name, whether the load was to happen at
  // once or later.
  EXPECT_EQ(Log::ErrorCount(), 4u);
}

TEST_F(SceneLoadingTest, LoadingAtOnceFromInsideAFrameWaitsForTheNextOne) {
  // Discarding the scene whose callback is running would pull it from under the caller.
  struct Switcher : Component {
    bool stillHere = false;
    void OnFrame() override {
      Engine::Get().LoadSceneNow("MainGame");
      // Compares addresses after the request: the active scene must still be the one that owns
      // this component.
      stillHere = &Engine::Get().ActiveScene() == &GetScene();
    }
  };
  auto& s = Make("S").AddComponent<Switcher>();
  engine.Frame();
  // Read before the next Frame, which discards the old scene along with this component and leaves
  // s dangling.
  EXPECT_TRUE(s.stillHere);
  EXPECT_EQ(engine.ActiveSceneName(), "Test");
  engine.Frame();
  EXPECT_EQ(engine.ActiveSceneName(), "MainGame");
}

TEST_F(SceneLoadingTest, LoadingAtOnceFromInsideASceneBuildWaitsForTheNextFrame) {
  engine.RegisterScene("Hop", [](Scene& s) {
    s.CreateObject("HopObject");
    // Runs while "Hop" is still being built. The request is put off, so "Hop" becomes a complete
    // active scene first and gives way to "MainGame" at the start of the next frame.
    Engine::Get().LoadSceneNow("MainGame");
  });
  EXPECT_TRUE(engine.LoadSceneNow("Hop"));
  EXPECT_EQ(engine.ActiveSceneName(), "Hop");
  EXPECT_NE(scene().Find("HopObject"), nullptr);
  engine.Frame();
  EXPECT_EQ(engine.ActiveSceneName(), "MainGame");
}
