// Navigation meshes from the scene's static colliders: a path round an obstacle, an off-mesh link
// switched on by BuildNav, what is left out of the build, and input that builds nothing.
#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/guides.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "game/level/build_nav.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {

// Each test starts from its own scene. Box places a collider with no body, which the mesh is built
// from; Surface adds the component that does the building, with a 0.25 cell, and leaves the build
// call to the test.
struct NavTest : test_support::SceneTest {
  Object& Box(const char* name, const Vec3& centre, const Vec3& size) {
    Object& o = scene().CreateObject(name);
    o.SetPosition(centre);
    o.AddComponent<BoxCollider>().size = size;
    return o;
  }
  NavMeshSurface& Surface() {
    Object& o = scene().CreateObject("Nav");
    auto& s = o.AddComponent<NavMeshSurface>();
    s.cellSize = 0.25f;
    return s;
  }
};

// The distance from p to a box's footprint on the ground.
float FootprintDistance(const Vec3& p, const Vec3& centre, const Vec3& half) {
  // Each axis counts only the part outside the box, so a point over the footprint gives 0. With
  // half sizes 4 and 1, the point (5, 0, 4) gives dx = 1, dz = 3 and a distance of about 3.16.
  const float dx = std::max(std::abs(p.x - centre.x) - half.x, 0.0f), dz = std::max(std::abs(p.z - centre.z) - half.z, 0.0f);
  return std::sqrt(dx * dx + dz * dz);
}

TEST_F(NavTest, APathGoesRoundAnObstacle) {
  // Centre -0.5 with height 1 puts the floor's top at y = 0, the height of the path's end points.
  // The block rests on it and covers x from -4 to 4 and z from -1 to 1, across the straight line.
  Box("Floor", {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f});
  Box("Block", {0.0f, 1.0f, 0.0f}, {8.0f, 2.0f, 2.0f});
  NavMeshSurface& s = Surface();
  ASSERT_TRUE(s.BuildNavMesh());
  const auto path = NavMeshSurface::FindPath({0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 8.0f});
  ASSERT_TRUE(path);
  ASSERT_GE(path->size(), 3u) << "a straight line would cross the block";
  EXPECT_NEAR(glm::distance(path->front(), Vec3(0, 0, -8)), 0.0f, 0.3f);
  EXPECT_NEAR(glm::distance(path->back(), Vec3(0, 0, 8)), 0.0f, 0.3f);
  for (std::size_t i = 0; i + 1 < path->size(); ++i)
    for (int k = 0; k <= 10; ++k) {  // every segment keeps clear of the block by about the agent's radius
      // Corners alone could be clear while a segment between them cuts through the block, so
      // eleven points are tested on each one. The 0.3 slack is a little more than one cell.
      const Vec3 p = glm::mix((*path)[i], (*path)[i + 1], k / 10.0f);
      EXPECT_GT(FootprintDistance(p, {0, 0, 0}, {4.0f, 0.0f, 1.0f}), s.agentRadius - 0.3f) << p.x << ", " << p.z;
    }
  // One convex polygon could not leave a hole where the block stands.
  EXPECT_GT(s.Mesh()->PolygonCount(), 1);
}

TEST_F(NavTest, BodiesTriggersAndControllersAreNotPartOfTheMesh) {
  Box("Floor", {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f});
  // This box has the size and place of the block in the test above, so it would force a detour if
  // it were collected.
  Box("Pushed", {0.0f, 1.0f, 0.0f}, {8.0f, 2.0f, 2.0f}).AddComponent<Rigidbody>();
  // The trigger is as wide as the floor, so as an obstacle it would bar the whole way at z from 3
  // to 5.
  Box("Volume", {0.0f, 1.0f, 4.0f}, {30.0f, 2.0f, 2.0f}).GetComponent<BoxCollider>()->isTrigger = true;
  scene().CreateObject("Walker").AddComponent<CharacterController>();
  NavMeshSurface& s = Surface();
  EXPECT_EQ(s.CollectInput().triangles.size(), 12u * 3u) << "the floor's box only";
  ASSERT_TRUE(s.BuildNavMesh());
  const auto path = NavMeshSurface::FindPath({0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 8.0f});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->size(), 2u);
}

