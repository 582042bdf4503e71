// Things placed along a level's path: the i-th child at the i-th distance, turned along the path.
#include "game/level/path_placement.h"

#include <gtest/gtest.h>

#include "engine/path/bezier_path.h"
#include "engine/runtime/engine.h"

using namespace engine;

TEST(PathPlacementTest, EachChildStandsOnThePathAtItsDistance) {
  Engine engine;
  Object* children[3] = {};
  engine.RegisterScene("S", [&](Scene& scene) {
    Object& track = scene.CreateObject("Path");
    track.AddComponent<BezierPath>().SetAnchors({{0, 0, 0}, {0, 0, 50}, {50, 0, 100}});
    Object& holder = scene.CreateObject("Stops");
    holder.SetActive(false);  // fields first, as a file sets them
    auto& place = holder.AddComponent<game::PathPlacement>();
    place.path = Ref<BezierPath>(track.GetComponent<BezierPath>());
    place.distances = {10, 1e6f};  // the second past the end; the third child has none
    for (int i = 0; i < 3; ++i) {
      children[i] = &scene.CreateObject("Stop", &holder);
      children[i]->SetPosition({-7, -7, -7});
    }
    holder.SetActive(true);
  });
  ASSERT_TRUE(engine.LoadSceneNow("S"));
  const BezierPath& path = *engine.ActiveScene().FindComponents<BezierPath>().front();
  EXPECT_NEAR(glm::distance(children[0]->Position(), path.PointAtDistance(10)), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(children[1]->Position(), path.PointAtDistance(path.Length())), 0.0f, 1e-3f);
  EXPECT_EQ(children[2]->Position(), Vec3(-7, -7, -7)) << "beyond the list: left where it was";
  const Vec3 forward = children[0]->Rotation() * Vec3(0, 0, 1);
  EXPECT_GT(glm::dot(forward, path.DirectionAtDistance(10)), 0.99f);
}
