// The two camera followers: a world offset with the target's rotation, and 20 behind the bull on z.
#include <gtest/gtest.h>

#include "engine/physics/character_controller.h"
#include "engine/runtime/engine.h"
#include "game/bull/bull_controller.h"
#include "game/bull/cameras.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {

using CamerasTest = test_support::SceneTest;

TEST_F(CamerasTest, FollowCameraSitsAtTheTargetMinusTheOffsetWithItsRotation) {
  Object& target = scene().CreateObject("Target");
  target.SetPositionAndRotation({10.0f, 2.0f, 100.0f}, FromEuler({0.0f, 35.0f, 0.0f}));
  Object& cam = scene().CreateObject("Camera");
  auto& follow = cam.AddComponent<game::FollowCamera>();
  follow.player = Ref<Object>(&target);
  follow.offset = {0.0f, -5.0f, 12.0f};
  engine.Frame(0.02f);
  // The offset is subtracted in world axes, untouched by the target's 35 degree yaw: (10, 2, 100)
  // - (0, -5, 12) = (10, 7, 88).
  EXPECT_EQ(cam.Position(), Vec3(10.0f, 7.0f, 88.0f));
  // A quaternion and its negative describe the same rotation, so the absolute dot product is 1
  // whichever sign the camera holds.
  EXPECT_NEAR(std::abs(glm::dot(cam.Rotation(), target.Rotation())), 1.0f, 1e-6f);
}

TEST_F(CamerasTest, CameraScriptStays20BehindTheBullAlongZOnly) {
  Object& bull = scene().CreateObject("Bull");
  bull.AddComponent<CharacterController>();
  auto& controller = bull.AddComponent<game::BullController>();
  controller.mController = Ref<CharacterController>(bull.GetComponent<CharacterController>());
  controller.SetEnabled(false);  // registered at creation; its own steps are not under test
  bull.SetPosition({3.0f, 1.0f, 50.0f});
  Object& cam = scene().CreateObject("Camera");
  cam.SetPosition({-4.0f, 12.0f, 0.0f});
  cam.AddComponent<game::CameraScript>();
  engine.Frame(0.02f);
  // Only z follows the bull: 50 - 20 = 30. The camera keeps its own x of -4 and y of 12 although
  // the bull stands at 3 and 1.
  EXPECT_EQ(cam.Position(), Vec3(-4.0f, 12.0f, 30.0f));
}

// Moves its target along x each frame, as a component on another object would.
struct Mover : Component {
  Object* target = nullptr;
  void OnFrame() override { target->SetPosition(target->Position() + Vec3(1.0f, 0.0f, 0.0f)); }
};

// The camera takes its place after every per-frame step of the frame, whichever object's step
// moves the target and whenever that object was made.
TEST_F(CamerasTest, FollowCameraCatchesUpWithATargetMovedByAnyPerFrameStep) {
  for (const bool moverFirst : {true, false}) {
    SCOPED_TRACE(moverFirst ? "the mover made before the camera" : "the mover made after the camera");
    Object& target = scene().CreateObject("Target");
    Object* moverObject = moverFirst ? &scene().CreateObject("Mover") : nullptr;
    Object& cam = scene().CreateObject("Camera");
    auto& follow = cam.AddComponent<game::FollowCamera>();
    follow.player = Ref<Object>(&target);
    follow.offset = {0.0f, -5.0f, 12.0f};
    if (!moverObject) moverObject = &scene().CreateObject("Mover");
    moverObject->AddComponent<Mover>().target = &target;
    for (int i = 0; i < 3; ++i) {
      engine.Frame(0.02f);
      EXPECT_EQ(cam.Position(), target.Position() - follow.offset) << "frame " << i;
    }
    scene().Destroy(*moverObject);
    scene().Destroy(cam);
    scene().Destroy(target);
    engine.Frame(0.02f);
  }
}

}  // namespace
