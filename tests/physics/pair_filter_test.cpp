// Pairs that can never matter are refused before the narrow phase: the broadphase never holds
// them, so no step examines them, however long their boxes overlap.
#include <algorithm>
#include <functional>
#include <utility>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

constexpr int kBullLayer = 8;

struct PairFilter : PhysicsTest {
  // A static road of triangles, 1 unit square each, its top at y = 0, as the track's tiles are.
  Object& Road(int cells = 12) {
    Object& road = Make("Road", {0, 0, 0});
    MeshData data;
    const float half = static_cast<float>(cells) * 0.5f;
    for (int z = 0; z <= cells; ++z)
      for (int x = 0; x <= cells; ++x) data.vertices.push_back({static_cast<float>(x) - half, 0.0f, static_cast<float>(z) - half});
    for (int z = 0; z < cells; ++z)
      for (int x = 0; x < cells; ++x) {
        const auto a = static_cast<std::uint32_t>(z * (cells + 1) + x), b = a + 1, c = a + static_cast<std::uint32_t>(cells) + 1,
                   d = c + 1;
        data.indices.insert(data.indices.end(), {a, c, b, b, c, d});
      }
    road.AddComponent<MeshCollider>().SetMesh(data);
    return road;
  }
  bool Paired(const Collider& a, const Collider& b) const { return engine.GetSystem<PhysicsWorld>()->Paired(a, b); }
  std::size_t Count(const std::string& line) const { return static_cast<std::size_t>(std::count(log.begin(), log.end(), line)); }
};

}  // namespace

// Each case overlaps two colliders for a while; the broadphase must hold the pair exactly when
// something could come of it.
TEST_F(PairFilter, APairThatCanNeverMatterIsNeverHeld) {
  struct Case {
    const char* what;
    bool held;
    // Makes the two colliders, overlapping at the origin.
    std::function<std::pair<Collider*, Collider*>(PairFilter&)> make;
  };
  const Case cases[] = {
      {"a volume of a body meeting only the bull, on the road", false,
       [](PairFilter& t) {
         Object& road = t.Road();
         Object& prop = t.Make("Prop", {0, 0.5f, 0});
         t.AddBody(prop, /*kinematic=*/true);
         auto& volume = t.AddBox(prop, Vec3(1.2f), true);
         volume.includeLayers = 1u << kBullLayer;
         return std::pair<Collider*, Collider*>{&volume, road.GetComponent<Collider>()};
       }},
      {"the same volume meeting every layer, on the road", true,
       [](PairFilter& t) {
         Object& road = t.Road();
         Object& prop = t.Make("Prop", {0, 0.5f, 0});
         t.AddBody(prop, /*kinematic=*/true);
         auto& volume = t.AddBox(prop, Vec3(1.2f), true);
         return std::pair<Collider*, Collider*>{&volume, road.GetComponent<Collider>()};
       }},
      {"the road meeting only the bull, under a body", false,
       [](PairFilter& t) {
         Object& road = t.Road();
         road.GetComponent<Collider>()->includeLayers = 1u << kBullLayer;
         Object& prop = t.Make("Prop", {0, 0.5f, 0});
         t.AddBody(prop, /*kinematic=*/true);
         return std::pair<Collider*, Collider*>{&t.AddBox(prop), road.GetComponent<Collider>()};
       }},
      {"two static colliders", false,
       [](PairFilter& t) {
         return std::pair<Collider*, Collider*>{&t.AddBox(t.Make("A", {0, 0, 0})), &t.AddBox(t.Make("B", {0.2f, 0, 0}))};
       }},
      {"layers the table keeps apart", false,
       [](PairFilter& t) {
         Physics::SetLayerCollision(3, 4, false);
         Object& a = t.Make("A", {0, 0, 0});
         a.SetLayer(3);
         t.AddBody(a, /*kinematic=*/true);
         Object& b = t.Make("B", {0.2f, 0, 0});
         b.SetLayer(4);
         return std::pair<Collider*, Collider*>{&t.AddBox(a), &t.AddBox(b)};
       }},
      {"a body's solid part and its own volume", false,
       [](PairFilter& t) {
         Object& a = t.Make("A", {0, 0, 0});
         t.AddBody(a, /*kinematic=*/true);
         Collider& solid = t.AddBox(a);
         return std::pair<Collider*, Collider*>{&solid, &t.AddBox(a, Vec3(2.0f), true)};
       }},
      {"a body and a static box", true,
       [](PairFilter& t) {
         Object& a = t.Make("A", {0, 0, 0});
         t.AddBody(a, /*kinematic=*/true);
         return std::pair<Collider*, Collider*>{&t.AddBox(a), &t.AddBox(t.Make("B", {0.2f, 0, 0}))};
       }},
  };
  for (const Case& c : cases) {
    engine.LoadSceneNow("Physics");
    Physics::SetLayerCollision(3, 4, true);
    auto [a, b] = c.make(*this);
    Step(3);
    EXPECT_EQ(Paired(*a, *b), c.held) << c.what;
    EXPECT_EQ(Paired(*b, *a), c.held) << c.what << ", asked the other way round";
  }
  Physics::SetLayerCollision(3, 4, true);
}

// A prop's volume that only the bull reacts to rests on the road with its prop: it never pairs
// with the road, while the prop's solid part still stands on it, and the bull still sets it off.
TEST_F(PairFilter, AVolumeMeetingOnlyTheBullNeverPairsWithTheRoadYetFiresOnTheBull) {
  Object& road = Road();
  Object& prop = Make("Prop", {0, 0, 0});
  Rigidbody& body = AddBody(prop);
  auto& volume = AddBox(prop, {1.2f, 2.0f, 1.0f}, true);
  volume.center = {0, 1, 0};
  volume.includeLayers = 1u << kBullLayer;
  Record(prop);
  Object& shell = Make("Shell", {0, 0, 0}, &prop);
  auto& solid = AddBox(shell, {1.0f, 1.9f, 0.8f});
  solid.center = {0, 0.95f, 0};
  const Collider& ground = *road.GetComponent<Collider>();
  for (int i = 0; i < 40; ++i) {
    Step();
    ASSERT_FALSE(Paired(volume, ground)) << "step " << i;
  }
  EXPECT_TRUE(Paired(solid, ground));
  EXPECT_NEAR(prop.Position().y, 0.0f, 0.02f);  // standing on the road
  EXPECT_EQ(Count("Prop enter Road"), 0u);

  Object& bull = Make("Bull", {-4, 1, 0});
  bull.SetLayer(kBullLayer);
  AddBox(bull, {1.0f, 1.0f, 2.0f});
  AddBody(bull, /*kinematic=*/true);
  bull.AddComponent<Conveyor>().velocity = {10, 0, 0};
  Step(25);
  EXPECT_EQ(Count("Prop enter Bull"), 1u);
  EXPECT_FALSE(Paired(volume, ground));
  EXPECT_FALSE(body.IsSleeping());  // the bull pushed it on its way
}
