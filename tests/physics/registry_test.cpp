#include <algorithm>

#include "engine/physics/codecs.h"
#include "engine/serialize/registry.h"
#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// Its own type, so that EXPECT_THROW can tell a refused value from any other exception.
struct Failed {
  std::string expected;
};

// Reads one value outside any file: a failure throws what was expected.
struct Reader final : ReadContext {
  [[noreturn]] void Fail(const std::string& expected) override { throw Failed{expected}; }
  void Push(const std::string&) override {}
  void Pop() override {}
  void ResolveObject(const std::string&, std::function<void(Object&)>) override {}
  void ResolveComponent(const std::string&, std::function<bool(Object&)>, const char*) override {}
};

struct Writer final : WriteContext {
  std::string PathOf(const Object&) override { return {}; }
};

// A type that is not registered gives an empty list, so it shows up as a mismatch in the
// comparison.
std::vector<std::string> FieldsOf(const char* type) {
  std::vector<std::string> out;
  if (const ComponentType* t = ComponentRegistry::Get().Find(type))
    for (const auto& f : t->fields) out.push_back(f.name);
  return out;
}

}  // namespace

TEST(PhysicsRegistry, EveryComponentAndItsFieldsAreRegistered) {
  using V = std::vector<std::string>;
  EXPECT_EQ(FieldsOf("Rigidbody"), (V{"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints",
                                      "interpolation", "maxAngularVelocity", "continuousCollision"}));
  EXPECT_EQ(FieldsOf("BoxCollider"), (V{"isTrigger", "includeLayers", "center", "size"}));
  EXPECT_EQ(FieldsOf("SphereCollider"), (V{"isTrigger", "includeLayers", "center", "radius"}));
  EXPECT_EQ(FieldsOf("CapsuleCollider"), (V{"isTrigger", "includeLayers", "center", "radius", "height", "direction"}));
  EXPECT_EQ(FieldsOf("MeshCollider"), (V{"isTrigger", "includeLayers", "center", "mesh", "vertices", "triangles"}));
  EXPECT_EQ(FieldsOf("ConeTwistJoint"),
            (V{"connectedBody", "anchor", "axis", "swingLimit1", "swingLimit2", "twistLimit"}));
  EXPECT_EQ(FieldsOf("HingeJoint"), (V{"connectedBody", "anchor", "axis", "lowerLimit", "upperLimit"}));
  EXPECT_EQ(FieldsOf("CharacterController"),
            (V{"center", "radius", "height", "slopeLimit", "stepOffset", "skinWidth", "minMoveDistance"}));
  // Made from data, a component gets the class's defaults.
  auto made = ComponentRegistry::Get().Find("Rigidbody")->create();
  auto* rb = dynamic_cast<Rigidbody*>(made.get());
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass, 1.0f);
  EXPECT_FALSE(rb->isKinematic);
}

TEST(PhysicsRegistry, ConstraintsAndInterpolationReadByName) {
  Reader r;
  Writer w;
  struct Case {
    Json text;
    RigidbodyConstraints value;
  };
  // One name or an array of names, whose flags are combined; an empty array reads as None.
  const std::vector<Case> good = {
      {"None", RigidbodyConstraints::None},
      {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
      {Json::array({"FreezePositionY", "FreezeRotation"}),
       RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation},
      {Json::array(), RigidbodyConstraints::None},
  };
  for (const auto& c : good) {
    // Starts from FreezeAll, which no case expects, so a Read that left v alone or only added
    // flags to it would fail.
    RigidbodyConstraints v = RigidbodyConstraints::FreezeAll;
    Codec<RigidbodyConstraints>::Read(v, c.text, r);
    EXPECT_EQ(v, c.value) << c.text.dump();
    RigidbodyConstraints back = RigidbodyConstraints::FreezeAll;
    // Whatever form Write picks for the flags, Read must turn it back into the same value.
    Codec<RigidbodyConstraints>::Read(back, Codec<RigidbodyConstraints>::Write(v, w), r);
    EXPECT_EQ(back, v) << c.text.dump();
  }
  // An unknown name, a number, and an array whose second element is bad: a valid first name does
  // not save the read.
  for (const Json& bad : {Json("FreezeY"), Json(4), Json::array({"FreezePositionY", 2})}) {
    RigidbodyConstraints v = RigidbodyConstraints::None;
    EXPECT_THROW(Codec<RigidbodyConstraints>::Read(v, bad, r), Failed) << bad.dump();
  }
  RigidbodyInterpolation i = RigidbodyInterpolation::None;
  Codec<RigidbodyInterpolation>::Read(i, "Interpolate", r);
  EXPECT_EQ(i, RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(Codec<RigidbodyInterpolation>::Write(i, w), "Interpolate");
  EXPECT_THROW(Codec<RigidbodyInterpolation>::Read(i, "Extrapolate", r), Failed);
}
