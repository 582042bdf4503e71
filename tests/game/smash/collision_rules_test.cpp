// The rule books of the bull's body and horns: each contact and trigger row with its feedback in
// order (texts, effect indices, pulses), the haptics setting, people scored once, the vehicle push
// tiers, the fly-off and pipe-burst lifetimes, the end-of-run decision and the finish point.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/physics/contact.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/runtime/log.h"
#include "engine/store/store.h"
#include "game/bull/bull_controller.h"
#include "game/crowd/force_testing.h"
#include "game/crowd/human_ai.h"
#include "game/flow/run_outcome.h"
#include "game/flow/run_triggers.h"
#include "game/flow/stored_settings.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"
#include "game/smash/destroyable.h"
#include "game/smash/display_points.h"
#include "game/smash/smash_rules.h"
#include "tests/game/flow/run_fixture.h"
#include "tests/game/game_test_content.h"

using namespace engine;
using Trace = std::vector<std::string>;

namespace game {
// The turn hooks are private: only bindings in scene assets call them.
struct BullCollisionProbe {
  // BullTurnLeft is private, so this compiles only while BullCollision has this struct as a
  // friend; moving or renaming the struct breaks that.
  static void TurnLeft(BullCollision& b) { b.BullTurnLeft(); }
  static void TurnRight(BullCollision& b) { b.BullTurnRight(); }
};
}  // namespace game

namespace {

class CollisionRulesTest : public run_test::RunFixture {
 protected:
  game_test::ScopedGameContent content;
  // Feedback lines in the order they were given, such as "text 10" or "effect 2"; Fresh empties it
  // once the scene is set up.
  Trace trace;
  game::RageMode* rage = nullptr;
  game::Horns* horns = nullptr;
  Camera* secondary = nullptr;
  Object* stage = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    game::smash::SetFeedbackListener([this](std::string_view what) { trace.emplace_back(what); });
    Fresh();
  }
  void TearDown() override {
    // The listener holds a pointer to this fixture, so it is removed before the base class takes
    // the rest down.
    game::smash::SetFeedbackListener(nullptr);
    RunFixture::TearDown();
  }
  // A fresh scene with horns, rage mode, a secondary camera and the feedback hub's parts.
  void Fresh(int haptic = 1) {
    // Load comes first, because the lines below attach parts to the objects in s.
    Load();
    Store::SetInt(game::keys::HapticState, haptic);
    s.effects->_textPopUp = TemplateRef("test/popup");
    s.effects->_particleSpawner = Ref<game::ParticleSpawner>(scene().FindComponent<game::ParticleSpawner>());
    s.effects->_carExplosionMat = MaterialLibrary::Create("Burnt");
    rage = &s.rig->AddComponent<game::RageMode>();
    Object& hornsObject = scene().CreateObject("Horns", s.bull);
    stage = &scene().CreateObject("Stage0", &hornsObject);
    stage->AddComponent<MeshCollider>();
    hornsObject.AddComponent<Animator>();
    horns = &hornsObject.AddComponent<game::Horns>();
    // Five stages in all: stage 0 is active and has the mesh collider that the finale tests watch,
    // and the loop adds four inactive ones.
    horns->hornsList = {Ref<Object>(stage)};
    for (int i = 1; i < 5; ++i) {
      Object& more = scene().CreateObject("Stage", &hornsObject);
      more.SetActive(false);
      horns->hornsList.emplace_back(&more);
    }
    Object& cam = scene().CreateObject("Secondary", s.rig);
    secondary = &cam.AddComponent<Camera>();
    secondary->SetEnabled(false);
    Bull()->secondaryCam = Ref<Camera>(secondary);
    // Ten different forces, one for each horn tier, so the amount in the log shows which tier was
    // used: tier 3 takes the third entry, 300.
    Bull()->forceOnVehicles = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    // One step lets the new components start; the lines after it then throw away whatever that
    // start recorded, so a test sees only its own hits.
    Step(1);
    trace.clear();
    haptics->pulses.clear();
    Log::ClearCapture();
    Log::ResetCounts();
    // The last outcome is static and would otherwise carry over from the row or test before.
    game::RunOutcome::last = game::RunOutcome::End::None;
  }
  Scene& scene() { return engine->ActiveScene(); }
  game::BullCollision* Bull() { return s.bull->GetComponent<game::BullCollision>(); }
  game::HornCollision* Horn() { return s.horn->GetComponent<game::HornCollision>(); }

