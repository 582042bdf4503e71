// The shipped people and props: each template has the structure its rules look for, and a
// person's ragdoll waits kinematic and switched off, joined at the shoulders, hips, knees and
// elbows, until death.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "game/crowd/body_parts.h"
#include "game/crowd/force_testing.h"
#include "game/crowd/human_ai.h"
#include "game/flow/run_triggers.h"
#include "game/level/path_spawn_points.h"
#include "game/level/track_path.h"
#include "game/smash/destroyable.h"
#include "game/smash/doors.h"
#include "game/smash/gear.h"
#include "game/smash/heavy_vehicle.h"

using namespace engine;

namespace {

struct ShippedPeopleAndProps : ::testing::Test {
  Engine engine;
  void SetUp() override {
    Catalogue::Reload();
    engine.RegisterScene("Empty", [](Scene&) {});
    ASSERT_TRUE(engine.LoadSceneNow("Empty"));
  }
  Object& Copy(const std::string& key) {
    auto t = LoadTemplate(key);
    if (!t) throw std::runtime_error("no template " + key);
    return engine.ActiveScene().Instantiate(*t, Vec3(0.0f), kIdentity);
  }
  // The colliders of a copied rig's bull and of every horn stage, added to `out`.
  void BullAndHorns(std::vector<Collider*>& out) {
    Object* bull = Copy("run/rig").Find("Bull");
    ASSERT_NE(bull, nullptr);
    bull->GetComponents(out);
    for (int stage = 0; stage < 5; ++stage) {
      Object* horns = bull->Find("BullRig/Head/Horns/Stage" + std::to_string(stage));
      ASSERT_NE(horns, nullptr) << stage;
      horns->GetComponents(out);
    }
  }
};

TEST_F(ShippedPeopleAndProps, PeopleCarryTheirPartsAndAWaitingJointedRagdoll) {
  for (const char* key : {"people/person_a", "people/person_b", "people/person_c", "people/fan_a",
                          "people/fan_b", "people/fan_c"}) {
    SCOPED_TRACE(key);
    Object& p = Copy(key);
    // Tells the two kinds apart by file name: "people/person_a" is a runner, "people/fan_a" is
    // not. The shared folder name "people" does not contain "person", so it cannot confuse the
    // search.
    const bool runner = std::string(key).find("person") != std::string::npos;
    EXPECT_EQ(p.Tag(), "Human");
    EXPECT_NE(p.GetComponent<Rigidbody>(), nullptr);
    EXPECT_NE(p.GetComponent<Collider>(), nullptr);
    ASSERT_NE(p.GetComponent<Animator>(), nullptr);
    EXPECT_EQ(p.GetComponent<game::HumanAI>() != nullptr, runner) << "spectators cheer and stay";
    if (runner) {
      // Compares addresses, so the reference must lead to the animator on this very copy and not
      // to one on the template or on another person.
      EXPECT_EQ(p.GetComponent<game::HumanAI>()->thisAnimator.Get(), p.GetComponent<Animator>());
    }
    // Child order is part of the template's contract: the first child carries the mesh and its
    // BodyParts, the second is the root of the ragdoll's bones. Swapping them breaks the checks
    // below.
    ASSERT_GE(p.ChildCount(), 2u);
    EXPECT_NE(p.Child(0)->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(p.Child(0)->GetComponent<game::BodyParts>(), nullptr);
    const auto bones = p.Child(1)->GetComponentsInChildren<Rigidbody>();
    // Eleven bodies need ten joints to hang together as one tree, and the counts below add up to
    // that: six cone twists (two shoulders, two hips, spine, neck) and four hinges (two knees, two
    // elbows).
    EXPECT_EQ(bones.size(), 11u);
    for (Rigidbody* b : bones) EXPECT_TRUE(b->isKinematic) << b->GetObject().Name();
    for (Collider* c : p.Child(1)->GetComponentsInChildren<Collider>()) EXPECT_FALSE(c->Enabled()) << c->GetObject().Name();
    EXPECT_EQ(p.Child(1)->GetComponentsInChildren<ConeTwistJoint>().size(), 6u) << "shoulders, hips, spine, neck";
    EXPECT_EQ(p.Child(1)->GetComponentsInChildren<HingeJoint>().size(), 4u) << "knees and elbows";
    EXPECT_EQ(p.GetComponent<Animator>()->CurrentState(), runner ? "Idle" : "Cheer");
  }
}

TEST_F(ShippedPeopleAndProps, EveryPropHasTheTagAndComponentsItsRulesLookFor) {
  // Pairs a template with the check for its copy. Adding a prop means adding a row; the loop at
  // the end does the rest.
  struct Case {
    const char* key;
    std::function<void(Object&)> check;
  };
  // Finds the object bearing a tag: the copy's root if it has it, otherwise the first match in the
  // root's child list. It looks no deeper, so a tag placed further down counts as missing.
  auto tagged = [](Object& o, const char* tag) -> Object& {
    Object* found = o.CompareTag(tag) ? &o : nullptr;
    for (Object* c : o.Children())
      if (!found && c->CompareTag(tag)) found = c;
    // A missing tag throws, which ends the whole test, because there is no object to return a
    // reference to.
    if (!found) throw std::runtime_error(std::string("no object tagged ") + tag);
    return *found;
  };
  const Case cases[] = {
      {"props/cone", [&](Object& o) { EXPECT_NE(tagged(o, "Fly").GetComponent<Rigidbody>(), nullptr); }},
      {"props/bin", [&](Object& o) { EXPECT_NE(tagged(o, "Fly").GetComponent<Rigidbody>(), nullptr); }},
      {"props/barrel", [&](Object& o) { EXPECT_NE(tagged(o, "Fly").GetComponent<Rigidbody>(), nullptr); }},
      {"props/gas_cylinder",
       [&](Object& o) {
         Object& gas = tagged(o, "Gas");
         EXPECT_NE(gas.GetComponent<MeshRenderer>(), nullptr);
         // A failed ASSERT inside one of these lambdas returns from that lambda alone, so the
         // props after it are still checked.
         ASSERT_NE(gas.Child(0), nullptr);
         EXPECT_FALSE(gas.Child(0)->ActiveSelf()) << "the trigger form shows it";
       }},
      {"props/car", [&](Object& o) { EXPECT_NE(tagged(o, "Car").GetComponent<BoxCollider>(), nullptr); }},
      {"props/truck",
       [&](Object& o) {
         Object& v = tagged(o, "HeavyVehicle");
         EXPECT_NE(v.GetComponent<game::HeavyVehicle>(), nullptr);
         EXPECT_NE(v.GetComponent<game::ForceTesting>(), nullptr);
       }},
      {"props/bus", [&](Object& o) { EXPECT_NE(tagged(o, "HeavyVehicle").GetComponent<game::ForceTesting>(), nullptr); }},
      {"props/fridge", [&](Object& o) { EXPECT_TRUE(tagged(o, "Fridge").GetComponent<BoxCollider>()->isTrigger); }},
      {"props/pipe_stack",
       [&](Object& o) {
         // The pipe stack holds both its forms: the tagged object has the whole mesh, and its
         // first child holds the separate bodies.
         Object& pipe = tagged(o, "Pipe");
         EXPECT_NE(pipe.GetComponent<MeshRenderer>(), nullptr);
         ASSERT_NE(pipe.Child(0), nullptr);
         EXPECT_GE(pipe.Child(0)->GetComponentsInChildren<Rigidbody>(true).size(), 3u) << "its loose pieces";
       }},
      {"props/box_stack", [&](Object& o) { EXPECT_NE(o.GetComponent<game::Destroyable>(), nullptr); }},
      {"props/stall",
       [&](Object& o) {
         auto* swap = o.GetComponent<game::DestructableObejct>();
         ASSERT_NE(swap, nullptr);
         // Two forms in one template: mainObject bears the tag, while piecesObject must start
         // switched off so that both do not show at once.
         EXPECT_TRUE(swap->mainObject->CompareTag("dObject"));
         EXPECT_FALSE(swap->piecesObject->ActiveSelf());
       }},
      {"props/rumble_strip", [&](Object& o) { EXPECT_TRUE(tagged(o, "Vibrate").GetComponent<BoxCollider>()->isTrigger); }},
      {"props/horn", [&](Object& o) { EXPECT_TRUE(tagged(o, "Horn").GetComponent<Collider>()->isTrigger); }},
      {"props/wooden_door",
       [&](Object& o) {
         auto* door = o.GetComponentInChildren<game::HitDoor>();
         ASSERT_NE(door, nullptr);
         EXPECT_FALSE(door->Cubes->ActiveSelf());
       }},
      {"props/metal_door",
       [&](Object& o) {
         ASSERT_NE(o.GetComponent<game::MetalDoorController>(), nullptr);
         // Told apart by position: the first child starts active and the second inactive, so the
         // order of the children matters here too.
         EXPECT_TRUE(o.Child(0)->ActiveSelf());
         EXPECT_FALSE(o.Child(1)->ActiveSelf());
       }},
      {"props/exit_door",
       [&](Object& o) {
         auto* open = o.GetComponent<game::OpenDoor>();
         ASSERT_NE(open, nullptr);
         EXPECT_NE(open->doorAnimator.Get(), nullptr);
       }},
      {"props/gear", [&](Object& o) { EXPECT_NE(o.GetComponentInChildren<game::Gear>(), nullptr); }},
      {"props/start_gate",
       [&](Object& o) {
         auto* start = o.GetComponent<game::StartRun>();
         ASSERT_NE(start, nullptr);
         EXPECT_NE(start->anim.Get(), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The trace above names the template in failure messages, which the checks themselves mostly
    // do not.
    c.check(Copy(c.key));
  }
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(ShippedPeopleAndProps, EveryTileOffersSeveralInactiveGroupsAndTheEndTileItsVolumes) {
  for (const char* key : {"tiles/straight_trees", "tiles/straight_lamps", "tiles/straight_buildings", "tiles/curve_up",
                          "tiles/curve_down", "tiles/turn_left", "tiles/turn_right"}) {
    SCOPED_TRACE(key);
    auto t = LoadTemplate(key);
    // Loaded directly rather than through Copy, so a missing template is an ordinary assertion
    // failure carrying the traced key.
    ASSERT_NE(t, nullptr);
    Object& tile = engine.ActiveScene().Instantiate(*t, Vec3(0.0f), kIdentity);
    auto* points = tile.GetComponent<game::PathSingleSpawnPoints>();
    ASSERT_NE(points, nullptr);
    EXPECT_GE(points->objectSets.size(), 3u);
  }
  Object& end = Copy("tiles/end");
  EXPECT_NE(end.GetComponentInChildren<game::EndRunController>(), nullptr);
  EXPECT_NE(end.Find("FinishPoint"), nullptr);
  EXPECT_EQ(end.Find("FinishPoint")->Tag(), "stopBull");
}

// Horizontal distance from `p` to the polyline through `line`.
float OffCentre(const Vec3& p, const std::vector<Vec3>& line) {
  // Starts out larger than any track distance. It is also the result for a line of fewer than two
  // points, which has no segment to measure.
  float best = 1e9f;
  // Written as i + 1 < size because size - 1 would wrap round on an empty line.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    // Height is dropped, so a horn floating above a climbing tile is judged by its sideways offset
    // alone.
    const glm::vec2 a(line[i].x, line[i].z), b(line[i + 1].x, line[i + 1].z), q(p.x, p.z);
    const glm::vec2 ab = b - a;
    // Clamping keeps the nearest point on the segment. From (0, 0) to (0, -40), a point at (2,
    // -10) gives t = 400 / 1600 = 0.25 and distance 2; one at (0, 5) gives a negative t, held at
    // 0, and distance 5. Neighbouring points must differ in x or z, as the squared length is the
    // divisor.
    const float t = std::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    best = std::min(best, glm::distance(a + ab * t, q));
  }
  return best;
}

TEST_F(ShippedPeopleAndProps, EveryGroupLaysAHornTrailBesideTheCentreLine) {
  // A player who follows the trails fills the rage meter in a few tiles; one who runs straight
  // down the middle picks up at most one horn a group.
  constexpr std::size_t kTrail = 6;
  // In tile units from the centre line. The comparison is strict, so a horn exactly this far out
  // counts as beside the middle.
  constexpr float kMiddle = 1.5f;
  for (const char* key : {"tiles/straight_trees", "tiles/straight_lamps", "tiles/straight_buildings", "tiles/curve_up",
                          "tiles/curve_down", "tiles/turn_left", "tiles/turn_right"}) {
    Object& tile = Copy(key);
    const auto* line = tile.GetComponent<game::TrackAnchors>();
    const auto* groups = tile.GetComponent<game::PathSingleSpawnPoints>();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(groups, nullptr);
    for (const auto& group : groups->objectSets) {
      ASSERT_NE(group.Get(), nullptr);
      SCOPED_TRACE(group->Name());
      std::size_t horns = 0, inTheMiddle = 0;
      // Counts direct children of the group; a horn nested inside another object would not be
      // seen.
      for (std::size_t i = 0; i < group->ChildCount(); ++i) {
        const Object& thing = *group->Child(i);
        if (thing.Tag() != "Horn") continue;
        ++horns;
        // The anchors are in the tile's own space, so the horn's world position is brought into it
        // before measuring.
        if (OffCentre(tile.InverseTransformPoint(thing.Position()), line->anchors) < kMiddle) ++inTheMiddle;
      }
      EXPECT_GE(horns, kTrail);
      // Together with the count above, this leaves at least five horns in a group off the middle.
      EXPECT_LE(inTheMiddle, 1u);
    }
  }
}

}  // namespace

namespace {

// Whether a collider of `a` and one of `b` would be examined as a pair: the layer table and both
// colliders' own masks.
bool Meet(const Collider& a, const Collider& b) {
  const int la = a.GetObject().Layer(), lb = b.GetObject().Layer();
  return ((a.includeLayers >> lb) & 1u) && ((b.includeLayers >> la) & 1u) && Physics::LayersCollide(la, lb);
}

Collider* Volume(Object& o) {
  std::vector<Collider*> all;
  o.GetComponents(all);
  for (Collider* c : all)
    if (c->isTrigger) return c;
  return nullptr;
}

}  // namespace

// A runner's volume meets only what reacts to it: everything that does must still meet it (the
// bull's body and every horn stage knock the runner over, a heavy vehicle too, the end-of-run
// volume stops it), and the road it stands on must not.
TEST_F(ShippedPeopleAndProps, ARunnersVolumeMeetsWhatReactsToItAndNotTheRoad) {
  std::vector<Collider*> reacting;
  ASSERT_NO_FATAL_FAILURE(BullAndHorns(reacting));
  for (const char* key : {"props/bus", "props/truck"}) Copy(key).GetComponents(reacting);
  Object& end = Copy("tiles/end");
  Object* volume = end.Find("EndRunVolume");
  ASSERT_NE(volume, nullptr);
  volume->GetComponents(reacting);
  ASSERT_GE(reacting.size(), 10u);
  const Collider* road = end.GetComponent<Collider>();
  ASSERT_NE(road, nullptr);
  for (const char* key : {"people/person_a", "people/person_b", "people/person_c"}) {
    SCOPED_TRACE(key);
    Collider* own = Volume(Copy(key));
    ASSERT_NE(own, nullptr);
    for (const Collider* c : reacting) EXPECT_TRUE(Meet(*own, *c)) << c->GetObject().Name();
    EXPECT_FALSE(Meet(*own, *road)) << "the road";
  }
}

// The volumes that only the bull's body and horns react to meet only those: everything that reacts
// still meets each of them, and the road, a fallen person's bones and the props around them do not.
TEST_F(ShippedPeopleAndProps, AVolumeOnlyTheBullReactsToMeetsTheBullAndNotTheRoad) {
  std::vector<Collider*> reacting;
  ASSERT_NO_FATAL_FAILURE(BullAndHorns(reacting));
  ASSERT_GE(reacting.size(), 7u);
  Object& end = Copy("tiles/end");
  std::vector<const Collider*> unconcerned = {end.GetComponent<Collider>()};  // the road
  Object& person = Copy("people/person_a");
  const auto bones = person.GetComponentsInChildren<Collider>(/*includeInactive=*/true);
  for (const Collider* c : bones)
    if (c->GetObject().Layer() != 0) unconcerned.push_back(c);  // a bone
  unconcerned.push_back(Copy("props/car").GetComponentInChildren<Collider>());
  ASSERT_GE(unconcerned.size(), 3u);
  ASSERT_NE(unconcerned.back(), nullptr);

  struct Case {
    const char* key;
    const char* path;  // the volume's object below the copy; empty for the copy itself
  };
  const Case cases[] = {
      {"props/fridge", ""},          {"props/gas_cylinder", "Gas Cylinder"}, {"props/pipe_stack", "Pipe Stack"},
      {"props/box_stack", ""},       {"props/horn", ""},                     {"props/rumble_strip", ""},
      {"props/wooden_door", "Door"}, {"props/metal_door", ""},               {"props/exit_door", ""},
      {"props/start_gate", ""},      {"tiles/end", "FinishPoint"},           {"levels/level_0", "Tutorial Stops/Stop 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.path);
    Object& copy = Copy(c.key);
    Object* holder = *c.path ? copy.Find(c.path) : &copy;
    ASSERT_NE(holder, nullptr);
    Collider* own = Volume(*holder);
    ASSERT_NE(own, nullptr);
    for (const Collider* r : reacting) EXPECT_TRUE(Meet(*own, *r)) << r->GetObject().Name();
    for (const Collider* u : unconcerned) EXPECT_FALSE(Meet(*own, *u)) << u->GetObject().Name();
  }
}
