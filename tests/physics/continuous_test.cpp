// Small pieces thrown fast do not pass through thin walls or the road: the step sweeps a fast
// body and stops it where the sweep meets something.
#include <functional>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// A road of two triangles, as a straight tile's floor: a mesh has no thickness at all.
void MeshRoad(Object& o) {
  auto& m = o.AddComponent<MeshCollider>();
  m.vertices = {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}};
  m.triangles = {0, 2, 1, 1, 2, 3};
}

}  // namespace

TEST_F(PhysicsTest, AFastSmallPieceStopsAtThinWallsAndTheRoad) {
  struct Case {
    const char* name;
    std::function<void(Object&)> build;  // the obstacle, on an object at the origin
    Vec3 start;
    Vec3 velocity;
    bool continuous;
    bool stopped;  // true: it ends on the near side of the obstacle
  };
  const Case cases[] = {
      {"thin wall, side on", [](Object& o) { o.AddComponent<BoxCollider>().size = {0.05f, 4, 4}; }, {-3, 2, 0},
       {60, 0, 0}, true, true},
      {"mesh road, from above", MeshRoad, {0, 3, 0}, {0, -60, 0}, true, true},
      {"mesh road, at a slant", MeshRoad, {-2, 3, 0}, {25, -55, 0}, true, true},
      // Without the sweep the same throw goes through: the cases above do test the sweep.
      {"thin wall, not swept", [](Object& o) { o.AddComponent<BoxCollider>().size = {0.05f, 4, 4}; }, {-3, 2, 0},
       {60, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& obstacle = Make(std::string(c.name) + " obstacle", {0, 0, 0});
    c.build(obstacle);
    Object& piece = Make(std::string(c.name) + " piece", c.start);
    AddBox(piece, Vec3(0.2f));
    Rigidbody& body = AddBody(piece, false, 0.5f);
    body.useGravity = false;
    body.continuousCollision = c.continuous;
    Step(1);
    body.SetVelocity(c.velocity);
    Step(30);
    // The side it started on, along the obstacle's thin axis (x for the wall, y for the road).
    const bool wall = c.velocity.y == 0.0f;
    const float side = wall ? piece.Position().x : piece.Position().y;
    if (c.stopped) EXPECT_GT(wall ? -side : side, 0.0f) << "it passed through, at " << side;
    else EXPECT_GT(wall ? side : -side, 0.0f) << "it stopped, at " << side;
    scene().Destroy(obstacle);
    scene().Destroy(piece);
    Step(1);
  }
}