  // A solid object for contact rows. Pass false for body to leave out the Rigidbody; gravity is
  // off, so the prop does not fall while steps pass.
  Object& Prop(const char* name, const char* tag, bool body = true) {
    Object& o = scene().CreateObject(name);
    o.SetTag(tag);
    o.SetPosition({0, 0, 30});
    if (body) {
      auto& rb = o.AddComponent<Rigidbody>();
      rb.useGravity = false;
    }
    o.AddComponent<BoxCollider>();
    return o;
  }
  // A trigger collider with no Rigidbody, for the rows that fire on entering.
  Object& Volume(const char* name, const char* tag) {
    Object& o = scene().CreateObject(name);
    o.SetTag(tag);
    o.SetPosition({0, 0, 30});
    o.AddComponent<BoxCollider>().isTrigger = true;
    return o;
  }
  // Builds the contact the engine would hand over, with one point at the object's own position.
  // The rigidbody reference is empty for a prop made without a body.
  static Contact ContactWith(Object& o) {
    Contact c;
    c.object = Ref<Object>(&o);
    c.collider = Ref<Collider>(o.GetComponent<Collider>());
    c.rigidbody = Ref<Rigidbody>(o.GetComponent<Rigidbody>());
    c.points.push_back({o.Position(), {0, 0, 1}, 0.0f});
    return c;
  }
  // The engine catches a set-up fault around each callback; so do the tests.
  template <class F>
  void Callback(F f) {
    // A Fault becomes a test failure with its message, and the rest of the test still runs.
    try {
      f();
    } catch (const Fault& fault) {
      ADD_FAILURE() << fault.what();
    }
  }
  // This and the three helpers below go straight to the rule component with no physics step, so
  // two calls in a row count as hits in the same step. The trigger helpers dereference the
  // collider, so the object must have one.
  void BodyContact(Object& o) { Callback([&] { Bull()->OnContact(ContactWith(o)); }); }
  void BodyEnters(Object& o) { Callback([&] { Bull()->OnTriggerEnter(*o.GetComponent<Collider>()); }); }
  void HornContact(Object& o) { Callback([&] { Horn()->OnContact(ContactWith(o)); }); }
  void HornEnters(Object& o) { Callback([&] { Horn()->OnTriggerEnter(*o.GetComponent<Collider>()); }); }

  // A person as the templates build one: body, collider, animator and HumanAI on the root; the
  // body's renderer on child 0; the ragdoll root with one bone on child 1.
  game::HumanAI& Person(const Vec3& at) {
    Object& root = scene().CreateObject("Person");
    root.SetTag("Human");
    root.SetPosition(at);
    root.AddComponent<Rigidbody>().useGravity = false;
    root.AddComponent<CapsuleCollider>().radius = 0.3f;
    auto& animator = root.AddComponent<Animator>();
    auto& ai = root.AddComponent<game::HumanAI>();
    ai.thisAnimator = Ref<Animator>(&animator);
    scene().CreateObject("Body", &root).AddComponent<MeshRenderer>().SetMaterial(MaterialLibrary::Create("Shirt"));
    Object& ragdoll = scene().CreateObject("Ragdoll", &root);
    Object& bone = scene().CreateObject("Hips", &ragdoll);
    bone.AddComponent<Rigidbody>().isKinematic = true;
    bone.AddComponent<BoxCollider>().SetEnabled(false);
    return ai;
  }
  // Three more bones under the person's ragdoll root, beside the hips.
  static std::vector<Rigidbody*> Bones(game::HumanAI& person) {
    Object& ragdoll = *person.GetObject().Child(1);
    for (const char* name : {"Chest", "ArmL", "ArmR"}) {
      Object& bone = person.GetObject().GetScene().CreateObject(name, &ragdoll);
      bone.AddComponent<Rigidbody>().isKinematic = true;
      bone.AddComponent<BoxCollider>().SetEnabled(false);
    }
    return ragdoll.GetComponentsInChildren<Rigidbody>();
  }
  // The floating text shown last: the newest pop-up under the feedback hub.
  Object* LastPopUp() const {
    Object& hub = s.effects->GetObject();
    for (std::size_t i = hub.ChildCount(); i-- > 0;)
      if (hub.Child(i)->GetComponent<TextMesh>()) return hub.Child(i);
    return nullptr;
  }
  static Trace WithoutHaptic(Trace t) {
    std::erase(t, "haptic");
    return t;
  }
};

// ---------------------------------------------------------------- the body's contacts

