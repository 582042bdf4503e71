// Destructible props and run triggers: doors in and out of rage, the exit door's pulse, the heavy
// vehicle's shove by turn value, the burst, the model swap, scattering pieces, delayed removal, the
// gear's fixed step, StartRun, EndRunController and Reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/contact.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/store/store.h"
#include "game/flow/run_triggers.h"
#include "game/flow/stored_settings.h"
#include "game/level/level_manager.h"
#include "game/rage/rage_mode.h"
#include "game/smash/destroyable.h"
#include "game/smash/doors.h"
#include "game/smash/gear.h"
#include "game/smash/heavy_vehicle.h"
#include "game/smash/loose_pieces.h"
#include "game/smash/smash_tally.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;

namespace {

// Runs the props in the scene that RunFixture loads, whose objects are reached through s. Most
// tests call a trigger or contact handler directly and then let Step run frames, so they need no
// real collision.
class PropsTest : public run_test::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Load();
    // Cleared after loading, so that messages from the scene's own start-up cannot satisfy or
    // spoil a log check.
    Log::ClearCapture();
    // The tally is static and would otherwise carry counts over from the test before.
    game::SmashTally::Reset();
  }
  Scene& scene() { return engine->ActiveScene(); }
  // Dereferences without a check, so the scene must be loaded and the bull must carry a
  // BoxCollider. After another Load the old reference is stale; call this again instead of keeping
  // it.
  Collider& BullBody() { return *s.bull->GetComponent<BoxCollider>(); }
  void Rage(bool on) { scene().CreateObject("Rage").AddComponent<game::RageMode>().isRageMode = on; }
  // Makes a loose body with gravity off, so that its velocity comes from the forces under test and
  // not from falling.
  Object& Piece(const char* name, Object* parent, const Vec3& at, bool kinematic = false) {
    Object& o = scene().CreateObject(name, parent);
    o.SetPosition(at);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = kinematic;
    rb.useGravity = false;
    o.AddComponent<BoxCollider>().size = Vec3(0.5f);
    return o;
  }
};

// ---------------------------------------------------------------- doors

TEST_F(PropsTest, ADoorEndsTheRunOutsideRageAndGivesWayInRage) {
  // Crosses both door kinds with rage on and off. Outside rage both doors end the run, but the
  // wooden one alone logs a line; in rage both break silently.
  struct Case {
    bool metal, rage;
    const char* line;  // nullptr: logs nothing
  };
  const Case cases[] = {{false, false, "Plater hit door"}, {false, true, nullptr}, {true, false, nullptr}, {true, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.metal ? "metal" : "wooden") + (c.rage ? " in rage" : " outside rage"));
    // Also drops the Rage object of the case before, which would otherwise still be in the scene.
    Load();  // a fresh scene each time: the run may have ended
    Log::ClearCapture();
    game::SmashTally::Reset();
    Rage(c.rage);
    Object& door = scene().CreateObject("Door");
    door.SetPosition({3, 0, 20});
    // For a wooden door the whole model is the door object itself; a metal door has a separate
    // child for it, set below.
    Object* whole = &door;
    Object* broken = nullptr;
    if (c.metal) {
      door.AddComponent<game::MetalDoorController>();
      whole = &scene().CreateObject("Whole", &door);
      broken = &scene().CreateObject("Broken", &door);
      broken->SetActive(false);
    } else {
      // Stands outside the door, since the wooden door object is itself switched off when it
      // breaks, and a child would be hidden along with it.
      broken = &scene().CreateObject("Cubes");
      broken->SetActive(false);
      door.AddComponent<game::HitDoor>().Cubes = Ref<Object>(broken);
    }
    // Anything but the bull's body is ignored.
    auto& prop = scene().CreateObject("Prop").AddComponent<SphereCollider>();
    // Calls the handler on the door's components without naming their type, so one loop serves
    // both door kinds.
    door.SendToComponents("test", [&](Component& k) { k.OnTriggerEnter(prop); });
    EXPECT_TRUE(whole->ActiveSelf());
    door.SendToComponents("test", [&](Component& k) { k.OnTriggerEnter(BullBody()); });
    Step(1);
    EXPECT_EQ(Log::Contains("Plater hit door"), c.line != nullptr);
    EXPECT_EQ(whole->ActiveSelf(), !c.rage);
    EXPECT_EQ(broken->ActiveSelf(), c.rage);
    EXPECT_EQ(s.failed->ActiveSelf(), !c.rage) << "the failed panel";
    EXPECT_EQ(s.move->Enabled(), c.rage) << "EndGame switches the bull off";
    // The size is the number of different names tallied. Reading an absent name with [] would add
    // an entry, so the size is compared instead.
    EXPECT_EQ(game::SmashTally::smashed.size(), c.rage ? 1u : 0u);
  }
}

