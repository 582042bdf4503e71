/*
 * Checks that a service can register further services from inside its own Draw while the engine
 * walks the service list. AddsAnother adds 64 Late services in the first frame, and a draw count
 * of 2 after two frames shows that newcomers joined that same walk.
 */
#include <gtest/gtest.h>

#include "engine/runtime/engine.h"

using namespace engine;

namespace {
struct Late : System {
  int draws = 0;
  void Draw(Scene&) override { ++draws; }
};
struct AddsAnother : System {
  void Draw(Scene&) override {
    // Enough new services to move the list in memory while it is walked.
    if (!Engine::Get().GetSystem<Late>())
      for (int i = 0; i < 64; ++i) Engine::Get().AddSystem<Late>();
  }
};
}  // namespace

TEST(ServiceWalkTest, AServiceAddedFromAnotherServicesStepJoinsSafely) {
  Engine engine;
  engine.RegisterScene("S", [](Scene&) {});
  engine.LoadSceneNow("S");
  engine.AddSystem<AddsAnother>();
  engine.Frame();
  ASSERT_NE(engine.GetSystem<Late>(), nullptr);
  engine.Frame();
  EXPECT_EQ(engine.GetSystem<Late>()->draws, 2) << "added mid-walk, it already drew in that frame";
}