TEST_F(CollisionRulesTest, BodyContactRowsGiveTheirFeedbackInOrderAndOnlyPulseWithHapticsOn) {
  struct Case {
    const char* tag;
    Trace feedback;
    int score;
  };
  const Case cases[] = {
      {"Fly", {"text 5", "effect 2"}, 5},
      {"Gas", {"text 10", "effect 0", "haptic"}, 10},
      {"Car", {"effect 1", "text 25", "haptic"}, 25},
      {"dObject", {"text 15", "effect 2", "haptic"}, 15},
      {"Fridge", {}, 0},  // a trigger row only
      {"Untagged", {}, 0},
  };
  for (int haptic : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tag) + (haptic ? " with haptics" : " without haptics"));
      // Score, trace and pulses start again for each row, so the expected numbers are those of a
      // single hit.
      Fresh(haptic);
      Object* hit = nullptr;
      Object* whole = nullptr;
      // This tag needs a parent that knows both models: the hit object is the whole one, and the
      // swap component sits on the stall above it. The whole model has no body of its own.
      if (std::string(c.tag) == "dObject") {
        Object& stall = scene().CreateObject("Stall");
        auto& swap = stall.AddComponent<game::DestructableObejct>();
        Object& broken = scene().CreateObject("Broken", &stall);
        broken.SetActive(false);
        hit = &Prop("Whole", c.tag, false);
        hit->SetParent(&stall, true);
        whole = hit;
        swap.mainObject = Ref<Object>(whole);
        swap.piecesObject = Ref<Object>(&broken);
      } else {
        hit = &Prop("Prop", c.tag);
        hit->AddComponent<MeshRenderer>();
      }
      BodyContact(*hit);
      EXPECT_EQ(trace, haptic ? c.feedback : WithoutHaptic(c.feedback));
      EXPECT_EQ(s.effects->currentProgress, c.score);
      // Pulses are counted at the device as well as in the trace. With haptics on, their number
      // equals the "haptic" entries of the row, 1 for Car and 0 for Fly; with haptics off it must
      // be 0.
      EXPECT_EQ(haptics->pulses.size(), haptic ? static_cast<std::size_t>(std::count(c.feedback.begin(), c.feedback.end(), "haptic")) : 0u);
      if (whole) {
        EXPECT_FALSE(whole->ActiveSelf()) << "the whole model gives way to the broken one";
      }
      // Only the body's hit burns a car and turns its collider off; the horns' row further down
      // expects both to be left alone.
      if (std::string(c.tag) == "Car") {
        EXPECT_FALSE(hit->GetComponent<BoxCollider>()->Enabled());
        EXPECT_EQ(hit->GetComponent<MeshRenderer>()->SharedMaterial(), s.effects->_carExplosionMat);
      }
    }
  }
}

TEST_F(CollisionRulesTest, APointsHolderShowsOnAnyContactWithABody) {
  // The tag has no row of its own, so the holder can only appear because of the DisplayPoints
  // component.
  Object& prop = Prop("Prop", "Untagged");
  Object& holder = scene().CreateObject("Points", &prop);
  holder.SetActive(false);
  prop.AddComponent<game::DisplayPoints>().textHolder = Ref<Object>(&holder);
  BodyContact(prop);
  EXPECT_TRUE(holder.ActiveSelf());
}

TEST_F(CollisionRulesTest, AFlyingPieceGoesWithItsObjectAfterTwoSeconds) {
  Object& prop = Prop("Bin", "Fly");
  Object& lid = scene().CreateObject("Lid", &prop);
  lid.AddComponent<Rigidbody>().useGravity = false;
  // Refs are used because they turn empty when the object is destroyed, where a plain pointer
  // would dangle.
  const Ref<Object> propRef(&prop), lidRef(&lid);
  BodyContact(prop);
  // The drag is checked as a range, not a fixed value; both ends are allowed.
  EXPECT_GE(prop.GetComponent<Rigidbody>()->drag, 3.5f);
  EXPECT_LE(prop.GetComponent<Rigidbody>()->drag, 5.0f);
  Step(95);  // 1.9 s
  EXPECT_TRUE(propRef && lidRef);
  // Ten more steps of 0.02 s make 2.1 s, just past the two-second lifetime.
  Step(10);
  EXPECT_FALSE(propRef);
  EXPECT_FALSE(lidRef);
}

// ---------------------------------------------------------------- heavy vehicles