TEST_F(PropsTest, AnExitDoorOpensAndPulsesAsTheBullLeavesEvenWithHapticsOff) {
  // Stored as off on purpose: the door's pulse is expected all the same.
  Store::SetInt(game::keys::HapticState, 0);
  Object& door = scene().CreateObject("Barn");
  Object& hinge = scene().CreateObject("Hinge", &door);
  auto& animator = hinge.AddComponent<Animator>();
  auto& open = door.AddComponent<game::OpenDoor>();
  open.doorAnimator = Ref<Animator>(&animator);
  const std::size_t before = haptics->pulses.size();  // the settings' own pulses at start-up
  // Something other than the bull leaves first and must neither open the door nor pulse.
  Object& prop = scene().CreateObject("Prop");
  open.OnTriggerExit(prop.AddComponent<BoxCollider>());
  EXPECT_EQ(animator.TriggerCount("OpenDoor"), 0u);
  EXPECT_EQ(haptics->pulses.size(), before);
  open.OnTriggerExit(BullBody());
  EXPECT_EQ(animator.TriggerCount("OpenDoor"), 1u);
  ASSERT_EQ(haptics->pulses.size(), before + 1);
  EXPECT_EQ(haptics->pulses.back(), 1);
}

// ---------------------------------------------------------------- heavy vehicles

TEST_F(PropsTest, AHeavyVehicleIsShovedAlongTheTrackByTurnValue) {
  Object& holder = scene().CreateObject("Level");
  holder.SetActive(false);  // never builds a track
  auto& level = holder.AddComponent<game::LevelManager>();
  // The static instance is pointed at this level by hand and cleared at the end of the test,
  // because the level dies with its scene and later tests would find a stale reference.
  game::LevelManager::instance = Ref<game::LevelManager>(&level);
  struct Case {
    float turnValue;
    Vec3 direction;  // of the shove; zero: none
  };
  // The turn value picks the axis: 0 shoves along z, 1 and -1 along x in that direction. The value
  // 0.5 matches none of these and gives no shove.
  const Case cases[] = {{0.0f, {0, 0, 1}}, {1.0f, {1, 0, 0}}, {-1.0f, {-1, 0, 0}}, {0.5f, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turnValue);
    level.turnValue = c.turnValue;
    Object& bus = Piece("Bus", nullptr, {20, 5, 0});
    bus.GetComponent<Rigidbody>()->mass = 100.0f;
    auto& heavy = bus.AddComponent<game::HeavyVehicle>();
    // Lets the component start before it is touched; the frozen height checked next is set by
    // then.
    Step(1);
    EXPECT_EQ(bus.GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::FreezePositionY);
    Contact touch;
    touch.object = Ref<Object>(s.bull);
    heavy.OnContact(touch);
    // One shove adds 2000 * 0.02 / 100 = 0.4 units per second, so the second call has to double it
    // to 0.8.
    heavy.OnContact(touch);  // every contact shoves
    Step(1);
    // 2000 N for one fixed step on 100 kg, twice: 0.8 units per second.
    const Vec3 v = bus.GetComponent<Rigidbody>()->Velocity();
    EXPECT_NEAR(v.x, c.direction.x * 0.8f, 1e-3f);
    EXPECT_NEAR(v.z, c.direction.z * 0.8f, 1e-3f);
    // The next bus is placed at the same spot, so this one must be gone first; the step carries
    // out the removal.
    scene().Destroy(bus);
    Step(1);
  }
  Object& car = Piece("Car", nullptr, {20, 5, 0});
  auto& heavy = car.AddComponent<game::HeavyVehicle>();
  Step(1);
  Contact other;
  // Any object but the bull will do here; the level holder is at hand.
  other.object = Ref<Object>(&holder);
  heavy.OnContact(other);
  Step(1);
  EXPECT_EQ(car.GetComponent<Rigidbody>()->Velocity(), Vec3(0.0f)) << "only the bull shoves";
  game::LevelManager::instance = {};
}

