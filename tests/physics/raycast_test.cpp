#include <cmath>
#include <array>
#include <functional>
#include <random>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

TEST_F(PhysicsTest, RayCastNormalsOnABoxAndASlope) {
  // A 2-unit cube at the origin, a cube tilted 30 degrees about z at x = 10, and a static ramp
  // mesh at x = 20 rising 2 over 4 along +z.
  Object& cube = Make("Cube", {0, 0, 0});
  AddBox(cube, Vec3(2.0f));
  Object& tilted = Make("Tilted", {10, 0, 0});
  tilted.SetEulerAngles({0, 0, 30});
  AddBox(tilted, Vec3(2.0f));
  Object& ramp = Make("Ramp", {20, 0, 0});
  ramp.SetLocalScale({4, 2, 4});
  ramp.AddComponent<MeshCollider>().mesh = "ramp";

  struct Case {
    const char* name;
    Vec3 origin, direction;
    Vec3 point, normal;
    float distance;
    const Object* object;
  };
  const float s = std::sqrt(1.0f / 1.25f);  // the ramp's normal is (0, 1, -0.5) normalised
  const std::vector<Case> cases = {
      {"top face", {0, 5, 0}, {0, -1, 0}, {0, 1, 0}, {0, 1, 0}, 4.0f, &cube},
      {"side face", {5, 0.3f, 0.2f}, {-1, 0, 0}, {1, 0.3f, 0.2f}, {1, 0, 0}, 4.0f, &cube},
      {"front face, slanted ray", {0, -2.5f, -5}, {0, 0.6f, 0.8f}, {0, 0, 0}, {0, 0, -1}, 0.0f, &cube},
      {"tilted top", {10, 5, 0}, {0, -1, 0}, {10, 1.0f / std::cos(glm::radians(30.0f)), 0}, {-0.5f, std::cos(glm::radians(30.0f)), 0},
       5.0f - 1.0f / std::cos(glm::radians(30.0f)), &tilted},
      {"slope", {20, 5, 0}, {0, -1, 0}, {20, 1, 0}, {0, s, -0.5f * s}, 4.0f, &ramp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = Physics::Raycast(c.origin, c.direction, 100.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object.Get(), c.object);
    ExpectNear(hit->normal, c.normal, 1e-3f, c.name);
    if (c.distance > 0) {
      ExpectNear(hit->point, c.point, 1e-3f, c.name);
      EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    } else {  // the slanted ray: the point is on the face z = -1, the distance along the ray
      EXPECT_NEAR(hit->point.z, -1.0f, 1e-3f);
      EXPECT_NEAR(hit->distance, glm::length(hit->point - c.origin), 1e-3f);
    }
  }
}

TEST_F(PhysicsTest, RayCastLengthMaskTriggersAndInside) {
  Object& wall = Make("Wall", {0, 0, 5});
  AddBox(wall);
  wall.SetLayer(8);
  Object& zone = Make("Zone", {0, 0, 2});
  AddBox(zone, Vec3(1.0f), true);
  const Vec3 o(0, 0, 0), f(0, 0, 1);

  auto nameOf = [](const std::optional<RaycastHit>& h) { return h ? h->object->Name() : std::string("none"); };
  EXPECT_EQ(nameOf(Physics::Raycast(o, f)), "Zone");  // triggers are hit by default
  EXPECT_EQ(nameOf(Physics::Raycast(o, f, 100, kAllLayers, QueryTriggers::Ignore)), "Wall");
  EXPECT_EQ(nameOf(Physics::Raycast(o, f, 4.0f, kAllLayers, QueryTriggers::Ignore)), "none");  // too short
  EXPECT_EQ(nameOf(Physics::Raycast(o, f, 100, ~(1u << 8), QueryTriggers::Ignore)), "none");   // wall's layer masked
  EXPECT_EQ(nameOf(Physics::Raycast(o, f, Physics::kInfinity, 1u << 8)), "Wall");
  Physics::SetQueriesHitTriggers(false);
  EXPECT_EQ(nameOf(Physics::Raycast(o, f)), "Wall");
  EXPECT_EQ(nameOf(Physics::Raycast(o, f, 100, kAllLayers, QueryTriggers::Collide)), "Zone");
  // Starting inside the wall: the wall is not hit.
  EXPECT_EQ(nameOf(Physics::Raycast({0, 0, 5}, f)), "none");

  // Degenerate rays hit nothing.
  const float nan = std::nanf("");
  EXPECT_FALSE(Physics::Raycast(o, Vec3(0.0f)));
  EXPECT_FALSE(Physics::Raycast(o, f, -1.0f));
  EXPECT_FALSE(Physics::Raycast(o, f, nan));
  EXPECT_FALSE(Physics::Raycast({nan, 0, 0}, f));
  EXPECT_FALSE(Physics::Raycast(o, {0, 0, Physics::kInfinity}));
}

// A ray is not hit by a shape it starts in, whatever the shape and however it is turned, but a
// ray that starts just outside one, even within the box around it, is.
TEST_F(PhysicsTest, ARayStartingInsideAShapeIsNotHitByItButOneStartingOutsideIs) {
  struct Case {
    const char* name;
    std::function<void(Object&)> add;
    Vec3 euler;  // how the shape's object is turned
    bool body;   // on a kinematic body (its own shape) or a static collider
    Vec3 start;  // the ray goes +z from here; the shape stands at the origin, a wall at z = 5
    const char* hit;
  };
  auto capsule = [](Object& o) {
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = 0.5f;
    c.height = 3.0f;  // along y: the caps' centres at y = +-1
  };
  auto sphere = [](Object& o) { o.AddComponent<SphereCollider>().radius = 0.5f; };
  auto box = [](Object& o) { o.AddComponent<BoxCollider>().size = {1, 2, 1}; };
  const Case cases[] = {
      {"capsule, from its middle", capsule, {0, 0, 0}, false, {0, 0, 0}, "Wall"},
      {"capsule, from inside a cap", capsule, {0, 0, 0}, true, {0.2f, 1.3f, 0}, "Wall"},
      {"capsule, beside a cap, inside its box", capsule, {0, 0, 0}, false, {0, 1.45f, -0.45f}, "Shape"},
      {"capsule lying along z, from its end", capsule, {90, 0, 0}, true, {0, 0, 1.3f}, "Wall"},
      {"capsule lying along z, from above it", capsule, {90, 0, 0}, false, {0, 0.6f, -2}, "Wall"},
      {"capsule lying along z, from behind it", capsule, {90, 0, 0}, false, {0, 0, -2}, "Shape"},
      {"sphere, from inside", sphere, {0, 0, 0}, true, {0.3f, 0, 0}, "Wall"},
      {"sphere, from a corner of its box", sphere, {0, 0, 0}, false, {0.3f, 0.3f, -0.45f}, "Shape"},
      {"turned box, from inside a corner", box, {0, 45, 0}, false, {0, 0.9f, 0.6f}, "Wall"},
      {"turned box, from outside, inside its box", box, {0, 45, 0}, true, {0.6f, 0, -0.3f}, "Shape"},
  };
  Object& wall = Make("Wall", {0, 0, 5});
  AddBox(wall, {20, 20, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& shape = Make("Shape", {0, 0, 0});
    shape.SetEulerAngles(c.euler);
    c.add(shape);
    if (c.body) AddBody(shape, /*kinematic=*/true);
    Step(1);
    const auto hit = Physics::Raycast(c.start, {0, 0, 1}, 100.0f);
    EXPECT_EQ(hit ? hit->object->Name() : std::string("none"), c.hit);
    scene().Destroy(shape);
    Step(1);
  }
}

TEST_F(PhysicsTest, RaycastAllIsNearestFirstOnePerCollider) {
  for (int i = 0; i < 3; ++i) AddBox(Make("B" + std::to_string(i), {0, 0, 9.0f - 3.0f * static_cast<float>(i)}));
  const auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].object->Name(), "B2");
  EXPECT_EQ(hits[1].object->Name(), "B1");
  EXPECT_EQ(hits[2].object->Name(), "B0");
  EXPECT_NEAR(hits[0].distance, 2.5f, 1e-3f);
}