TEST_F(CollisionRulesTest, AHeavyVehiclePushUsesTheHornTierOnceInItsLife) {
  struct Case {
    bool rage;
    int hornCount;
    const char* line;
    float cue;  // the impact cue's force: the root of the shove's share of the top one
  };
  const Case cases[] = {
      {false, 0, "Adding force of 100 on 1 horn", 0.1f},  // before any horn: as with one
      {false, 3, "Adding force of 100 on 1 horn", 0.1f},
      {false, 7, "Adding force of 300 on 3 horn", 0.3f},
      {false, 30, "Adding force of 1000 on 10 horn", 1.0f},
      {false, 45, "Adding force of 1000 on 10 horn", 1.0f},  // never past the top tier
      {true, 2, "Adding force of 1000 on 10 horns in Rage Mode:", 1.0f},
  };
  std::vector<float> shoves;
  const int token = game::feedback::Listen([&](const game::feedback::Event& e) {
    if (e.cue == game::feedback::Cue::Shove) shoves.push_back(e.force);
  });
  for (const Case& c : cases) {
    shoves.clear();
    SCOPED_TRACE(c.line);
    Fresh();
    rage->isRageMode = c.rage;
    rage->hornCount = c.hornCount;
    Object& truck = Prop("Truck", "HeavyVehicle");
    auto& shove = truck.AddComponent<game::ForceTesting>();
    Step(1);  // its body is taken before its first frame
    BodyContact(truck);
    EXPECT_TRUE(Log::Contains(c.line));
    EXPECT_TRUE(shove.isForceApplied);
    EXPECT_TRUE(trace.empty()) << "no text, effect or pulse";
    EXPECT_EQ(s.effects->currentProgress, 0);
    Log::ClearCapture();
    BodyContact(truck);
    EXPECT_FALSE(Log::Contains("Force Applied")) << "a second hit pushes nothing";
    ASSERT_EQ(shoves.size(), 1u) << "one impact cue, for the one shove";
    EXPECT_NEAR(shoves[0], c.cue, 1e-5f);
  }
  game::feedback::Unlisten(token);
  EXPECT_EQ(game::BullCollision::HornTier(7), 3);
  EXPECT_EQ(game::BullCollision::HornTier(28), 10);
}

// ---------------------------------------------------------------- the body's triggers

TEST_F(CollisionRulesTest, BodyTriggerRowsGiveTheirFeedbackInOrder) {
  struct Case {
    const char* tag;
    bool destroyable;
    Trace feedback;
    int score;
  };
  // The tag decides the row, and a Destroyable component adds its damage step, "effect 2", in
  // front of it. The Untagged row shows that step alone: one effect, no score and no pulse.
  const Case cases[] = {
      {"Gas", false, {"effect 2", "haptic"}, 0},
      {"Vibrate", false, {"haptic"}, 0},
      {"Pipe", false, {"effect 2", "text 10", "haptic"}, 10},
      {"Fridge", false, {"effect 6", "text 10", "haptic"}, 10},
      {"Fridge", true, {"effect 2", "effect 6", "text 10", "haptic"}, 10},  // the damage step first
      {"Untagged", true, {"effect 2"}, 0},
      {"Horn", false, {"effect 5", "haptic"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.destroyable ? " Destroyable" : ""));
    Fresh();
    Object& v = Volume("Volume", c.tag);
    v.AddComponent<MeshRenderer>();
    // An inactive child stands in for the broken pieces, so the Gas and Pipe rows can show that it
    // is switched on.
    Object& child = scene().CreateObject("Inside", &v);
    child.SetActive(false);
    child.AddComponent<Rigidbody>().isKinematic = true;
    Rigidbody* box = nullptr;
    if (c.destroyable) {
      v.AddComponent<game::Destroyable>();
      // The box starts kinematic, so its turning dynamic shows that the damage step let it go.
      box = &scene().CreateObject("Box", &v).AddComponent<Rigidbody>();
      box->isKinematic = true;
    }
    BodyEnters(v);
    EXPECT_EQ(trace, c.feedback);
    EXPECT_EQ(s.effects->currentProgress, c.score);
    const std::string tag = c.tag;
    // These two swap their looks: the volume's own renderer goes off and the child comes on, while
    // the object itself stays.
    if (tag == "Gas" || tag == "Pipe") {
      EXPECT_TRUE(child.ActiveSelf());
      EXPECT_FALSE(v.GetComponent<MeshRenderer>()->Enabled());
    }
    // With its collider off the volume cannot fire a second time. Gas is not in this list.
    if (tag == "Vibrate" || tag == "Fridge" || tag == "Pipe") {
      EXPECT_FALSE(v.GetComponent<BoxCollider>()->Enabled());
    }
    if (box) {
      EXPECT_FALSE(box->isKinematic) << "the prop burst";
    }
    if (tag == "Horn") {
      EXPECT_FALSE(v.ActiveSelf()) << "the pick-up is taken";
      // One pick-up has to reach both counters, the one for the horn stages and the one for rage.
      EXPECT_EQ(horns->hornCount, 1);
      EXPECT_EQ(rage->hornCount, 1);
    }
  }
}

