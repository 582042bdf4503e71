// Every label of the game's screens stays inside the screen on every phone shape, from the
// narrowest to the tallest: the boot screen, the lobby, the HUD, the panels and the tutorial's stops, and the
// free-run course with its key help. Text that runs off a side cannot be read, however it is
// shrunk to fit its own box. And the bottom banner ad, which stays up from the game scene's start
// on, covers no control a finger needs on any of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/ads.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_tree.h"
#include "game/flow/demo_mode.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"
#include "tests/content/game_screens.h"

namespace {

struct LabelsFit : content_test::ShippedGameFixture {
  // Every shown label of the scene with text, whose drawn text block leaves the screen.
  static std::vector<std::string> Outside(engine::Scene& scene, glm::vec2 screen) {
    std::vector<std::string> out;
    for (const engine::UiElement& e : engine::CollectUi(scene, screen)) {
      const engine::Label* label = e.object->GetComponent<engine::Label>();
      if (!label || !label->IsActiveAndEnabled() || label->text.empty()) continue;
      const engine::UiRect block = label->Place(e).block;
      if (block.min.x < -0.5f || block.max.x > screen.x + 0.5f || block.min.y < -0.5f || block.max.y > screen.y + 0.5f)
        out.push_back(e.object->Name() + " \"" + label->text + "\" from x " + std::to_string(block.min.x) + " to " +
                      std::to_string(block.max.x));
    }
    return out;
  }

  // Every shown control of the scene that the bottom smart banner covers, wholly or in part.
  static std::vector<std::string> UnderTheBanner(engine::Scene& scene, glm::vec2 screen) {
    engine::PlaceholderAds ads;
    ads.ShowBanner(engine::AdPosition::Bottom, engine::BannerSize::SmartBanner);
    const engine::AdPlaceholder banner = ads.Placeholders(screen).front();
    const glm::vec2 bannerMax = banner.origin + banner.size;
    std::vector<std::string> out;
    for (const engine::UiElement& e : engine::CollectUi(scene, screen)) {
      const engine::Selectable* control = e.object->GetComponent<engine::Selectable>();
      if (!control || !control->IsActiveAndEnabled()) continue;
      if (e.rect.min.x < bannerMax.x && e.rect.max.x > banner.origin.x && e.rect.min.y < bannerMax.y &&
          e.rect.max.y > banner.origin.y)
        out.push_back(e.object->Name() + " from y " + std::to_string(e.rect.min.y) + " under a banner to y " +
                      std::to_string(bannerMax.y));
    }
    return out;
  }
};

const glm::vec2 kScreens[] = {{320, 480}, {320, 693}, {360, 800}, {540, 960}, {720, 1560}, {768, 1024}, {1080, 1920}, {1080, 2340}, {1170, 2532}, {1440, 3200}};

std::string Named(glm::vec2 s) {
  std::string name = std::to_string(static_cast<int>(s.x));
  name += 'x';
  name += std::to_string(static_cast<int>(s.y));
  return name;
}

// Asks `problems` (a scene and a screen size to a list of what is wrong there) of every screen of the
// shipped game at every phone shape: the boot screen, the game scene's screens one by one, and the
// free-run course; each answer must be empty.
template <typename Problems>
void EveryScreenAtEveryShape(Problems problems) {
  engine::Random::SetSeed(5);
  engine::Engine engine;
  ASSERT_TRUE(game::RegisterScenes(engine));
  ASSERT_TRUE(engine.LoadSceneNow(engine.BuildList().front()));
  for (const glm::vec2 size : kScreens)
    EXPECT_EQ(problems(engine.ActiveScene(), size), std::vector<std::string>{}) << "the boot screen at " << Named(size);
  for (int i = 0; i < 12; ++i) engine.Frame(0.02f);
  ASSERT_EQ(engine.ActiveSceneName(), "MainGame");
  engine::Scene& scene = engine.ActiveScene();
  game::LobbyService& lobby = *game::LobbyService::Instance();
  game::DemoMode* demo = scene.FindComponent<game::DemoMode>(true);
  ASSERT_NE(demo, nullptr);
  lobby._textEndprogressionBar->SetText("1540$/1500$");  // the widest the bar's text gets in play

  const std::vector<content_test::GameScreen> screens = content_test::GameScreens(lobby, *demo);
  for (const content_test::GameScreen& s : screens) {
    content_test::Show(screens, s);
    for (const glm::vec2 size : kScreens)
      EXPECT_EQ(problems(scene, size), std::vector<std::string>{}) << s.name << " at " << Named(size);
  }

  engine.LoadScene("FreeRun");
  for (int i = 0; i < 12 && engine.ActiveSceneName() != "FreeRun"; ++i) engine.Frame(0.02f);
  ASSERT_EQ(engine.ActiveSceneName(), "FreeRun");
  for (const glm::vec2 size : kScreens)
    EXPECT_EQ(problems(engine.ActiveScene(), size), std::vector<std::string>{}) << "the free-run course at " << Named(size);
}

TEST_F(LabelsFit, TheGameScreensStayInsideEveryPhoneShape) { EveryScreenAtEveryShape(Outside); }

// The banner goes up with the game scene and stays; the boot screen has no control to cover.
TEST_F(LabelsFit, TheBannerCoversNoControlOfAnyScreen) { EveryScreenAtEveryShape(UnderTheBanner); }

}  // namespace