// ---------------------------------------------------------------- bursts and swaps

TEST_F(PropsTest, ADestroyableBurstsEveryPieceEvenThoseAlreadyLoose) {
  Object& stack = scene().CreateObject("Boxes");
  stack.SetPosition({0, 2, 30});
  stack.AddComponent<BoxCollider>().isTrigger = true;
  auto& burst = stack.AddComponent<game::Destroyable>();
  std::vector<Rigidbody*> pieces;
  // The pieces sit at x offsets -1.5, -0.5, 0.5 and 1.5, half a unit up, so none lies on the
  // centre and each has a clear outward direction. Pieces 0 and 2 are kinematic, 1 and 3 already
  // loose.
  for (int i = 0; i < 4; ++i)
    pieces.push_back(Piece("Box", &stack, stack.Position() + Vec3(i - 1.5f, 0.5f, 0), i % 2 == 0).GetComponent<Rigidbody>());
  Step(1);
  burst.TakeDamage();
  for (Rigidbody* rb : pieces) {
    EXPECT_FALSE(rb->isKinematic);
    // Drag is checked as a range from 2 to 4, not as one value.
    EXPECT_GE(rb->drag, 2.0f);
    EXPECT_LE(rb->drag, 4.0f);
    const Vec3 away = rb->GetObject().Position() - stack.Position();
    // No step runs between TakeDamage and this check, so the push must show in the velocity at
    // once.
    EXPECT_GT(glm::dot(rb->Velocity(), away), 1.0f) << "pushed away from the centre";
  }
  EXPECT_EQ(game::SmashTally::smashed["Destroyable"], 1);
}

TEST_F(PropsTest, ATwoStatePropSwapsOnceAndItsPiecesScatterAsTheyAppear) {
  Object& stall = scene().CreateObject("Stall");
  Object& whole = scene().CreateObject("Whole", &stall);
  Object& broken = scene().CreateObject("Broken", &stall);
  broken.SetActive(false);
  Object& plank = Piece("Plank", &broken, {0, 5, 40});
  // Its parent is inactive, so the scatter must wait until the swap shows the broken model.
  plank.AddComponent<game::BrokenPart>();
  auto& swap = stall.AddComponent<game::DestructableObejct>();
  swap.mainObject = Ref<Object>(&whole);
  swap.piecesObject = Ref<Object>(&broken);
  Step(3);
  EXPECT_EQ(plank.GetComponent<Rigidbody>()->Velocity(), Vec3(0.0f)) << "nothing happens while the model is whole";
  // Seeding twice with the same number makes the component draw the same force as the line
  // between. Another random draw after the second seeding and before the plank scatters would
  // break the match.
  Random::SetSeed(21);
  const Vec3 force = game::ScatterForce(15.0f);
  Random::SetSeed(21);
  swap.OnDestruction();
  EXPECT_FALSE(whole.ActiveSelf());
  EXPECT_TRUE(broken.ActiveSelf());
  Step(1);
  // A force for one fixed step on a body of 1 kg.
  const Vec3 v = plank.GetComponent<Rigidbody>()->Velocity();
  EXPECT_NEAR(v.x, force.x * 0.02f, 1e-3f);
  EXPECT_NEAR(v.z, force.z * 0.02f, 1e-3f);
  EXPECT_EQ(v.y, 0.0f);
  // The second call must neither flip the models back nor add to the tally.
  swap.OnDestruction();
  EXPECT_FALSE(whole.ActiveSelf());
  EXPECT_TRUE(broken.ActiveSelf());
  EXPECT_EQ(game::SmashTally::smashed["DestructableObejct"], 1) << "counted once";
}

