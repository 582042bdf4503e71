/*
 * Checks the built-in shapes and the rules for building and naming a mesh. One parameterized test
 * runs once per shape and compares winding, normal length and bounds with a table. The plain tests
 * cover a mesh with bad indices and a field that refers to a shape by name.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "tests/render/render_test_support.h"

using namespace engine;

namespace {

struct ShapeCase {
  const char* name;
  glm::vec3 min, max;
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

}  // namespace

// Every triangle must face the way its corners' normals point, or back-face culling eats it; and
// each shape must fill the box its documentation promises.
TEST_P(ShapeTest, TrianglesFaceOutwardAndBoundsMatch) {
  const ShapeCase& c = GetParam();
  const auto mesh = MeshLibrary::Find(c.name);
  ASSERT_TRUE(mesh) << c.name;
  ASSERT_GT(mesh->TriangleCount(), 0u);
  const auto& v = mesh->Vertices();
  const auto& idx = mesh->Indices();
  // The cross product gives the side the winding faces, and its dot product with the summed
  // normals is positive when both agree. A triangle without area gives 0 and fails too.
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const MeshVertex &a = v[idx[i]], &b = v[idx[i + 1]], &d = v[idx[i + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
    EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << c.name << " triangle " << i / 3;
  }
  for (const auto& vert : v) EXPECT_NEAR(glm::length(vert.normal), 1.0f, 1e-3f) << c.name;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mesh->BoundsMin()[k], c.min[k], 1e-4f) << c.name << " axis " << k;
    EXPECT_NEAR(mesh->BoundsMax()[k], c.max[k], 1e-4f) << c.name << " axis " << k;
  }
}

// Flat shapes have equal bounds on one axis: y for plane, z for quad. The last argument turns the
// shape's name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest,
                         ::testing::Values(ShapeCase{"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{"cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
                                           ShapeCase{"capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
                                           ShapeCase{"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{"plane", {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
                                           ShapeCase{"quad", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
                                           ShapeCase{"wedge", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, TrianglesWithAnIndexPastTheVerticesAreDropped) {
  // Three vertices allow the indices 0 to 2. The second triangle uses 7 and goes as a whole, and
  // the trailing 2, 1 is no full triangle, so three indices remain.
  const Mesh m("broken", {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}}, {0, 1, 2, 0, 1, 7, 2, 1});
  EXPECT_EQ(m.Indices(), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(MeshTest, MeshFieldNamesAShapeAndRefusesUnknownNames) {
  testing_support::FieldReadContext ctx;
  MeshKey key;
  Codec<MeshKey>::Read(key, "cone", ctx);
  EXPECT_EQ(key.Get(), shapes::Cone().get());
  EXPECT_THROW(Codec<MeshKey>::Read(key, "teapot", ctx), std::runtime_error);
  Codec<MeshKey>::Read(key, nullptr, ctx);
  EXPECT_FALSE(key);
}
