/*
 * Checks that a trail spaces out its recorded points, drops them once they are too old, and
 * empties when it stops emitting or its object is hidden and shown again.
 */
#include <gtest/gtest.h>

#include "engine/render/trail.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

namespace {
struct TrailTest : testing_support::SceneFixture {};
}  // namespace

TEST_F(TrailTest, RemembersWhereItsObjectWasForItsTime) {
  Object& runner = scene().CreateObject("Runner");
  auto& trail = runner.AddComponent<Trail>();
  trail.time = 0.1f;
  trail.minVertexDistance = 0.5f;
  for (int i = 0; i < 10; ++i) {
    runner.SetPosition({0, 0, i * 0.25f});
    engine.Frame(0.02f);
  }
  // A point every half unit at most, and none older than 0.1 s.
  ASSERT_FALSE(trail.Points().empty());
  for (std::size_t i = 1; i < trail.Points().size(); ++i)
    EXPECT_GE(glm::distance(trail.Points()[i].position, trail.Points()[i - 1].position), 0.5f - 1e-4f);
  // The runner moves 0.25 a frame, so a new point is due every second frame, or 0.04 s. Ages of 0,
  // 0.04 and 0.08 s fit within 0.1 s, hence three.
  EXPECT_LE(trail.Points().size(), 3u);

  trail.emitting = false;
  engine.RunFrames(10);
  EXPECT_TRUE(trail.Points().empty()) << "a trail that stops emitting fades away";

  trail.emitting = true;
  // Gives the trail a chance to record again, so that the check after hiding has something to
  // clear.
  engine.Frame(0.02f);
  runner.SetActive(false);
  runner.SetActive(true);
  EXPECT_TRUE(trail.Points().empty()) << "shown again, it starts afresh instead of streaking from the old place";
}