TEST_F(CollisionRulesTest, ABurstPipeGoesThreeSecondsLater) {
  Object& pipe = Volume("Pipes", "Pipe");
  pipe.AddComponent<MeshRenderer>();
  Object& pieces = scene().CreateObject("Pieces", &pipe);
  // The pieces begin switched off, and the burst must still find the body one level further down
  // to set its drag.
  pieces.SetActive(false);
  Object& piece = scene().CreateObject("Piece", &pieces);
  piece.AddComponent<Rigidbody>().useGravity = false;
  const Ref<Object> pipeRef(&pipe);
  BodyEnters(pipe);
  EXPECT_GE(piece.GetComponent<Rigidbody>()->drag, 2.0f);
  EXPECT_LE(piece.GetComponent<Rigidbody>()->drag, 4.0f);
  // 145 steps of 0.02 s are 2.9 s and the ten below make 3.1 s, on either side of the three-second
  // lifetime.
  Step(145);
  EXPECT_TRUE(pipeRef);
  Step(10);
  EXPECT_FALSE(pipeRef);
}

TEST_F(CollisionRulesTest, APersonScoresOnceWhateverHitsItFirstInTheSameStep) {
  struct Case {
    const char* order;
    bool bodyFirst;
    Trace feedback;
  };
  // Whichever part hits first gives its own feedback and marks the person; the two callbacks after
  // it must add nothing. The score is therefore 10 in both orders, not 20 or 30.
  const Case cases[] = {
      {"body, then horn", true, {"effect 4", "text 10", "haptic"}},
      {"horn, then body", false, {"haptic", "text 10"}},  // the horn's contact spawns nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Fresh();
    game::HumanAI& person = Person({0, 0, 30});
    // The person's components start in this step, and anything they report then is dropped from
    // the trace.
    Step(1);
    trace.clear();
    if (c.bodyFirst) {
      BodyEnters(person.GetObject());
      HornContact(person.GetObject());
      HornEnters(person.GetObject());
    } else {
      HornContact(person.GetObject());
      BodyEnters(person.GetObject());
      HornEnters(person.GetObject());
    }
    EXPECT_TRUE(person.isCollided);
    EXPECT_EQ(trace, c.feedback);
    EXPECT_EQ(s.effects->currentProgress, 10);
  }
}

TEST_F(CollisionRulesTest, TheLeftTurnVolumeLogsTurnWhileTheBodyStays) {
  Object& v = Volume("Turn", "leftTurn");
  // The log line is the whole result of this row, so the trace has to stay empty.
  Bull()->OnTriggerStay(*v.GetComponent<Collider>());
  EXPECT_TRUE(Log::Contains("Turn"));
  EXPECT_TRUE(trace.empty());
}

// ---------------------------------------------------------------- the end of the run

TEST_F(CollisionRulesTest, TheEndVolumeFailsBelowTheTargetAndStartsTheFinaleFromIt) {
  struct Case {
    int score, target;
    bool finale;
  };
  // The limit is inclusive: 99 of 100 fails and 100 of 100 starts the finale. A target of 0 is met
  // by a score of 0.
  const Case cases[] = {{99, 100, false}, {100, 100, true}, {150, 100, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + " of " + std::to_string(c.target));
    Fresh();
    s.effects->currentProgress = c.score;
    s.effects->maxProgress = c.target;
    Object& end = Volume("End", "Untagged");
    // The component marks the end volume, not the tag, which is left as Untagged.
    end.AddComponent<game::EndRunController>();
    BodyEnters(end);
    EXPECT_EQ(Log::Contains("Ready for a Run"), c.finale);
    EXPECT_EQ(Log::Contains("GameOver"), !c.finale);
    // While this flag is up, a rage that is still running does not end, so it must stay down on
    // the failed path.
    EXPECT_EQ(s.manager->_isBullReachedEndPoint, c.finale);
    EXPECT_EQ(s.cameraAnimator->TriggerCount("Cinematic"), c.finale ? 1u : 0u);
    // 60 is the camera's untouched view on the failed path; the finale widens it to 70.
    EXPECT_FLOAT_EQ(secondary->fieldOfView, c.finale ? 70.0f : 60.0f);
    EXPECT_EQ(end.ActiveSelf(), !c.finale) << "the volume fires once on the finale path";
    EXPECT_EQ(s.move->Enabled(), !c.finale) << "steering is taken away";
    EXPECT_EQ(stage->GetComponent<MeshCollider>()->Enabled(), !c.finale) << "the horn collider goes";
    EXPECT_EQ(s.failed->ActiveSelf(), !c.finale);
    if (!c.finale) {
      EXPECT_EQ(s.follower->speed, 0.0f);
    }
    // The finale settles nothing yet: the outcome stays None here and becomes Completed only after
    // the finish point. A failure is recorded at once.
    EXPECT_EQ(game::RunOutcome::last, c.finale ? game::RunOutcome::End::None : game::RunOutcome::End::Failed);
  }
}

