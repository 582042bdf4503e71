// Every label of the lobby, the HUD, the tutorial and the panels, drawn off-screen over each of
// the eight themes and the rage theme, reads at a contrast of at least 4.5:1 against what is
// around it. For each shown label the box its text is drawn in is read back; its "ink" is the
// light (or, for dark text, dark) end of the pixels in the box, its ground the pixels that are not
// the text's colour, taken at the end nearest the ink (the worst case, not the average).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_tree.h"
#include "game/flow/demo_mode.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"
#include "game/rage/background_manager.h"
#include "tests/content/game_screens.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(const engine::Color& c) {
  return 0.2126f * Linear(std::clamp(c.r, 0.0f, 1.0f)) + 0.7152f * Linear(std::clamp(c.g, 0.0f, 1.0f)) +
         0.0722f * Linear(std::clamp(c.b, 0.0f, 1.0f));
}
float Ratio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

float Percentile(std::vector<float> v, float p) {
  if (v.empty()) return 0.0f;
  const auto k = static_cast<std::size_t>(p * static_cast<float>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

struct Reading {
  std::string label;
  float ratio = 0.0f;
  bool seen = false;  // some of its pixels carry its colour: it is drawn and not covered
};

// The contrast of one label's text against the pixels around it in `image`.
Reading Measure(const engine::Bitmap& image, const engine::Label& label, const engine::UiElement& at) {
  const engine::Label::Placed placed = label.Place(at);
  const float grow = placed.size * 0.1f;  // a margin round the glyphs, inside the plate
  const int x0 = std::max(0, static_cast<int>(placed.block.min.x - grow));
  const int x1 = std::min(image.width - 1, static_cast<int>(placed.block.max.x + grow));
  const int y0 = std::max(0, static_cast<int>(placed.block.min.y - grow));
  const int y1 = std::min(image.height - 1, static_cast<int>(placed.block.max.y + grow));
  const bool lightText = Luminance(label.color) > 0.18f;
  std::vector<float> all, ground;
  int inked = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const engine::Color c = image.At(x, image.height - 1 - y);  // the UI counts y up
      const float l = Luminance(c);
      all.push_back(l);
      const float off = std::max({std::fabs(c.r - label.color.r), std::fabs(c.g - label.color.g), std::fabs(c.b - label.color.b)});
      if (off > 0.3f) ground.push_back(l);
      if (off < 0.2f) ++inked;
    }
  const float ink = Percentile(all, lightText ? 0.98f : 0.02f);
  const float worstGround = Percentile(ground, lightText ? 0.9f : 0.1f);
  return {label.GetObject().Name() + " \"" + label.text + "\"", Ratio(ink, worstGround), inked >= 20};
}

struct TextContrast : content_test::ShippedGameFixture {};

TEST_F(TextContrast, EveryLabelReadsOnEveryTheme) {
  engine::Random::SetSeed(5);
  engine::Engine engine;
  engine::RendererSettings rs;
  rs.window.offscreen = true;
  rs.window.width = kWidth;
  rs.window.height = kHeight;
  engine::Renderer& renderer = engine::Renderer::Start(rs);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  ASSERT_TRUE(game::RegisterScenes(engine));
  ASSERT_TRUE(engine.LoadSceneNow(engine.BuildList().front()));
  for (int i = 0; i < 12; ++i) engine.Frame(0.02f);
  ASSERT_EQ(engine.ActiveSceneName(), "MainGame");
  engine::Scene& scene = engine.ActiveScene();
  game::LobbyService& lobby = *game::LobbyService::Instance();
  game::BackgroundManager& themes = *game::BackgroundManager::Instance();
  game::DemoMode* demo = scene.FindComponent<game::DemoMode>(true);
  ASSERT_NE(demo, nullptr);
  lobby._textEndprogressionBar->SetText("540$/150$");

  const std::vector<content_test::GameScreen> screens = content_test::GameScreens(lobby, *demo);

  int measured = 0;
  float lowest = 100.0f;
  for (int theme = 0; theme <= game::BackgroundManager::kThemeCount; ++theme) {
    if (theme < game::BackgroundManager::kThemeCount) {
      themes.colorID = theme;
      themes.SetRandomBackground();
    } else {
      themes.SetRageMode();
    }
    for (const content_test::GameScreen& s : screens) {
      content_test::Show(screens, s);
      engine.Frame(0.02f);
      const engine::Bitmap image = renderer.Capture();
      if (theme == 0 || theme == game::BackgroundManager::kThemeCount) {
        const std::string path = ::testing::TempDir() + "stampedo_contrast_" + std::to_string(theme) + "_" + s.name + ".png";
        engine::WritePng(path, image, nullptr);
      }
      for (const engine::UiElement& e : engine::CollectUi(scene, {kWidth, kHeight})) {
        const engine::Label* label = e.object->GetComponent<engine::Label>();
        if (!label || !label->IsActiveAndEnabled() || label->text.empty() || label->color.a < 0.05f) continue;
        const Reading r = Measure(image, *label, e);
        // Hidden until its animation shows it (the rage text, the target before the run's
        // start), or under a panel drawn over it (the lobby behind the settings).
        if (!r.seen) continue;
        ++measured;
        lowest = std::min(lowest, r.ratio);
        EXPECT_GE(r.ratio, 4.5f) << "theme " << theme << ", " << s.name << ": " << r.label << " at " << r.ratio;
      }
    }
  }
  std::printf("%d labels measured, the lowest contrast %.2f:1\n", measured, lowest);
  EXPECT_GT(measured, 9 * 25);
}

}  // namespace
