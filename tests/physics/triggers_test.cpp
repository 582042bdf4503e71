#include <algorithm>
#include <functional>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// A static trigger volume "Gate" at the origin and a kinematic box "Runner" sweeping through it
// along +x at 5 units per second (0.1 per step). They overlap while |x| < 1.
struct TriggerSweep : PhysicsTest {
  Object* gate = nullptr;
  Object* runner = nullptr;
  BoxCollider* gateBox = nullptr;
  BoxCollider* runnerBox = nullptr;
  void SetUp() override {
    PhysicsTest::SetUp();
    gate = &Make("Gate", {0, 0, 0});
    gateBox = &AddBox(*gate, Vec3(1.0f), true);
    Record(*gate);
    runner = &Make("Runner", {-3.05f, 0, 0});
    runnerBox = &AddBox(*runner);
    AddBody(*runner, true);
    runner->AddComponent<Conveyor>().velocity = {5, 0, 0};
    Record(*runner);
  }
  std::vector<std::string> LinesOf(const std::string& who) const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind(who + " ", 0) == 0) out.push_back(l);
    return out;
  }
};

}  // namespace

TEST_F(TriggerSweep, KinematicThroughStaticTriggerEntersStaysAndLeavesInOrder) {
  Step(60);
  for (const std::string who : {"Gate", "Runner"}) {
    const std::string other = who == "Gate" ? "Runner" : "Gate";
    const auto lines = LinesOf(who);
    ASSERT_GE(lines.size(), 3u) << who;
    EXPECT_EQ(lines.front(), who + " enter " + other);
    EXPECT_EQ(lines.back(), who + " exit " + other);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], who + " stay " + other) << i;
    // Overlapping from x = -0.95 to x = 0.95 at 0.1 per step: entered, then 19 stays.
    EXPECT_EQ(lines.size() - 2, 19u) << who;
  }
}

TEST_F(TriggerSweep, EnterAndExitArriveInTheStepsOfFirstOverlapAndFirstGap) {
  // The runner's leading face passes the gate's (x = -0.5) in step 21 (x = -0.95), and its
  // trailing face leaves the gate's far face in step 41 (x = 1.05).
  Step(20);
  EXPECT_TRUE(log.empty());
  Step(1);
  EXPECT_EQ(LinesOf("Gate"), std::vector<std::string>{"Gate enter Runner"});
  Step(19);
  EXPECT_EQ(LinesOf("Gate").back(), "Gate stay Runner");
  Step(1);
  EXPECT_EQ(LinesOf("Gate").back(), "Gate exit Runner");
}

namespace {
struct GoingAway {
  const char* name;
  std::function<void(TriggerSweep&)> leave;
  std::function<void(TriggerSweep&)> comeBack;  // null: it cannot come back
};
}  // namespace

