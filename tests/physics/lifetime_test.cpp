#include <cmath>
#include <limits>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// On every touch, does something unkind to the world: destroys the other object, switches its
// own collider off and on, re-parents itself, adds and removes components.
struct Wrecker : Component {
  int* touches = nullptr;
  int turn = 0;
  void Wreck(Object& other) {
    ++*touches;
    switch (turn++ % 5) {
      case 0:
        if (other.GetComponent<Wrecker>()) Destroy(other);
        break;
      case 1:
        if (auto* c = GetComponent<Collider>()) {
          c->SetEnabled(false);
          c->SetEnabled(true);
        }
        break;
      case 2: GetObject().SetParent(&other); break;
      case 3:
        if (auto* rb = GetComponent<Rigidbody>()) Destroy(*rb);
        break;
      case 4: GetObject().AddComponent<SphereCollider>().isTrigger = true; break;
    }
  }
  void OnContact(const Contact& c) override { Wreck(*c.object); }
  void OnTriggerEnter(Collider& other) override { Wreck(other.GetObject()); }
};

}  // namespace

TEST_F(PhysicsTest, CallbacksMayDestroyDisableAndReparentAnything) {
  Floor();
  int touches = 0;
  for (int i = 0; i < 40; ++i) {
    Object& o = Make("Box" + std::to_string(i), {static_cast<float>(i % 4) * 0.6f, 1.0f + i * 0.7f, (i % 3) * 0.3f});
    AddBox(o, Vec3(0.8f));
    AddBody(o);
    o.AddComponent<Wrecker>().touches = &touches;
  }
  Object& zone = Make("Zone", {0, 2, 0});
  AddBox(zone, Vec3(3.0f), true);
  for (int frame = 0; frame < 300; ++frame) {
    Step(1);
    if (frame % 37 == 0) Physics::Raycast({0, 30, 0}, {0, -1, 0});
  }
  EXPECT_GT(touches, 10);
  // The world holds exactly the colliders that take part.
  std::size_t live = 0;
  for (Collider* c : scene().FindComponents<Collider>())
    if (c->IsActiveAndEnabled()) ++live;
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->ColliderCount(), live);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(PhysicsTest, DestroyingABodysObjectWithPartsBelowItLeavesNothingBehind) {
  Floor();
  Object& cart = Make("Cart", {0, 2, 0});
  AddBody(cart);
  AddBox(Make("Part", {0, 2, 0}, &cart));
  Object& other = Make("Other", {0, 4, 0});
  AddBox(other);
  AddBody(other);
  Step(20);
  Destroy(cart);
  Step(1);
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->ColliderCount(), 2u);  // the floor and Other
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->BodyCount(), 1u);
  Step(100);
  EXPECT_NEAR(other.Position().y, 0.5f, 0.02f);  // woken, it fell on to the floor
}

TEST(PhysicsWithoutEngine, ComponentsStillAnswer) {
  Scene loose("Loose");
  Object& o = loose.CreateObject("Box");
  o.SetPosition({1, 2, 3});
  auto& box = o.AddComponent<BoxCollider>();
  auto& rb = o.AddComponent<Rigidbody>();
  EXPECT_NEAR(box.WorldBounds().center.y, 2.0f, 1e-6f);
  rb.AddForce({1, 0, 0});
  EXPECT_EQ(rb.Velocity(), Vec3(0.0f));
  EXPECT_FALSE(Physics::Raycast({1, 10, 3}, {0, -1, 0}));
  EXPECT_EQ(PhysicsWorld::Find(), nullptr);
}

