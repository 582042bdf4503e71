#include <cmath>
#include <functional>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

// In the first case the quarter turn carries the local centre (0, 0, 1) to (1, 0, 0), hence x =
// 11, and swaps the x and z sizes, giving extents 2, 0.5 and 1. The sphere's radius 0.5 grows by
// the largest scale, 3, to 1.5.
TEST_F(PhysicsTest, WorldBoundsFollowPoseScaleAndShapeAtOnce) {
  struct Case {
    const char* name;
    std::function<Collider&(Object&)> add;
    Vec3 position, euler, scale;
    Vec3 centre, extents;
  };
  const std::vector<Case> cases = {
      {"box turned a quarter about y",
       [](Object& o) -> Collider& {
         auto& b = o.AddComponent<BoxCollider>();
         b.size = {2, 1, 4};
         b.center = {0, 0, 1};
         return b;
       },
       {10, 0, 0}, {0, 90, 0}, {1, 1, 1}, {11, 0, 0}, {2, 0.5f, 1}},
      {"sphere scaled by its largest axis",
       [](Object& o) -> Collider& { return o.AddComponent<SphereCollider>(); }, {0, 5, 0}, {0, 0, 0}, {1, 3, 2},
       {0, 5, 0}, {1.5f, 1.5f, 1.5f}},
      {"capsule along z",
       [](Object& o) -> Collider& {
         auto& c = o.AddComponent<CapsuleCollider>();
         // Direction 2 is the z axis. The height includes the round ends, so a height of 4 gives
         // an extent of 2.
         c.direction = 2;
         c.height = 4;
         return c;
       },
       {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 2}},
      {"mesh ramp, scaled",
       [](Object& o) -> Collider& {
         auto& m = o.AddComponent<MeshCollider>();
         // The expected centre at y = 1 with extent 1 means the ramp starts at the object's own
         // height and rises from there, rather than being centred on it.
         m.mesh = "ramp";
         return m;
       },
       {0, 0, 0}, {0, 0, 0}, {4, 2, 20}, {0, 1, 0}, {2, 1, 10}},
  };
  for (const auto& c : cases) {
    Object& o = Make(c.name, c.position);
    o.SetEulerAngles(c.euler);
    o.SetLocalScale(c.scale);
    const Bounds b = c.add(o).WorldBounds();  // no step yet: computed from the transform
    ExpectNear(b.center, c.centre, 1e-4f, c.name);
    ExpectNear(b.extents, c.extents, 1e-4f, c.name);
  }
}

TEST_F(PhysicsTest, ClosestPointOnEachShape) {
  Object& boxObj = Make("Box", {0, 0, 0});
  boxObj.SetEulerAngles({0, 45, 0});
  auto& box = AddBox(boxObj, Vec3(2.0f));
  Object& ballObj = Make("Ball", {10, 0, 0});
  auto& ball = ballObj.AddComponent<SphereCollider>();
  Object& pillObj = Make("Pill", {20, 0, 0});
  auto& pill = pillObj.AddComponent<CapsuleCollider>();  // along y, from y = -1 to 1
  Object& sheetObj = Make("Sheet", {30, 0, 0});
  // The scale of 4 makes the sheet reach 2 units to each side, so its edge is at x = 32.
  sheetObj.SetLocalScale({4, 1, 4});
  auto& sheet = sheetObj.AddComponent<MeshCollider>();
  sheet.mesh = "plane";
  Object& hullObj = Make("Hull", {40, 0, 0});
  auto& hull = hullObj.AddComponent<MeshCollider>();
  hull.mesh = "box";
  // With a body the mesh is treated as a solid hull, and a point inside it is its own closest
  // point. The static sheet has only a surface to answer with.
  AddBody(hullObj, true);

  // Half the diagonal of a 2 by 2 square, about 1.414.
  const float d = std::sqrt(2.0f);  // the turned box's corner along x
  struct Case {
    const char* name;
    const Collider* collider;
    Vec3 query, expected;
  };
  const std::vector<Case> cases = {
      {"box, beyond a corner", &box, {5, 0, 0}, {d, 0, 0}},
      {"box, above a face", &box, {0, 3, 0}, {0, 1, 0}},
      {"box, inside", &box, {0.2f, 0.3f, 0.1f}, {0.2f, 0.3f, 0.1f}},
      {"sphere, outside", &ball, {10, 0, 4}, {10, 0, 0.5f}},
      {"sphere, inside", &ball, {10.1f, 0, 0}, {10.1f, 0, 0}},
      {"capsule, beside the middle", &pill, {23, 0.2f, 0}, {20.5f, 0.2f, 0}},
      {"capsule, past an end", &pill, {20, 5, 0}, {20, 1, 0}},
      {"static mesh: nearest surface point", &sheet, {31, 3, -1}, {31, 0, -1}},
      {"static mesh, past its edge", &sheet, {35, 1, 0}, {32, 0, 0}},
      {"hull on a body: outside", &hull, {40, 4, 0}, {40, 0.5f, 0}},
      {"hull on a body: inside", &hull, {40.1f, 0.1f, 0}, {40.1f, 0.1f, 0}},
  };
  for (const auto& c : cases) ExpectNear(c.collider->ClosestPoint(c.query), c.expected, 1e-3f, c.name);
}