// A collider that goes away while overlapping sends nothing to either side: no exit, no further
// stay. Coming back while still overlapping starts the pair afresh with an enter.
TEST_F(TriggerSweep, LeavingByGoingAwaySendsNothing) {
  const std::vector<GoingAway> cases = {
      {"trigger collider disabled", [](TriggerSweep& t) { t.gateBox->SetEnabled(false); },
       [](TriggerSweep& t) { t.gateBox->SetEnabled(true); }},
      {"moving collider disabled", [](TriggerSweep& t) { t.runnerBox->SetEnabled(false); },
       [](TriggerSweep& t) { t.runnerBox->SetEnabled(true); }},
      {"trigger object deactivated", [](TriggerSweep& t) { t.gate->SetActive(false); },
       [](TriggerSweep& t) { t.gate->SetActive(true); }},
      {"moving body disabled", [](TriggerSweep& t) { t.runner->GetComponent<Rigidbody>()->SetEnabled(false); },
       [](TriggerSweep& t) { t.runner->GetComponent<Rigidbody>()->SetEnabled(true); }},
      {"trigger object destroyed", [](TriggerSweep& t) { Destroy(*t.gate); }, nullptr},
      {"moving object destroyed", [](TriggerSweep& t) { Destroy(*t.runner); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    log.clear();
    engine.LoadSceneNow("Physics");
    SetUp();
    Step(25);  // well inside
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.back().find("stay"), log.back().find(' ') + 1);
    log.clear();
    c.leave(*this);
    Step(3);
    EXPECT_TRUE(log.empty()) << log.front();
    if (c.comeBack) {
      c.comeBack(*this);
      Step(1);
      EXPECT_NE(std::find(log.begin(), log.end(), "Gate enter Runner"), log.end());
      EXPECT_NE(std::find(log.begin(), log.end(), "Runner enter Gate"), log.end());
    }
  }
}

namespace {
// Switches the gate's collider off on the first trigger enter it hears of.
struct SwitchGateOff : Component {
  BoxCollider* gate = nullptr;
  void OnTriggerEnter(Collider&) override { gate->SetEnabled(false); }
};
}  // namespace

TEST_F(TriggerSweep, ColliderSwitchedOffByACallbackGetsNoLaterCallback) {
  // Whichever side hears the enter first switches the gate off; the other side then hears nothing.
  gate->AddComponent<SwitchGateOff>().gate = gateBox;
  runner->AddComponent<SwitchGateOff>().gate = gateBox;
  Step(60);
  EXPECT_EQ(log.size(), 1u);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.front().find(" enter "), std::string::npos);
}

TEST_F(TriggerSweep, DisabledReceiverComponentHearsNothingButItsPartnerDoes) {
  runner->GetComponent<Recorder>()->SetEnabled(false);
  Step(60);
  EXPECT_TRUE(LinesOf("Runner").empty());
  EXPECT_FALSE(LinesOf("Gate").empty());
}

TEST_F(PhysicsTest, TriggerPairsNeedABody) {
  // static trigger and static solid: nothing; a dynamic box falling through a static trigger
  // and a trigger on a kinematic body touching a static wall: both report.
  Object& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, Vec3(2.0f), true);
  Record(zone);
  Object& post = Make("Post", {0.5f, 0, 0});
  AddBox(post);
  Record(post);
  Object& rock = Make("Rock", {0, 3, 0});
  AddBox(rock, Vec3(0.5f));
  AddBody(rock);
  Object& wall = Make("Wall", {10, 0, 0});
  AddBox(wall);
  Record(wall);
  Object& probe = Make("Probe", {9.2f, 0, 0});
  AddBox(probe, Vec3(1.0f), true);
  AddBody(probe, true);
  Step(60);
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_FALSE(has("Zone enter Post"));
  EXPECT_FALSE(has("Post enter Zone"));
  EXPECT_TRUE(has("Zone enter Rock"));
  EXPECT_TRUE(has("Zone exit Rock") || has("Zone stay Rock"));
  EXPECT_TRUE(has("Wall enter Probe"));
}

// Events of one step come in the order the colliders were made, whatever was destroyed before:
// a destroyed object's handles are reused by the next ones made, and the order must not follow
// them (it would change with anything a level held before, and with it a run's outcome).
TEST_F(PhysicsTest, OneStepsEventsComeInTheOrderTheCollidersWereMade) {
  for (int i = 0; i < 6; ++i) {
    Object& gone = Make("Gone", {0, 50.0f + 3.0f * static_cast<float>(i), 0});
    AddBox(gone);
    AddBody(gone, true);
    scene().Destroy(gone);
  }
  Step();
  Object& gate = Make("Gate", {0, 0, 0});
  AddBox(gate, Vec3(4.0f), true);
  Record(gate);
  for (const char* name : {"First", "Second", "Third"}) {
    Object& runner = Make(name, {-3.0f, 0, 0});
    AddBox(runner);
    AddBody(runner, true);
    runner.AddComponent<Conveyor>().velocity = {30, 0, 0};
  }
  Step(3);
  const std::vector<std::string> want = {"Gate enter First", "Gate enter Second", "Gate enter Third"};
  ASSERT_GE(log.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), want);
}