TEST_F(PropsTest, LoosePiecesScatterKickAndGoAsTheirComponentsSay) {
  struct Case {
    const char* name;
    std::function<void(Object&)> add;
    // A function and not a value, because the draw has to happen after the loop has set the seed.
    std::function<Vec3()> expected;  // velocity after one step, drawn with the same seed
  };
  const Case cases[] = {
      {"BrokenPart: 15 a, 15 b as a force", [](Object& o) { o.AddComponent<game::BrokenPart>(); },
       [] { return game::ScatterForce(15.0f) * 0.02f; }},
      {"ObjectForce: 5 a, 5 b as a force", [](Object& o) { o.AddComponent<game::ObjectForce>(); },
       [] { return game::ScatterForce(5.0f) * 0.02f; }},
      {"FlyObject: no kick of its own", [](Object& o) { o.AddComponent<game::FlyObject>(); }, [] { return Vec3(0.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Random::SetSeed(33);
    const Vec3 want = c.expected();
    // Seeded again so that the component repeats the draws just made for the expected value.
    Random::SetSeed(33);
    Object& o = Piece("Piece", nullptr, {0, 5, 50});
    c.add(o);
    Step(1);
    const Vec3 v = o.GetComponent<Rigidbody>()->Velocity();
    EXPECT_NEAR(v.x, want.x, 1e-3f);
    EXPECT_NEAR(v.z, want.z, 1e-3f);
    scene().Destroy(o);
    Step(1);
  }
  Object& fly = Piece("Fly", nullptr, {0, 5, 50});
  fly.GetComponent<Rigidbody>()->mass = 5.0f;
  fly.AddComponent<game::FlyObject>();
  Step(1);
  // Velocity is read straight after the call, on a body of 5 kg. The kick therefore takes effect
  // at once, unlike the forces above, which need a step.
  fly.GetComponent<game::FlyObject>()->ApplyForce();
  const Vec3 v = fly.GetComponent<Rigidbody>()->Velocity();
  EXPECT_NEAR(v.x, 15.0f, 1e-3f);
  EXPECT_NEAR(v.y, 15.0f, 1e-3f);
  EXPECT_NEAR(v.z, 4.0f, 1e-3f);

  struct Life {
    float time;
    int aliveAfter, goneAfter;  // frames of 0.02 s
  };
  // Half a second is 25 frames of 0.02 s. Checking at 24 and 27 leaves room for rounding and for
  // the frame in which the removal happens. With time 0 the first Step runs no frames, and the
  // shard is gone after one.
  for (const Life& l : {Life{0.0f, 0, 1}, Life{0.5f, 24, 27}}) {
    SCOPED_TRACE(l.time);
    Object& o = scene().CreateObject("Shard");
    o.AddComponent<game::DestroyObject>().time = l.time;
    const Ref<Object> shard(&o);
    Step(l.aliveAfter);
    EXPECT_TRUE(shard);
    Step(l.goneAfter - l.aliveAfter);
    EXPECT_FALSE(shard);
  }
}

TEST_F(PropsTest, AGearTurnsFiveDegreesEveryFrameWhateverTheFrameTime) {
  struct Case {
    float frameSeconds;
    int frames;
    float degreesPerSecond;
  };
  // Five degrees a frame gives 60 * 5 = 300 in one second at 60 frames, but 30 * 5 = 150 at 30
  // frames.
  for (const Case& c : {Case{1.0f / 60.0f, 60, 300.0f}, Case{1.0f / 30.0f, 30, 150.0f}}) {
    SCOPED_TRACE(c.degreesPerSecond);
    Object& gear = scene().CreateObject("Gear");
    gear.AddComponent<game::Gear>();
    engine->Frame(c.frameSeconds);  // its first frame turns it already
    const Quat start = gear.LocalRotation();
    // Adds up the small angles between frames. A single angle from start to end cannot exceed 180
    // degrees, so a turn of 300 would read as 60.
    float turned = 0.0f;
    // The y axis is perpendicular to the turning axis, so it sweeps the full angle and its x part
    // stays 0.
    Vec3 last = start * Vec3(0, 1, 0);
    for (int i = 0; i < c.frames; ++i) {
      engine->Frame(c.frameSeconds);
      const Vec3 now = gear.LocalRotation() * Vec3(0, 1, 0);
      EXPECT_NEAR(now.x, 0.0f, 1e-4f) << "about its local x axis";
      // Rounding can push the dot product just past 1, where acos returns NaN; the clamp prevents
      // that.
      turned += glm::degrees(std::acos(std::clamp(glm::dot(last, now), -1.0f, 1.0f)));
      last = now;
    }
    EXPECT_NEAR(turned, c.degreesPerSecond, 0.05f) << "in one second";
    scene().Destroy(gear);
  }
}

// ---------------------------------------------------------------- run triggers

TEST_F(PropsTest, StartRunSendsRunForEachEntryOfTheBullOnly) {
  Object& gate = scene().CreateObject("Gate");
  auto& animator = gate.AddComponent<Animator>();
  Object& volume = scene().CreateObject("Volume");
  auto& start = volume.AddComponent<game::StartRun>();
  start.anim = Ref<Animator>(&animator);
  Object& flying = scene().CreateObject("Cone");
  flying.SetTag("Fly");
  start.OnTriggerEnter(flying.AddComponent<BoxCollider>());
  EXPECT_EQ(animator.TriggerCount("run"), 0u);
  start.OnTriggerEnter(BullBody());
  // Entering twice sends the trigger twice: there is no once-only guard.
  start.OnTriggerEnter(BullBody());
  EXPECT_EQ(animator.TriggerCount("run"), 2u);
}

TEST_F(PropsTest, TheEndOfRunVolumeGreetsTheRigOnly) {
  Object& volume = scene().CreateObject("End");
  auto& end = volume.AddComponent<game::EndRunController>();
  // The rig gets a collider of its own here, to stand for the object that does carry the path
  // follower.
  auto& rigBox = s.rig->AddComponent<BoxCollider>();
  end.OnTriggerEnter(BullBody());
  EXPECT_FALSE(Log::Contains("plyer for run")) << "the bull's body carries no path follower";
  end.OnTriggerEnter(rigBox);
  EXPECT_EQ(Log::CountContaining("plyer for run"), 1u);
}

TEST_F(PropsTest, ReloadLoadsTheActiveSceneAnew) {
  const int before = loads;
  scene().CreateObject("Button").AddComponent<game::Reload>().reload();
  Step(1);
  EXPECT_EQ(loads, before + 1);
  EXPECT_EQ(engine->ActiveSceneName(), "MainGame");

  // In another scene it reloads that one, not the game scene.
  int otherLoads = 0;
  engine->RegisterScene("Other", [&](Scene& other) {
    ++otherLoads;
    other.CreateObject("Button").AddComponent<game::Reload>();
  });
  ASSERT_TRUE(engine->LoadSceneNow("Other"));
  Step(1);
  scene().FindComponent<game::Reload>()->reload();
  Step(1);
  EXPECT_EQ(otherLoads, 2);
  EXPECT_EQ(loads, before + 1);
  EXPECT_EQ(engine->ActiveSceneName(), "Other");
}

// A gear on a tile that the track turned keeps turning about its own x axis, not the world's.
TEST_F(PropsTest, AGearOnATurnedTileTurnsAboutItsOwnXAxis) {
  for (const float tileYaw : {90.0f, -90.0f, 30.0f}) {
    SCOPED_TRACE(tileYaw);
    Object& tile = scene().CreateObject("Tile");
    tile.SetEulerAngles({0.0f, tileYaw, 0.0f});
    Object& gear = scene().CreateObject("Gear", &tile);
    gear.AddComponent<game::Gear>();
    engine->Frame(1.0f / 60.0f);
    const Vec3 axis = tile.Rotation() * Vec3(1, 0, 0);
    Vec3 last = gear.Rotation() * Vec3(0, 1, 0);
    for (int i = 0; i < 10; ++i) {
      engine->Frame(1.0f / 60.0f);
      EXPECT_NEAR(glm::distance(gear.Rotation() * Vec3(1, 0, 0), axis), 0.0f, 1e-4f) << "the axis stays";
      const Vec3 now = gear.Rotation() * Vec3(0, 1, 0);
      EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(last, now), -1.0f, 1.0f))), 5.0f, 0.01f);
      last = now;
    }
    scene().Destroy(tile);
  }
}

}  // namespace