TEST_F(CollisionRulesTest, InRageTheFinaleKeepsTheHornCollider) {
  rage->isRageMode = true;
  // A score equal to the target is enough for the finale, as the table above shows.
  s.effects->currentProgress = s.effects->maxProgress;
  Object& end = Volume("End", "Untagged");
  end.AddComponent<game::EndRunController>();
  BodyEnters(end);
  EXPECT_TRUE(Log::Contains("Ready for a Run"));
  // Outside rage the same path switches this collider off; rage is the only difference here.
  EXPECT_TRUE(stage->GetComponent<MeshCollider>()->Enabled());
}

TEST_F(CollisionRulesTest, TheFinishPointStopsTheBullAndCompletesTheLevelTwoSecondsLater) {
  Object& finish = Volume("Finish", "stopBull");
  BodyEnters(finish);
  EXPECT_EQ(trace, Trace{"haptic"});
  EXPECT_EQ(s.bullAnimator->TriggerCount("Dance"), 1u);
  // 95 steps are 1.9 s, too early for the panel; ten more make 2.1 s. The dance and the pulse come
  // at once, and only the completion waits.
  Step(95);
  EXPECT_FALSE(s.complete->ActiveSelf());
  Step(10);
  EXPECT_TRUE(s.complete->ActiveSelf());
  EXPECT_EQ(game::RunOutcome::last, game::RunOutcome::End::Completed);
}

// ---------------------------------------------------------------- the horns

