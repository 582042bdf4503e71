// The autopilot: plays the game through the same fingers a player has. In the lobby it taps the
// open view to start the run; while the bull runs it holds one finger down and drags it so that
// the bull heads for the most valuable smashable thing ahead; on the failed and complete panels
// it taps "Retry" or "Next". It reads the game's state after each frame and pushes the touches
// for the next one, so a headless run can play many levels unattended and the same seed plays
// the same way.
#pragma once
#include <glm/vec2.hpp>
#include <optional>
#include <string>

#include "engine/runtime/engine.h"
#include "engine/scene/object.h"

namespace app {

class Autopilot : public engine::System {
 public:
  void FrameEnd(engine::Scene& scene) override;
  void SceneDiscarding(engine::Scene&) override;

  int RunsStarted() const { return runsStarted_; }
  int LevelsCompleted() const { return levelsCompleted_; }
  int LevelsFailed() const { return levelsFailed_; }

  // Where the bull should go, in the rig's local x, for the things ahead of `rig`; nullopt when
  // nothing worth hitting is in reach. Public for tests.
  static std::optional<float> SteeringGoal(const engine::Scene& scene, const engine::Object& rig);
  // `goal` moved off any closed door ahead that it would run into outside rage mode: to the open
  // half of the road beside the door.
  static float AvoidDoors(const engine::Scene& scene, const engine::Object& rig, float goal);

 private:
  enum class Screen { None, Lobby, Settings, Running, Finale, Failed, Complete };
  Screen Read(engine::Scene& scene) const;
  void Lift();
  void Steer(engine::Scene& scene);
  void TapWidget(const engine::Object& widget, const char* what);

  Screen screen_ = Screen::None;
  double screenSince_ = 0.0;  // unscaled time the current screen was first seen
  bool acted_ = false;        // the current screen's tap has been made
  bool fingerDown_ = false;
  glm::vec2 finger_{0.0f};
  int goalAge_ = 0;           // frames since the goal was last chosen
  float goal_ = 0.0f;
  int runsStarted_ = 0, levelsCompleted_ = 0, levelsFailed_ = 0;
};

}  // namespace app
