// The testing aids count a pick-up exactly as the bull's pick-up rule does: the horns grow, then
// the rage counter counts; by the input script's pick-up line and by the H key.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/rage/horn_pickup.h"
#include "tests/game/rage/rage_fixture.h"

namespace {

using namespace rage_test;

class HornPickupTest : public RageFixture {
 public:
  void SetUp() override {
    Input::Reset();
    RageFixture::SetUp();
    game::InstallPickupAids(*engine);
  }
  void TearDown() override {
    RageFixture::TearDown();
    Input::Reset();
  }
};

TEST_F(HornPickupTest, ScriptedPickUpsGrowTheHornsThenCountTowardsRage) {
  std::string script;
  for (int i = 0; i < 31; ++i) script += "{\"frame\": " + std::to_string(i) + ", \"pickup\": \"Horn\"}\n";
  ASSERT_TRUE(Input::LoadScript(script));
  Step(3);
  EXPECT_EQ(s.horns->hornCount, 3);
  EXPECT_EQ(s.rage->hornCount, 3);
  Step(28);
  EXPECT_TRUE(s.rage->isRageMode);
  EXPECT_EQ(s.rage->hornCount, 1);
  EXPECT_EQ(s.follower->speed, 40.0f);
}

TEST_F(HornPickupTest, TheHKeyCountsOnePickUpPerPress) {
  Input::PushKeyPress(Key::H);
  Step(3);
  EXPECT_EQ(s.horns->hornCount, 1);
  EXPECT_EQ(s.rage->hornCount, 1);
}

TEST_F(HornPickupTest, AnUnknownItemIsLoggedAndCountsNothing) {
  EXPECT_FALSE(game::CountPickup("Coin"));
  EXPECT_TRUE(Log::Contains("No pick-up is named 'Coin' (the one there is: Horn)"));
  EXPECT_EQ(s.rage->hornCount, 0);
  Log::ResetCounts();
}

TEST(HornPickupWithoutAScene, NoHornsIsLoggedNotACrash) {
  Log::ClearCapture();
  Engine engine;
  EXPECT_FALSE(game::CountHornPickup());
  EXPECT_TRUE(Log::Contains("A horn pick-up was not counted: the scene has no Horns"));
  Log::ResetCounts();
}

}  // namespace
