// A tiny physics scene stepped one fixed step per frame, and a component that records callbacks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace physics_test {

using namespace engine;

// Writes "<name> enter <other>", "<name> stay <other>", "<name> exit <other>" and
// "<name> contact <other>" lines, and keeps each contact record.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  std::vector<Contact> contacts;
  void Note(const std::string& what, const Object& other) {
    if (log) log->push_back(GetObject().Name() + " " + what + " " + other.Name());
  }
  void OnTriggerEnter(Collider& other) override { Note("enter", other.GetObject()); }
  void OnTriggerStay(Collider& other) override { Note("stay", other.GetObject()); }
  void OnTriggerExit(Collider& other) override { Note("exit", other.GetObject()); }
  void OnContact(const Contact& c) override {
    Note("contact", *c.object);
    contacts.push_back(c);
  }
};

struct PhysicsTest : ::testing::Test {
  Engine engine;
  std::vector<std::string> log;

  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Physics", [](Scene&) {});
    engine.LoadSceneNow("Physics");
  }
  Scene& scene() { return engine.ActiveScene(); }

  // One frame of exactly one fixed step, `n` times.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(Time::kFixedStep);
  }

  Object& Make(const std::string& name, const Vec3& position, Object* parent = nullptr) {
    Object& o = scene().CreateObject(name, parent);
    o.SetPosition(position);
    return o;
  }
  BoxCollider& AddBox(Object& o, const Vec3& size = Vec3(1.0f), bool trigger = false) {
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return box;
  }
  Rigidbody& AddBody(Object& o, bool kinematic = false, float mass = 1.0f) {
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = kinematic;
    rb.mass = mass;
    return rb;
  }
  Recorder& Record(Object& o) {
    auto& r = o.AddComponent<Recorder>();
    r.log = &log;
    return r;
  }
  // A static floor whose top is at y = 0.
  Object& Floor(float size = 50.0f) {
    Object& f = Make("Floor", {0.0f, -0.5f, 0.0f});
    AddBox(f, {size, 1.0f, size});
    return f;
  }
  std::vector<std::string> Take() {
    auto out = log;
    log.clear();
    return out;
  }
};

}  // namespace physics_test

namespace physics_test {

// Each axis of `got` within `tolerance` of `want`; `what` names the case in a failure.
inline void ExpectNear(const engine::Vec3& got, const engine::Vec3& want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Moves its object at a constant velocity in every fixed step, as a path follower does.
struct Conveyor : engine::Component {
  engine::Vec3 velocity{0.0f};
  void OnFixedStep() override { GetObject().Translate(velocity * engine::Time::kFixedStep); }
};

}  // namespace physics_test