TEST_F(PhysicsTest, BadNumbersAndDegenerateShapesDoNotBreakTheWorld) {
  Floor();
  const float nan = std::nanf("");
  Object& lost = Make("Lost", {0, 2, 0});
  AddBox(lost);
  AddBody(lost);
  Object& adrift = Make("Adrift", {nan, 0, 0});  // a static collider
  AddBox(adrift);
  Object& far = Make("Far", {0, 0, -std::numeric_limits<float>::infinity()});  // as unusable as a NaN
  AddBox(far);
  AddBody(far, true);
  Object& flat = Make("Flat", {3, 2, 0});
  auto& hull = flat.AddComponent<MeshCollider>();
  hull.mesh = "plane";  // a flat hull on a dynamic body
  AddBody(flat);
  Object& dot = Make("Dot", {6, 2, 0});
  auto& point = dot.AddComponent<MeshCollider>();
  point.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  point.triangles = {0, 1, 2};
  AddBody(dot);
  Object& tiny = Make("Tiny", {9, 2, 0});
  AddBox(tiny, {0, nan, -1});
  auto& tinyBody = AddBody(tiny);
  tinyBody.drag = nan;
  tinyBody.maxAngularVelocity = nan;
  Object& walker = Make("Walker", {12, 1.1f, 0});
  auto& cc = walker.AddComponent<CharacterController>();
  cc.radius = nan;
  Object& runner = Make("Runner", {-3, 2, 0});
  AddBox(runner);
  AddBody(runner);

  Step(10);
  lost.SetPosition({nan, nan, nan});
  cc.Move({0.1f, -0.1f, 0});
  cc.Move({nan, 0, 0});
  Step(100);
  EXPECT_NEAR(runner.Position().y, 0.5f, 0.02f);  // the rest of the world goes on
  EXPECT_TRUE(Log::Contains("Physics: Lost has a position or rotation that is not a number"));
  EXPECT_TRUE(Log::Contains("Physics: Adrift has a position or rotation that is not a number"));
  EXPECT_TRUE(Log::Contains("Physics: Far has a position or rotation that is not a number"));
  EXPECT_EQ(Log::CountContaining("Physics: Lost"), 1u);  // said once, not every step
  lost.SetPosition({0, 3, 0});  // a usable pose again: it takes part again
  Step(100);
  EXPECT_NEAR(lost.Position().y, 0.5f, 0.02f);
}

namespace {
// Switches off the other side's body on the first touch, from inside the callback.
struct StopOther : Component {
  void OnContact(const Contact& c) override {
    if (Rigidbody* rb = c.rigidbody.Get()) rb->SetEnabled(false);
  }
};
}  // namespace

TEST_F(PhysicsTest, BodySwitchedOffInACallbackIsForgottenBeforeDrawingPoses) {
  Object& floor = Floor();
  floor.AddComponent<StopOther>();
  Object& ball = Make("Ball", {0, 1, 0});
  ball.AddComponent<SphereCollider>();
  auto& rb = AddBody(ball);
  rb.interpolation = RigidbodyInterpolation::Interpolate;
  for (int i = 0; i < 60; ++i) engine.Frame(0.021f);  // one step a frame, and an interpolated pose
  EXPECT_FALSE(rb.Enabled());
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->BodyCount(), 0u);
}

// A kinematic body without a collider waits outside the world; it joins when its collider comes,
// and from that step on the step's passes over bodies must take it in: as a kinematic one it
// carries its collider where its object goes, as a dynamic one its object follows its fall.
TEST_F(PhysicsTest, ABodyThatJoinsTheWorldLateIsMovedFromThenOn) {
  struct Case {
    const char* what;
    bool turnsDynamic;  // when its collider comes
  };
  for (const Case c : {Case{"stays kinematic", false}, Case{"turns dynamic", true}}) {
    SCOPED_TRACE(c.what);
    engine.LoadSceneNow("Physics");
    Floor();
    Object& other = Make("Other", {20, 3, 0});  // a body already in the world
    AddBox(other);
    AddBody(other, true);
    Object& late = Make("Late", {0, 3, 0});
    Rigidbody& rb = AddBody(late, true);
    Step(2);
    AddBox(late);
    rb.isKinematic = !c.turnsDynamic;
    Step(1);
    if (c.turnsDynamic) {
      Step(60);
      EXPECT_NEAR(late.Position().y, 0.5f, 0.05f) << "it fell onto the floor";
    } else {
      late.SetPosition({5, 3, 0});
      Step(1);
      const auto hit = Physics::Raycast({5, 10, 0}, {0, -1, 0});
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->object.Get(), &late) << "its collider came along";
    }
  }
}
