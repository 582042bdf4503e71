// The themes: one of eight drawn from the seeded source before the first frame, applied as fog
// and sky; the rage theme and the way back to the same theme; the cube material left white.
#include <gtest/gtest.h>

#include <set>

#include "tests/game/rage/rage_fixture.h"

namespace {

using namespace rage_test;

// Checks that a theme number picks matching fog and sky, and that rage mode swaps both out and
// back. The fixture has already loaded the scene and run one frame, so a theme is drawn before
// each test body starts. Later draws are forced by reseeding the random source and calling OnStart
// again, which rewrites colorID and the shared render settings.
class BackgroundManagerTest : public RageFixture {};

TEST_F(BackgroundManagerTest, BeforeTheFirstFrameTheDrawnThemeIsApplied) {
  const int id = s.background->colorID;
  ASSERT_GE(id, 0);
  ASSERT_LT(id, 8);
  EXPECT_TRUE(RenderSettings::Fog());
  EXPECT_EQ(RenderSettings::FogColor(), ThemeFog(id));
  EXPECT_EQ(RenderSettings::Skybox(), s.background->skyboxes[static_cast<std::size_t>(id)]);
  EXPECT_EQ(s.background->verticalFogColor->GetColor(), s.background->vertiNormalFog);
}

TEST_F(BackgroundManagerTest, AllEightThemesComeUpAndTheDrawNeverYieldsEight) {
  std::set<int> seen;
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    Random::SetSeed(seed);
    s.background->OnStart();
    seen.insert(s.background->colorID);
    // Each theme's fog has its own red value, 0.1 times its number, so theme 3 shows 0.3 and the
    // colour proves which theme was applied.
    ASSERT_EQ(RenderSettings::FogColor(), ThemeFog(s.background->colorID));
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(BackgroundManagerTest, TheSameSeedDrawsTheSameTheme) {
  Random::SetSeed(42);
  s.background->OnStart();
  const int first = s.background->colorID;
  Random::SetSeed(42);
  s.background->OnStart();
  EXPECT_EQ(s.background->colorID, first);
}

TEST_F(BackgroundManagerTest, RageThenRelaxGivesBackTheSameFogAndSkyAndLeavesTheCubesWhite) {
  const MaterialKey sky = RenderSettings::Skybox();
  const Color fog = RenderSettings::FogColor();
  // The cubes must start off white, or the white found after SetRageMode would prove nothing.
  ASSERT_NE(s.background->cubeMaterial->GetColor(), Color::White());
  s.background->SetRageMode();
  EXPECT_TRUE(s.cubes->WasTriggered("Rage"));
  EXPECT_EQ(RenderSettings::Skybox(), s.background->rageSkyMaterial);
  EXPECT_EQ(RenderSettings::FogColor(), s.background->rageFog);
  EXPECT_EQ(s.background->verticalFogColor->GetColor(), s.background->verticalRageFog);
  EXPECT_EQ(s.background->cubeMaterial->GetColor(), Color::White());
  // Fog is switched off by hand so that finding it on again shows SetRelaxMode does it.
  RenderSettings::SetFog(false);
  s.background->SetRelaxMode();
  EXPECT_TRUE(s.cubes->WasTriggered("Relax"));
  EXPECT_EQ(RenderSettings::Skybox(), sky);
  EXPECT_EQ(RenderSettings::FogColor(), fog);
  EXPECT_TRUE(RenderSettings::Fog());
  EXPECT_EQ(s.background->verticalFogColor->GetColor(), s.background->vertiNormalFog);
  EXPECT_EQ(s.background->cubeMaterial->GetColor(), Color::White()) << "never set back";
}

TEST_F(BackgroundManagerTest, AThemeListShorterThanTheThemesIsAFaultNotAReadPastItsEnd) {
  s.background->skyboxes.resize(3);
  // Index 7 fits the eight fog colours but not the three skies left.
  s.background->colorID = 7;
  EXPECT_THROW(s.background->SetRandomBackground(), Fault);
}

}  // namespace