TEST_F(CollisionRulesTest, HornRowsHaveTheirOwnEffectsAndPulses) {
  struct Case {
    const char* tag;
    bool trigger;
    Trace feedback;
    int score;
  };
  // The horns share tags with the body but not always its feedback: a car gives effect 0 here and
  // effect 1 there. The empty rows for Horn and stopBull mean that the pick-up and the finish
  // belong to the body, so one volume touched by both counts once.
  const Case cases[] = {
      {"Car", false, {"effect 0", "text 25", "haptic"}, 25},
      {"Fly", false, {"effect 2", "text 5"}, 5},
      {"Gas", false, {}, 0},  // body rules only
      {"Pipe", true, {"effect 2", "text 10"}, 10},  // no pulse from the horns' burst
      {"Vibrate", true, {"haptic"}, 0},
      {"Fridge", true, {"effect 6", "text 10", "haptic"}, 10},
      {"Horn", true, {}, 0},
      {"stopBull", true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Fresh();
    Object& o = c.trigger ? Volume("Volume", c.tag) : Prop("Prop", c.tag);
    // Read before the hit, to be compared with the material afterwards.
    const MaterialKey material = o.AddComponent<MeshRenderer>().SharedMaterial();
    // Gives the pipe's burst a child to switch on.
    scene().CreateObject("Inside", &o).SetActive(false);
    if (c.trigger)
      HornEnters(o);
    else
      HornContact(o);
    EXPECT_EQ(trace, c.feedback);
    EXPECT_EQ(s.effects->currentProgress, c.score);
    if (std::string(c.tag) == "Car") {
      EXPECT_TRUE(o.GetComponent<BoxCollider>()->Enabled()) << "the horns leave the car's collider on";
      EXPECT_EQ(o.GetComponent<MeshRenderer>()->SharedMaterial(), material) << "and its material";
    }
  }
}

// ---------------------------------------------------------------- the turn hooks

using Turn = void (*)(game::BullCollision&);

TEST_F(CollisionRulesTest, TheTurnHooksSetTheLocomotionBullsRunningDirection) {
  struct Case {
    const char* name;
    Turn turn;
    int from, to;
  };
  // A turn sets the direction and does not add to it: left from 1 gives -1, not 0, and a second
  // left stays at -1.
  const Case cases[] = {
      {"left from its own heading", &game::BullCollisionProbe::TurnLeft, 0, -1},
      {"right from its own heading", &game::BullCollisionProbe::TurnRight, 0, 1},
      {"left from right", &game::BullCollisionProbe::TurnLeft, 1, -1},
      {"right from left", &game::BullCollisionProbe::TurnRight, -1, 1},
      {"left again", &game::BullCollisionProbe::TurnLeft, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Object& earlier = scene().CreateObject("Earlier Bull");
    auto& other = earlier.AddComponent<game::BullController>();
    auto& bull = scene().CreateObject("Locomotion Bull").AddComponent<game::BullController>();
    ASSERT_EQ(game::BullController::instance.Get(), &bull) << "the last one created is the instance";
    // Both bulls start from the same heading, so a turn that reached the wrong one, or both, would
    // show.
    other.controlsHandle = bull.controlsHandle = c.from;
    Callback([&] { c.turn(*Bull()); });
    EXPECT_EQ(bull.controlsHandle, c.to);
    EXPECT_EQ(other.controlsHandle, c.from) << "only the instance turns";
    EXPECT_TRUE(trace.empty()) << "no text, effect or pulse";
    EXPECT_EQ(Log::ErrorCount(), 0u);
  }
}

// A binding that fires with no locomotion bull in the scene (the run's scene has none) reports
// the set-up once and the game goes on.
TEST_F(CollisionRulesTest, WithoutALocomotionBullTheTurnHooksReportTheSetUpAndTheGameGoesOn) {
  struct Case {
    const char* name;
    Turn turn;
    bool madeAndDestroyed;
  };
  const Case cases[] = {
      {"left, never made", &game::BullCollisionProbe::TurnLeft, false},
      {"right, never made", &game::BullCollisionProbe::TurnRight, false},
      {"left, destroyed", &game::BullCollisionProbe::TurnLeft, true},
      {"right, destroyed", &game::BullCollisionProbe::TurnRight, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The instance is static, so a bull from an earlier test could still be named there; clearing
    // it makes the "never made" rows true.
    game::BullController::instance = {};
    if (c.madeAndDestroyed) {
      Object& gone = scene().CreateObject("Locomotion Bull");
      // Even a disabled controller becomes the instance, as the next line confirms.
      gone.AddComponent<game::BullController>().SetEnabled(false);
      ASSERT_TRUE(game::BullController::instance);
      scene().Destroy(gone);
      // The step lets the destruction take effect, after which the reference reads as empty.
      Step(1);
      ASSERT_FALSE(game::BullController::instance);
    }
    game::BullCollision* rules = Bull();
    // Queued through Invoke and not through Callback, so that the engine itself has to catch the
    // fault, as it would for a real binding.
    rules->Invoke("Turn", 0.0f, [rules, turn = c.turn] { turn(*rules); });
    // Queued second with the same zero delay, so it shows whether the fault before it stopped
    // later calls.
    rules->Invoke("After", 0.0f, [this] { trace.emplace_back("after"); });
    Step(2);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::Contains("no locomotion bull")) << "the line says what is missing";
    EXPECT_EQ(trace, Trace{"after"}) << "later calls still run";
    // The fault must not switch the rules off, or the bull's later hits would do nothing.
    EXPECT_TRUE(rules->Enabled());
  }
}

// ---------------------------------------------------------------- what flies, and how hard

// The rig faces +z (heading 0): every push is the table's row for straight ahead, which in rage
// mode throws things forward harder (z 35 to 39 instead of 25 to 29), lifting them by 10 to 14.
struct PushRange {
  float zMin, zMax;
};
constexpr PushRange kCalmAhead{25, 29}, kRageAhead{35, 39};

void ExpectPushed(const Rigidbody& rb, PushRange push, float mass = 1.0f) {
  const Vec3 v = rb.Velocity() * mass;  // the impulse the body took
  EXPECT_GE(v.z, push.zMin) << rb.GetObject().Name();
  EXPECT_LE(v.z, push.zMax) << rb.GetObject().Name();
  EXPECT_GE(v.y, 10.0f) << rb.GetObject().Name();
  EXPECT_LE(v.y, 14.0f) << rb.GetObject().Name();
  EXPECT_GE(v.x, -4.0f) << rb.GetObject().Name();
  EXPECT_LE(v.x, 3.0f) << rb.GetObject().Name();
}

TEST_F(CollisionRulesTest, SmashedPiecesFlyOffWithThePushOfTheTableInUse) {
  struct Case {
    const char* name;
    const char* tag;
    bool horn, trigger;
  };
  const Case cases[] = {
      {"the body hits a light prop", "Fly", false, false},  {"the body hits a car", "Car", false, false},
      {"the body enters a fridge", "Fridge", false, true},  {"a horn hits a light prop", "Fly", true, false},
      {"a horn hits a car", "Car", true, false},            {"a horn enters a fridge", "Fridge", true, true},
  };
  for (const bool inRage : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inRage ? " in rage" : ""));
      Fresh();
      rage->isRageMode = inRage;
      Object& o = c.trigger ? Volume("Stack", c.tag) : Prop("Prop", c.tag);
      o.AddComponent<MeshRenderer>();
      std::vector<Rigidbody*> pieces;
      for (const char* name : {"PieceA", "PieceB"}) {
        pieces.push_back(&scene().CreateObject(name, &o).AddComponent<Rigidbody>());
        pieces.back()->useGravity = false;
      }
      if (!c.trigger) pieces.push_back(o.GetComponent<Rigidbody>());
      if (c.horn)
        c.trigger ? HornEnters(o) : HornContact(o);
      else
        c.trigger ? BodyEnters(o) : BodyContact(o);
      for (const Rigidbody* piece : pieces) ExpectPushed(*piece, inRage ? kRageAhead : kCalmAhead);
    }
  }
}