TEST_F(PhysicsTest, RayCastSeesChangesInTheSameFrame) {
  Object& box = Make("Box", {0, 0, 3});
  auto& collider = AddBox(box);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));  // added this frame
  collider.SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  collider.SetEnabled(true);
  box.SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  box.SetActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  // A move of a static collider shows after the next step, or at once with SyncTransforms.
  box.SetPosition({0, 0, 6});
  Physics::SyncTransforms();
  EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, 1})->distance, 5.5f, 1e-3f);
}

TEST_F(PhysicsTest, RayHitOnAPartOfACompoundBodyNamesThePartAndTheBody) {
  Object& cart = Make("Cart", {0, 0, 0});
  auto& rb = AddBody(cart, true);
  Object& left = Make("Left", {-2, 0, 0}, &cart);
  Object& right = Make("Right", {2, 0, 0}, &cart);
  AddBox(left);
  auto& rightBox = AddBox(right);
  right.SetLayer(3);
  Step(1);
  auto hit = Physics::Raycast({2, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.Get(), &rightBox);
  EXPECT_EQ(hit->rigidbody.Get(), &rb);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  // Layers filter by the part's own object.
  EXPECT_FALSE(Physics::Raycast({2, 5, 0}, {0, -1, 0}, 100, ~(1u << 3)));
  EXPECT_TRUE(Physics::Raycast({-2, 5, 0}, {0, -1, 0}, 100, ~(1u << 3)));
}

// Spheres, capsules and boxes, alone or as the parts of a body, are cast against in closed form:
// every ray finds the same collider at the same place, with the same normal, as Bullet's own test
// of every shape, and leaves to Bullet only the shapes it has no closed form for (a mesh).
TEST_F(PhysicsTest, RaysFindWhatBulletsOwnTestFinds) {
  Object& box = Make("Box", {0, 0, 0});
  box.SetEulerAngles({0, 30, 20});
  AddBox(box, {2, 1, 3});
  Object& ball = Make("Ball", {10, 0, 0});
  ball.AddComponent<SphereCollider>().radius = 1.0f;
  auto capsule = [&](const char* name, const Vec3& at, const Vec3& euler) -> Object& {
    Object& o = Make(name, at);
    o.SetEulerAngles(euler);
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = 0.5f;
    c.height = 3.0f;  // the caps' centres 1 from the middle
    return o;
  };
  capsule("Pill", {20, 0, 0}, {0, 0, 0});
  capsule("Lying", {30, 0, 0}, {90, 0, 25});
  Object& ramp = Make("Ramp", {40, 0, 0});
  ramp.SetLocalScale({4, 2, 4});
  ramp.AddComponent<MeshCollider>().mesh = "ramp";
  Object& cart = Make("Cart", {50, 0, 0});
  AddBody(cart, /*kinematic=*/true);
  AddBox(Make("Front", {50, 0, 1.5f}, &cart), {2, 1, 1});
  AddBox(Make("Back", {50, 0.5f, -1.5f}, &cart), {2, 2, 1});
  Object& block = Make("Block", {60, 0, 0});
  AddBox(block, Vec3(2.0f));
  Step(1);

  struct Case {
    const char* name;
    Vec3 origin, direction;
    bool bullet;  // a shape only Bullet's test answers lies on the way
  };
  const Case cases[] = {
      {"turned box, from above", {0.3f, 5, 0.2f}, {0, -1, 0}, false},
      {"turned box, slanted", {-4, 2, -3}, {1, -0.4f, 0.8f}, false},
      {"turned box, missed", {0, 5, 0}, {1, 0, 0}, false},
      {"sphere, through its middle", {10, 5, 0}, {0, -1, 0}, false},
      {"sphere, off its middle", {10.6f, 0.5f, -5}, {0, 0, 1}, false},
      {"sphere, grazed inside its edge", {10.97f, 0, -5}, {0, 0, 1}, false},
      {"sphere, grazed outside its edge", {11.03f, 0, -5}, {0, 0, 1}, false},
      {"sphere, from inside", {10.2f, 0, 0}, {0, 0, 1}, false},
      {"capsule, its side", {15, 0.4f, 0.1f}, {1, 0, 0}, false},
      {"capsule, its cap from above", {20.2f, 5, -0.1f}, {0, -1, 0}, false},
      {"capsule, its cap aslant", {17, 3, 0}, {1, -0.6f, 0.1f}, false},
      {"capsule, grazed beside its side", {20.53f, -0.5f, -5}, {0, 0, 1}, false},
      {"capsule, from inside a cap", {20, 1.3f, 0}, {0, 1, 0}, false},
      {"lying capsule, its end", {30, 0.1f, 6}, {0.05f, 0, -1}, false},
      {"lying capsule, across", {29, 4, 0.3f}, {0.2f, -1, 0}, false},
      {"mesh, from above", {40, 5, 1}, {0, -1, 0}, true},
      {"mesh, along its slope", {40, 3, -5}, {0, -0.2f, 1}, true},
      {"body's front part", {50.5f, 5, 1.4f}, {0, -1, 0}, false},
      {"body's back part, over the front", {50, 0.7f, 6}, {0, 0.02f, -1}, false},
      {"box, its face", {55, 0.2f, 0.3f}, {1, 0, 0}, false},
      {"box, grazed inside its edge", {60.97f, 5, 0}, {0, -1, 0}, false},
      {"box, grazed outside its edge", {61.03f, 5, 0}, {0, -1, 0}, false},
      {"box, along a face", {55, 1.0f, 0}, {1, 0, 0}, false},
      {"box, from inside", {60.5f, 0, 0}, {1, 0, 0}, false},
  };
  PhysicsWorld& world = *PhysicsWorld::Find();
  // Bullet's own test stops once it is within 0.01 of the surface (farther short along a grazing
  // ray), with a normal a few degrees off on a curve; the closed form lands on the surface, with
  // the surface's own normal there.
  auto same = [](const RaycastHit& quick, const RaycastHit& plain, const std::string& what) {
    EXPECT_EQ(quick.collider.Get(), plain.collider.Get()) << what;
    EXPECT_GE(quick.distance, plain.distance - 1e-4f) << what;
    EXPECT_LE(quick.distance, plain.distance + 0.02f) << what;
    EXPECT_GT(glm::dot(quick.normal, plain.normal), std::cos(glm::radians(6.0f))) << what;
    if (const Collider* c = quick.collider.Get()) {
      EXPECT_LT(glm::distance(c->ClosestPoint(quick.point), quick.point), 1e-4f) << what << ": on the surface";
      const Vec3 out = quick.point + quick.normal * 0.05f;
      EXPECT_LT(glm::distance(c->ClosestPoint(out), quick.point), 1e-3f) << what << ": the surface's normal";
    }
  };
  for (const Case& c : cases) {
    world.CastRaysBulletsWay(true);
    const auto plain = Physics::Raycast(c.origin, c.direction, 20.0f);
    const auto plainAll = Physics::RaycastAll(c.origin, c.direction, 20.0f);
    world.CastRaysBulletsWay(false);
    const std::size_t before = world.BulletRayTests();
    const auto quick = Physics::Raycast(c.origin, c.direction, 20.0f);
    EXPECT_EQ(world.BulletRayTests() > before, c.bullet) << c.name;
    const auto quickAll = Physics::RaycastAll(c.origin, c.direction, 20.0f);
    ASSERT_EQ(quick.has_value(), plain.has_value()) << c.name;
    if (quick) same(*quick, *plain, c.name);
    ASSERT_EQ(quickAll.size(), plainAll.size()) << c.name;
    for (std::size_t i = 0; i < quickAll.size(); ++i) same(quickAll[i], plainAll[i], c.name);
  }
  // The table reaches what it names: each kind is hit somewhere, and grazes go both ways.
  auto hitName = [](const Vec3& o, const Vec3& d) {
    const auto h = Physics::Raycast(o, d, 20.0f);
    return h ? h->object->Name() : std::string("none");
  };
  EXPECT_EQ(hitName({10.97f, 0, -5}, {0, 0, 1}), "Ball");
  EXPECT_EQ(hitName({11.03f, 0, -5}, {0, 0, 1}), "none");
  EXPECT_EQ(hitName({20.2f, 5, -0.1f}, {0, -1, 0}), "Pill");
  EXPECT_EQ(hitName({30, 0.1f, 6}, {0.05f, 0, -1}), "Lying");
  EXPECT_EQ(hitName({50, 0.7f, 6}, {0, 0.02f, -1}), "Back");
  EXPECT_EQ(hitName({60.97f, 5, 0}, {0, -1, 0}), "Block");
  EXPECT_EQ(hitName({61.03f, 5, 0}, {0, -1, 0}), "none");
  EXPECT_EQ(hitName({20, 1.3f, 0}, {0, 1, 0}), "none");
}

// A fan of rays from one origin answers as casting its rays one by one would: over many fans
// through a field of assorted shapes (on bodies and not, turned, a mesh, a volume, one on a layer
// of its own), with every mask, trigger rule and length, the first direction that hits is the
// first along which Raycast finds a hit.
TEST_F(PhysicsTest, AFanOfRaysAnswersAsItsRaysCastOneByOne) {
  AddBox(Make("Box", {-4, 0.5f, -4}), {2, 1, 1});
  Object& turned = Make("Turned", {0, 0.5f, -4});
  turned.SetEulerAngles({10, 40, 0});
  AddBox(turned, {1, 1, 2});
  Make("Ball", {4, 0.8f, -4}).AddComponent<SphereCollider>().radius = 0.8f;
  auto& pill = Make("Pill", {-4, 1, 0}).AddComponent<CapsuleCollider>();
  pill.height = 2.5f;
  pill.radius = 0.4f;
  Object& ramp = Make("Ramp", {0, 0, 0});
  ramp.SetLocalScale({3, 1, 3});
  ramp.AddComponent<MeshCollider>().mesh = "ramp";
  AddBox(Make("Volume", {4, 1, 0}), Vec3(2.0f), /*trigger=*/true);
  Object& cart = Make("Cart", {-4, 0.5f, 4});
  AddBody(cart, /*kinematic=*/true);
  AddBox(Make("Front", {-4, 0.5f, 5}, &cart));
  Make("Back", {-4, 0.5f, 3}, &cart).AddComponent<SphereCollider>().radius = 0.6f;
  Object& apart = Make("Apart", {0, 0.5f, 4});
  AddBox(apart, {3, 1, 0.5f});
  apart.SetLayer(5);
  Object& lying = Make("Lying", {4, 0.5f, 4});
  lying.AddComponent<CapsuleCollider>().direction = 0;
  AddBody(lying, /*kinematic=*/true);
  Step(1);

  std::mt19937 random(29);
  auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  const LayerMask masks[] = {kAllLayers, ~(1u << 5), 1u << 5};
  const QueryTriggers rules[] = {QueryTriggers::UseGlobal, QueryTriggers::Ignore, QueryTriggers::Collide};
  const float lengths[] = {0.5f, 2.0f, 6.0f, Physics::kInfinity};
  std::array<int, 4> answers{};  // first, second, third, none
  for (int fan = 0; fan < 600; ++fan) {
    const Vec3 origin(between(-7, 7), between(-0.5f, 2.5f), between(-7, 7));
    std::vector<Vec3> directions;
    for (int i = 0; i < 3; ++i) directions.push_back({between(-1, 1), between(-0.6f, 0.3f), between(-1, 1)});
    if (fan % 50 == 0) directions[0] = Vec3(0.0f);  // a degenerate one hits nothing
    const float length = lengths[fan % 4];
    const LayerMask mask = masks[fan % 3];
    const QueryTriggers rule = rules[(fan / 3) % 3];
    std::optional<std::size_t> want;
    for (std::size_t i = 0; i < directions.size() && !want; ++i)
      if (Physics::Raycast(origin, directions[i], length, mask, rule)) want = i;
    const auto got = Physics::FirstRayThatHits(origin, directions, length, mask, rule);
    EXPECT_EQ(got, want) << "fan " << fan;
    ++answers[want ? *want : 3];
  }
  for (int answer : answers) EXPECT_GT(answer, 20) << "the fans reach every answer";
}

// The ground below a point is the nearest static solid collider, as the world stood after its last
// step, found through the static colliders' own tree: the same as through the whole world, as
// static colliders come, move, go, turn into volumes or join bodies.
TEST_F(PhysicsTest, TheGroundBelowIsFoundAmongTheStaticCollidersAsTheWorldStood) {
  Object& road = Make("Road", {0, 0, 0});
  road.SetLocalScale({20, 1, 20});
  road.AddComponent<MeshCollider>().mesh = "ramp";
  AddBox(Make("Slab", {3, 1, 3}), {2, 0.5f, 2});
  Object& moved = Make("Moved", {-3, 1, 3});
  AddBox(moved, {2, 0.5f, 2});
  Object& lifted = Make("Lifted", {3, 3, 8});  // a body over the road: not ground
  AddBox(lifted);
  AddBody(lifted, /*kinematic=*/true);
  AddBox(Make("Volume", {-3, 1, 8}), Vec3(2.0f), /*trigger=*/true);
  Object& gone = Make("Gone", {8, 3, -6});
  auto& goneBox = AddBox(gone, Vec3(2.0f));
  Object& turned = Make("Turned", {-8, 3, -6});
  auto& turnedBox = AddBox(turned, Vec3(2.0f));
  Object& joined = Make("Joined", {0, 3, -8});
  AddBox(joined, Vec3(2.0f));
  Step(1);

  PhysicsWorld& world = *PhysicsWorld::Find();
  auto below = [](const Vec3& at) {
    const auto h = Physics::StaticGroundBelow(at, 50.0f);
    return h ? h->object->Name() + " " + std::to_string(std::lround(h->distance * 100.0f)) : std::string("none");
  };
  // Every point of a grid over the scene: the same ground both ways.
  auto compare = [&](const std::string& when) {
    for (float x = -10; x <= 10; x += 1.25f)
      for (float z = -10; z <= 10; z += 1.25f) {
        const Vec3 at(x, 6, z);
        world.CastRaysBulletsWay(true);
        const auto plain = Physics::StaticGroundBelow(at, 50.0f);
        world.CastRaysBulletsWay(false);
        const auto quick = Physics::StaticGroundBelow(at, 50.0f);
        ASSERT_EQ(quick.has_value(), plain.has_value()) << when << " at " << x << ", " << z;
        if (!quick) continue;
        EXPECT_EQ(quick->collider.Get(), plain->collider.Get()) << when << " at " << x << ", " << z;
        EXPECT_NEAR(quick->distance, plain->distance, 0.02f) << when << " at " << x << ", " << z;
      }
  };
  compare("at first");
  EXPECT_EQ(below({3, 6, 3}), "Slab 475");
  EXPECT_EQ(below({3, 6, 8}).substr(0, 4), "Road");  // under the body
  EXPECT_EQ(below({-3, 6, 8}).substr(0, 4), "Road");  // under the volume

  moved.SetPosition({-7, 2, 3});
  EXPECT_EQ(below({-3, 6, 3}), "Moved 475") << "as the world stood: not moved before a step";
  Step(1);
  EXPECT_EQ(below({-7, 6, 3}), "Moved 375");
  EXPECT_EQ(below({-3, 6, 3}).substr(0, 4), "Road");
  goneBox.SetEnabled(false);
  turnedBox.isTrigger = true;
  AddBody(joined, /*kinematic=*/true);
  Step(1);
  compare("after the changes");
  EXPECT_EQ(below({8, 6, -6}).substr(0, 4), "Road");
  EXPECT_EQ(below({-8, 6, -6}).substr(0, 4), "Road");
  EXPECT_EQ(below({0, 6, -8}).substr(0, 4), "Road");
  goneBox.SetEnabled(true);
  turnedBox.isTrigger = false;
  Step(1);
  compare("back again");
  EXPECT_EQ(below({8, 6, -6}), "Gone 200");
  EXPECT_EQ(below({-8, 6, -6}), "Turned 200");
}