TEST_F(PhysicsTest, CollidersBelongToTheNearestBodyUpTheHierarchy) {
  Floor();
  Object& cart = Make("Cart", {0, 3, 0});
  auto& rb = AddBody(cart);
  Object& left = Make("Left", {-1, 3, 0}, &cart);
  Object& right = Make("Right", {1, 3, 0}, &cart);
  auto& leftBox = AddBox(left);
  auto& rightBox = AddBox(right);
  Object& rider = Make("Rider", {1, 4, 0}, &right);
  auto& riderBox = AddBox(rider, Vec3(0.5f));
  // The search for a body stops at the first one found going up, so this box belongs to the rider
  // although the cart is further up the same branch.
  auto& riderBody = AddBody(rider, true);
  EXPECT_EQ(leftBox.AttachedRigidbody(), &rb);
  EXPECT_EQ(rightBox.AttachedRigidbody(), &rb);
  EXPECT_EQ(riderBox.AttachedRigidbody(), &riderBody);
  Step(150);
  // One body: it fell and landed level on both boxes, the parts kept their places.
  EXPECT_NEAR(left.Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(right.Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(right.Position().x - left.Position().x, 2.0f, 1e-3f);
  // The two cart boxes balance at equal distances. Counting the rider's box, which sits over the
  // right one, would pull the centre of mass to that side.
  EXPECT_NEAR(rb.WorldCenterOfMass().x, cart.Position().x, 0.02f);
}

TEST_F(PhysicsTest, ReparentingMovesAColliderBetweenBodiesAtTheNextStep) {
  Object& cart = Make("Cart", {0, 10, 0});
  auto& rb = AddBody(cart);
  // Without gravity the cart keeps the velocity it is given, so the distances below follow from
  // the number of steps.
  rb.useGravity = false;
  AddBox(cart);
  Object& crate = Make("Crate", {5, 10, 0});
  auto& crateBox = AddBox(crate);
  Step(1);
  EXPECT_EQ(crateBox.AttachedRigidbody(), nullptr);

  crate.SetParent(&cart);
  rb.SetVelocity({0, -1, 0});
  // At 1 unit per second the cart goes from 10 to 9, so 50 steps make one second.
  Step(50);
  EXPECT_EQ(crateBox.AttachedRigidbody(), &rb);
  EXPECT_NEAR(crate.Position().y, 9.0f, 0.01f);  // it moves with the cart now
  const auto hit = Physics::Raycast({5, 20, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  // The ray strikes the crate's box at x = 5, yet the hit names the cart's body, because the crate
  // is now one of its parts.
  EXPECT_EQ(hit->rigidbody.Get(), &rb);

  crate.SetParent(nullptr);
  Step(50);
  EXPECT_NEAR(crate.Position().y, 9.0f, 0.01f);  // static again: left behind
  EXPECT_NEAR(cart.Position().y, 8.0f, 0.01f);
}

TEST_F(PhysicsTest, DisabledBodyLeavesItsCollidersStatic) {
  Object& o = Make("Box", {0, 5, 0});
  auto& box = AddBox(o);
  auto& rb = AddBody(o);
  Step(10);
  rb.SetEnabled(false);
  // The height is read after the body is switched off and must then stay exactly equal, with no
  // drift at all. The ray shows that the box can still be hit.
  const float y = o.Position().y;
  Step(10);
  EXPECT_EQ(box.AttachedRigidbody(), nullptr);
  EXPECT_EQ(o.Position().y, y);
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
}

TEST_F(PhysicsTest, MalformedMeshCollidesWithNothingAndSaysSoOnce) {
  Object& o = Make("Junk", {0, 0, 0});
  auto& mesh = o.AddComponent<MeshCollider>();
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.triangles = {0, 1, 7};
  Step(5);
  EXPECT_FALSE(Physics::Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
  // The message counts positions from zero, and index 7 is out of range for three vertices. Five
  // steps have run, so a count of one shows that it is not repeated each step.
  EXPECT_EQ(Log::CountContaining("MeshCollider on Junk: index 2 is 7"), 1u);
  mesh.triangles = {0, 2, 1};  // fixed in place: picked up at the next step
  // The order 0, 2, 1 makes the face point up, since +z cross +x is +y, towards the ray that comes
  // down on it.
  mesh.SetMesh({mesh.vertices, {0, 2, 1}});
  Step(1);
  EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));

  Object& unknown = Make("Nameless", {5, 0, 0});
  unknown.AddComponent<MeshCollider>().mesh = "no such mesh";
  Step(3);
  EXPECT_EQ(Log::CountContaining("no mesh is called 'no such mesh'"), 1u);
  // Registration refuses bad data through its return value: two indices do not make up a triangle.
  EXPECT_FALSE(RegisterColliderMesh("broken", MeshData{{{0, 0, 0}}, {0, 0}}));
}

TEST_F(PhysicsTest, RegisteredMeshesAreUsedByName) {
  // The winding faces up here too, which the hit normal confirms.
  MeshData tri{{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 0}}, {0, 1, 2}};
  ASSERT_TRUE(RegisterColliderMesh("test floor", tri));
  Object& o = Make("Ground", {0, 0, 0});
  o.AddComponent<MeshCollider>().mesh = "test floor";
  const auto hit = Physics::Raycast({0, 3, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 3.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, FieldChangesTakeEffectAtTheNextStep) {
  Object& o = Make("Box", {0, 0, 0});
  auto& box = AddBox(o);
  // Only the box is recorded, so each log line starts with its name and the runner adds none of
  // its own.
  Record(o);
  Object& runner = Make("Runner", {0, 0, 0});
  AddBox(runner, Vec3(0.5f));
  AddBody(runner, true);
  Step(2);
  // Two steps of steady touching give one line: the log notes the beginning of the contact.
  EXPECT_EQ(log, std::vector<std::string>{"Box contact Runner"});
  log.clear();
  box.isTrigger = true;  // the same pair, now a trigger pair: it starts afresh
  Step(1);
  EXPECT_EQ(log, std::vector<std::string>{"Box enter Runner"});
  log.clear();
  box.isTrigger = false;  // and back: the overlap ends, a touch begins
  Step(1);
  // The order is part of the check: within the one step the new contact is reported before the
  // exit from the old overlap.
  EXPECT_EQ(log, (std::vector<std::string>{"Box contact Runner", "Box exit Runner"}));
  box.size = Vec3(10.0f);
  // Size 10 times scale 2 is 20, so the half extent is 10 and the ray from above meets the top at
  // y = 10.
  o.SetLocalScale({2, 2, 2});
  Step(1);
  EXPECT_NEAR(box.WorldBounds().extents.x, 10.0f, 1e-5f);
  const auto hit = Physics::Raycast({0, 50, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 10.0f, 1e-3f);
}

TEST_F(PhysicsTest, WorldJoinsTheEngineWhenFirstNeededAndEmptiesOnSceneChange) {
  // The world is not there until something needs it; by the time the floor and the box have been
  // added, it is.
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>(), nullptr);
  Floor();
  Object& o = Make("Box", {0, 2, 0});
  AddBox(o);
  AddBody(o);
  PhysicsWorld* world = engine.GetSystem<PhysicsWorld>();
  ASSERT_NE(world, nullptr);
  Step(1);
  EXPECT_EQ(world->ColliderCount(), 2u);
  EXPECT_EQ(world->BodyCount(), 1u);
  engine.LoadSceneNow("Physics");
  // The same pointer is used after the scene change: the world stays with the engine, and only its
  // colliders and bodies go.
  EXPECT_EQ(world->ColliderCount(), 0u);
  EXPECT_EQ(world->BodyCount(), 0u);
  // Stepping the emptied world would show up anything it still held from the old scene.
  Step(3);
}

// Each field that shapes a collider, changed in place, reshapes it in the world at the next step:
// a ray from above meets the new top.
TEST_F(PhysicsTest, EveryShapeFieldChangedInPlaceReshapesTheColliderAtTheNextStep) {
  struct Case {
    const char* what;
    std::function<Collider&(Object&)> make;
    std::function<void(Collider&)> change;
    float topBefore, topAfter;
  };
  auto box = [](Object& o) -> Collider& { return o.AddComponent<BoxCollider>(); };
  auto sphere = [](Object& o) -> Collider& { return o.AddComponent<SphereCollider>(); };
  auto capsule = [](int direction) {
    return [direction](Object& o) -> Collider& {
      auto& c = o.AddComponent<CapsuleCollider>();
      c.direction = direction;
      return c;
    };
  };
  const Case cases[] = {
      {"box size", box, [](Collider& c) { static_cast<BoxCollider&>(c).size = {1, 4, 1}; }, 0.5f, 2.0f},
      {"box centre", box, [](Collider& c) { c.center = {0, 3, 0}; }, 0.5f, 3.5f},
      {"sphere radius", sphere, [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2.0f; }, 0.5f, 2.0f},
      {"sphere centre", sphere, [](Collider& c) { c.center = {0, -0.25f, 0}; }, 0.5f, 0.25f},
      {"capsule height", capsule(1), [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 6.0f; }, 1.0f, 3.0f},
      {"capsule axis", capsule(1), [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; }, 1.0f, 0.5f},
      {"capsule radius", capsule(0), [](Collider& c) { static_cast<CapsuleCollider&>(c).radius = 0.8f; }, 0.5f, 0.8f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Object& o = Make("Shape", {0, 0, 0});
    Collider& c = k.make(o);
    Step(1);
    auto hit = Physics::Raycast({0, 50, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, k.topBefore, 0.02f);  // Bullet's collision margin on top
    k.change(c);
    Step(1);
    hit = Physics::Raycast({0, 50, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, k.topAfter, 0.02f);
    scene().Destroy(o);
    Step(1);
  }
}

// A body's fields are plain members, and an animated part moves under its body: each change
// reaches the simulation at the next step by itself, with no call on the way that would make the
// world look again.
TEST_F(PhysicsTest, ABodysFieldAndAMovedPartReachTheNextStepByThemselves) {
  Object& held = Make("Held", {0, 5, 0});
  AddBox(held);
  auto& rb = AddBody(held, /*kinematic=*/true);
  Object& cart = Make("Cart", {10, 0, 0});
  AddBody(cart, /*kinematic=*/true);
  Object& part = Make("Part", {10, 0, 0}, &cart);
  AddBox(part);
  Step(2);

  rb.isKinematic = false;
  Step(10);
  EXPECT_LT(held.Position().y, 4.9f) << "released by its field alone, it falls";

  part.SetLocalPosition({0, 0, 3});
  Step(1);
  const auto hit = Physics::Raycast({10, 5, 3}, {0, -1, 0}, 10.0f);
  ASSERT_TRUE(hit) << "the part where it went";
  EXPECT_EQ(hit->object.Get(), &part);
  EXPECT_FALSE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, 10.0f)) << "and no longer where it was";
}