// A person knocked over falls with every bone pushed by a draw of its own. The bull's body uses
// the rage row while rage lasts; a shoved vehicle always knocks people over with the calm row.
TEST_F(CollisionRulesTest, AFallingPersonsBonesEachGetTheirOwnPushFromTheRightTable) {
  struct Case {
    const char* name;
    bool byVehicle, inRage;
    PushRange push;
  };
  const Case cases[] = {
      {"the body, calm", false, false, kCalmAhead},
      {"the body, in rage", false, true, kRageAhead},
      {"a shoved vehicle, calm", true, false, kCalmAhead},
      {"a shoved vehicle, in rage", true, true, kCalmAhead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    rage->isRageMode = c.inRage;
    game::HumanAI& person = Person({0, 0, 30});
    const std::vector<Rigidbody*> bones = Bones(person);
    ASSERT_EQ(bones.size(), 4u);
    Step(1);
    if (c.byVehicle) {
      Object& truck = Prop("Truck", "HeavyVehicle");
      auto& shove = truck.AddComponent<game::ForceTesting>();
      Callback([&] { shove.OnTriggerEnter(*person.GetObject().GetComponent<Collider>()); });
    } else {
      BodyEnters(person.GetObject());
    }
    std::set<std::tuple<float, float, float>> pushes;
    for (const Rigidbody* bone : bones) {
      EXPECT_FALSE(bone->isKinematic);
      ExpectPushed(*bone, c.push, 0.8f);  // a bone weighs 0.8
      const Vec3 v = bone->Velocity();
      pushes.insert({v.x, v.y, v.z});
    }
    EXPECT_GT(pushes.size(), 1u) << "four bones, four draws";
  }
}

// A burst pipe's pieces fly away from the part of the bull that touched it (its body or a horn),
// from a point 1 below it, so that they also go up.
TEST_F(CollisionRulesTest, ABurstPipesPiecesFlyFromBelowWhatTouchedIt) {
  for (const bool byHorn : {false, true}) {
    SCOPED_TRACE(byHorn ? "a horn" : "the body");
    Fresh();
    const Vec3 centre = (byHorn ? s.horn : s.bull)->Position();
    Object& pipe = Volume("Pipes", "Pipe");
    pipe.SetPosition(centre + Vec3(0, 0, 2));
    pipe.AddComponent<MeshRenderer>();
    Object& loose = scene().CreateObject("Pieces", &pipe);
    loose.SetActive(false);
    std::vector<Rigidbody*> pieces;
    for (const Vec3& at : {Vec3(1, 0, 0), Vec3(-1, 0.5f, 0), Vec3(0, 0.5f, 0.5f)}) {
      Object& piece = scene().CreateObject("Piece", &loose);
      piece.SetPosition(pipe.Position() + at);
      piece.AddComponent<SphereCollider>().radius = 0.2f;
      pieces.push_back(&piece.AddComponent<Rigidbody>());
      pieces.back()->useGravity = false;
    }
    byHorn ? HornEnters(pipe) : BodyEnters(pipe);
    const Vec3 from = centre - Vec3(0, 1, 0);
    for (const Rigidbody* piece : pieces) {
      const Vec3 v = piece->Velocity();
      ASSERT_GT(glm::length(v), 1.0f);
      EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(piece->WorldCenterOfMass() - from)), 1.0f, 1e-4f);
    }
  }
}

// The horn's contact with a person shows its text at the point of the person's collider nearest
// the horn, not at the person's centre.
TEST_F(CollisionRulesTest, AHornsContactWithAPersonShowsItsTextWhereTheHornMetThem) {
  struct Case {
    const char* name;
    Vec3 offset;  // the person from the horn
  };
  const Case cases[] = {{"ahead and below", {0, -1.5f, 1.2f}}, {"to the left", {-1.0f, -0.5f, 0.3f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    game::HumanAI& person = Person(s.horn->Position() + c.offset);
    Step(1);
    const Vec3 horn = s.horn->Position();
    const Vec3 nearest = person.GetObject().GetComponent<Collider>()->ClosestPoint(horn);
    ASSERT_GT(glm::distance(nearest, person.GetObject().Position()), 0.1f);
    HornContact(person.GetObject());
    const Object* text = LastPopUp();
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->Position().x, nearest.x, 1e-4f);
    EXPECT_NEAR(text->Position().z, nearest.z, 1e-4f);
  }
}

}  // namespace
