// Parts of the run that several scenes built in code set up alike: the rig running along a
// straight track, the main camera riding on it, and the bull's touch steering.
#pragma once
#include "engine/anim/animator.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_follower.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "game/bull/player_move.h"

namespace run_test {

// A "Track" straight along +z from the origin, `length` long, and a "Rig" following it at `speed`.
inline engine::PathFollower& RigOnStraightTrack(engine::Scene& scene, float length, float speed) {
  engine::Object& track = scene.CreateObject("Track");
  track.AddComponent<engine::BezierPath>().SetAnchors({{0, 0, 0}, {0, 0, length / 2}, {0, 0, length}});
  engine::Object& rig = scene.CreateObject("Rig");
  auto& follower = rig.AddComponent<engine::PathFollower>();
  follower.speed = speed;
  follower.SetPath(track.GetComponent<engine::BezierPath>());
  return follower;
}

// The "Main Camera" (tagged so) under `rig`, at `at` in the rig's space.
inline engine::Camera& AddMainCamera(engine::Scene& scene, engine::Object& rig, const engine::Vec3& at = {}) {
  engine::Object& camera = scene.CreateObject("Main Camera", &rig);
  camera.SetTag("MainCamera");
  camera.SetLocalPosition(at);
  return camera.AddComponent<engine::Camera>();
}

// Touch steering on `bull`, moving it across `rig`, with its animator and its smoke.
inline game::PlayerMove& AddPlayerMove(engine::Object& bull, engine::Object& rig, engine::Animator& animator,
                                       engine::Object& smoke, float swipeSpeed, float turnSpeed) {
  auto& move = bull.AddComponent<game::PlayerMove>();
  move.swipeSpeed = swipeSpeed;
  move.turnSpeed = turnSpeed;
  move.parent = engine::Ref<engine::Object>(&rig);
  move.mAnimatior = engine::Ref<engine::Animator>(&animator);
  move.smokeEffect = engine::Ref<engine::Object>(&smoke);
  return move;
}

}  // namespace run_test