TEST_F(NavTest, BuildNavBuildsAtCreationAndActivateLinksSwitchesTheOffMeshLinkOn) {
  // Two floors with a 3-unit gap between them.
  Box("Near", {0.0f, -0.5f, -6.0f}, {10.0f, 1.0f, 9.0f});
  Box("Far", {0.0f, -0.5f, 6.0f}, {10.0f, 1.0f, 9.0f});
  game::BuildNav* build = nullptr;
  NavMeshLink* link = nullptr;
  // The surface reference and the link are set inside the callback, so they are in place when the
  // mesh is built; it exists once Build returns.
  scene().Build([&] {
    Object& nav = scene().CreateObject("Nav");
    auto& surface = nav.AddComponent<NavMeshSurface>();
    surface.cellSize = 0.25f;
    build = &nav.AddComponent<game::BuildNav>();
    build->surface = Ref<NavMeshSurface>(&surface);
    link = &nav.AddComponent<NavMeshLink>();
    link->startPoint = {0.0f, 0.0f, -2.5f};
    link->endPoint = {0.0f, 0.0f, 2.5f};
    link->SetEnabled(false);
  });
  ASSERT_TRUE(build->surface->Mesh()) << "built at creation";
  const auto cut = NavMeshSurface::FindPath({0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 8.0f});
  ASSERT_TRUE(cut);
  // An unreachable goal still yields a path, one that stops short. Having a path therefore proves
  // nothing, and the test looks at where it ends.
  EXPECT_LT(cut->back().z, 0.0f) << "without the link the path ends on the near floor";
  build->ActivateLinks();
  EXPECT_TRUE(link->Enabled());
  EXPECT_TRUE(build->surface->Mesh()->LinkEnabled(0));
  const auto across = NavMeshSurface::FindPath({0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 8.0f});
  ASSERT_TRUE(across);
  EXPECT_NEAR(across->back().z, 8.0f, 0.3f);
  // No rebuild is asked for here: switching the component off is enough to cut the route again.
  link->SetEnabled(false);
  EXPECT_LT(NavMeshSurface::FindPath({0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 8.0f})->back().z, 0.0f);
}

TEST_F(NavTest, ActivateLinksWithoutALinkIsASetUpFaultOfOneLine) {
  Box("Floor", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
  Object& nav = scene().CreateObject("Nav");
  auto& build = nav.AddComponent<game::BuildNav>();
  EXPECT_THROW(build.ActivateLinks(), Fault);
}

TEST_F(NavTest, InputThatBuildsNothingIsRefusedWithAReason) {
  // Each input holds vertices, then triangle indices. Index 7 is out of range for three vertices,
  // and the wall's three points all have z = 0, so the triangle is vertical and offers no ground
  // to walk on.
  const struct {
    const char* name;
    NavMeshInput input;
  } cases[] = {
      {"no triangles", {}},
      {"an index past the vertices", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 7}, {}}},
      {"a vertex not finite", {{{0, 0, 0}, {NAN, 0, 0}, {0, 0, 1}}, {0, 2, 1}, {}}},
      {"only a wall", {{{0, 0, 0}, {0, 5, 0}, {5, 0, 0}}, {0, 1, 2}, {}}},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(NavMesh::Build(c.input, {}, error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  Surface();  // an empty scene: one error line, no mesh
  EXPECT_FALSE(scene().FindComponent<NavMeshSurface>()->BuildNavMesh());
  // The count of one also shows that the direct NavMesh::Build calls above log nothing: they
  // report through the error string alone.
  EXPECT_EQ(Log::ErrorCount(), 1u);
}

TEST_F(NavTest, TheMeshIsDrawnAsGuidesInTheAuthoringView) {
  Box("Floor", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
  ASSERT_TRUE(Surface().BuildNavMesh());
  // The view is switched on before the frame runs, because the lines are read after it. Four is
  // the least that can outline a rectangular floor.
  engine.SetAuthoringView(true);
  engine.Frame(0.02f);
  EXPECT_GE(Guides::Lines().size(), 4u);
}

}  // namespace
