// The score pop-ups on screen: each stays inside the screen, clear of the ones shown before it,
// and they are drawn over the view from the texts' own components at a size set by distance.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/overlay.h"
#include "engine/render/text_mesh.h"
#include "engine/runtime/time.h"
#include "game/smash/damage_text_procedural.h"
#include "game/smash/popup_stack.h"
#include "tests/render/render_test_support.h"

using game::PopupBox;
using game::StackPopups;

namespace {

bool Overlap(glm::vec2 a, glm::vec2 b, glm::vec2 size) {
  return std::fabs(a.x - b.x) < size.x - 1e-3f && std::fabs(a.y - b.y) < size.y - 1e-3f;
}

}  // namespace

TEST(StackPopupsTest, TextsStayInsideTheScreenAndClearOfEachOther) {
  const glm::vec2 screen{540, 960}, size{120, 40};
  const float margin = 16, top = 130;
  const struct {
    const char* what;
    std::vector<glm::vec2> at;
  } cases[] = {
      {"a burst on one spot", {{270, 500}, {270, 500}, {270, 500}, {270, 500}, {272, 505}, {268, 498}}},
      {"off every edge", {{-300, 500}, {900, 500}, {270, -50}, {270, 2000}, {-10, -10}}},
      {"up against the top", {{270, 820}, {270, 820}, {270, 820}, {270, 820}}},
      {"a row along the bottom", {{100, 0}, {160, 0}, {220, 0}, {280, 0}}},
      {"not a number", {{NAN, 400}, {300, INFINITY}}},
  };
  for (const auto& c : cases) {
    std::vector<PopupBox> boxes;
    for (glm::vec2 p : c.at) boxes.push_back({p, size});
    const std::vector<glm::vec2> placed = StackPopups(boxes, screen, margin, top);
    ASSERT_EQ(placed.size(), boxes.size()) << c.what;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_GE(placed[i].x - size.x / 2, margin - 1e-3f) << c.what << " #" << i;
      EXPECT_LE(placed[i].x + size.x / 2, screen.x - margin + 1e-3f) << c.what << " #" << i;
      EXPECT_GE(placed[i].y - size.y / 2, margin - 1e-3f) << c.what << " #" << i;
      EXPECT_LE(placed[i].y + size.y / 2, screen.y - top + 1e-3f) << c.what << " #" << i;
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(placed[i], placed[j], size)) << c.what << " #" << i << " and #" << j;
    }
  }
  // A text with room where it is stays there; a second one on it goes just above.
  const auto two = StackPopups({{{270, 500}, size}, {{270, 500}, size}}, screen, margin, top);
  EXPECT_EQ(two[0], glm::vec2(270, 500));
  EXPECT_EQ(two[1], glm::vec2(270, 540));
  // A text wider than the room is centred in it.
  EXPECT_EQ(StackPopups({{{10, 500}, {600, 40}}}, screen, margin, top)[0].x, 270.0f);
}

TEST(StackPopupsTest, TheShippedPopupsAreDrawnOverTheViewNotInTheWorld) {
  struct Fixture : testing_support::SceneFixture {
    void TestBody() override {}
  } f;
  engine::Object& camObject = f.scene().CreateObject("Main Camera");
  camObject.SetTag("MainCamera");
  engine::Camera& cam = camObject.AddComponent<engine::Camera>();
  game::PopupStack& stack = f.scene().CreateObject("Feedback").AddComponent<game::PopupStack>();
  const auto popup = [&](glm::vec3 at) -> engine::TextMesh& {
    engine::Object& o = f.scene().CreateObject("Popup Text");
    o.SetPosition(at);
    auto& tm = o.AddComponent<engine::TextMesh>();
    tm.text = "+$25";
    tm.size = 1.2f;
    o.AddComponent<game::DamageTextProcedural>().fadeDuration = 0.4f;
    return tm;
  };
  popup({0, 0, 10});
  popup({0, 0, 10});
  popup({40, 0, 10});  // far off the right edge
  popup({0, 0, -10});  // behind the camera: not shown
  f.engine.Frame();
  const glm::vec2 screen{540, 960};
  engine::Overlay overlay(screen);
  stack.Paint(f.scene(), overlay);
  EXPECT_EQ(stack.MostAtOnce(), 3);
  EXPECT_EQ(stack.MostMoved(), 2) << "one moved clear of the other, one into the screen";
  ASSERT_GT(overlay.QuadCount(), 0u);
  for (const auto& v : overlay.Vertices()) {
    EXPECT_GE(v.position.x, 0.0f);
    EXPECT_LE(v.position.x, screen.x);
  }

  // Far texts are drawn smaller, down to the smallest readable size.
  const auto height = [&](float distance) {
    engine::Overlay one(screen);
    game::PopupStack& s = stack;
    for (auto* d : f.scene().FindComponents<game::DamageTextProcedural>()) d->GetObject().SetPosition({0, 0, distance});
    s.Paint(f.scene(), one);
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : one.Vertices()) lo = std::min(lo, v.position.y), hi = std::max(hi, v.position.y);
    return hi - lo;
  };
  EXPECT_GT(height(8.0f), height(30.0f));
  EXPECT_NEAR(height(300.0f), height(600.0f), 1.0f) << "both at the smallest size";
  (void)cam;
}
