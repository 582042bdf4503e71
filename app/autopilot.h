// The autopilot: plays the game through the same fingers a player has. In the lobby it taps the
// open view to start the run; while the bull runs it holds one finger down and drags it so that
// the bull heads for the most valuable smashable thing or horn pick-up ahead, and keeps out of
// the way of closed doors unless rage mode is on; on the failed and complete panels it taps
// "Retry" or "Next", and at a tutorial stop its Next button. With a level limit it asks the
// engine to quit once that many levels ended. It reads the game's state after each frame and
// pushes the touches for the next one, so a headless run can play many levels unattended and the
// same seed plays the same way.
#pragma once
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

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
  int RageModes() const { return rageModes_; }
  // Quit once `levels` levels have ended (failed or complete), where it would tap the panel's
  // button; 0 plays on.
  void StopAfterLevels(int levels) { levelLimit_ = levels; }
  // Off: the finger never goes down during a run, as a player who only taps through the panels.
  void SetSteering(bool steer) { steer_ = steer; }

  // A closed door ahead: the stretch of the rig's local x the bull must keep out of, and how far
  // ahead it is.
  struct Keepout {
    float fromX, toX, ahead;
  };
  // Moves `goal` out of every stretch of `keepouts`, to the nearest side that is inside ±limit;
  // a goal clear of them comes back as it is. Public for tests.
  static float AvoidKeepouts(float goal, const std::vector<Keepout>& keepouts, float limit);

  // Something worth running into ahead: its local x on the rig, how far ahead, what it is worth.
  struct Sighting {
    float x, ahead, worth;
  };
  // What one horn pick-up is worth with the rage counter at `hornCount`: outside rage a horn
  // leads to rage, and the nearer the counter is to it, the more the next one is worth; in rage
  // the counter stands still, so a horn only grows the horns.
  static float HornWorth(int hornCount, bool rage);
  // The goal among `sightings`: each thing's x is a lane, and a lane is worth everything on it
  // (a trail of horns, a crowd), nearer things more. Outside a door's stretch only: a thing in the
  // door's stretch counts when it is far enough before the door to swerve out again, and the goal
  // is kept off doors that are close. nullopt when nothing is in reach. Public for tests.
  static std::optional<float> ChooseGoal(const std::vector<Sighting>& sightings, const std::vector<Keepout>& keepouts,
                                         float limit);
  // The things ahead of `rig` that score, with horns worth HornWorth(`hornCount`, `rage`).
  static std::vector<Sighting> Sightings(const engine::Scene& scene, const engine::Object& rig, int hornCount, bool rage);

  // Where the bull should go, in the rig's local x, for the things ahead of `rig` and the rage
  // counter now, doors aside; nullopt when nothing worth hitting is in reach. Public for tests.
  static std::optional<float> SteeringGoal(const engine::Scene& scene, const engine::Object& rig);
  // The closed doors ahead of `rig` among `doors`, as stretches to keep out of.
  static std::vector<Keepout> DoorsAhead(const std::vector<engine::Ref<engine::Object>>& doors,
                                         const engine::Object& rig);

 private:
  enum class Screen { None, Lobby, Settings, Running, Finale, Failed, Complete };
  Screen Read(engine::Scene& scene) const;
  void Lift();
  void Steer(engine::Scene& scene);
  void TapWidget(const engine::Object& widget, const char* what);
  bool QuitAtLimit();  // quits, true, once the level limit is reached
  void LevelEnded() const;  // every so many levels, logs the resident memory
  void FindDoors(engine::Scene& scene);

  Screen screen_ = Screen::None;
  double screenSince_ = 0.0;  // unscaled time the current screen was first seen
  bool acted_ = false;        // the current screen's tap has been made
  bool fingerDown_ = false;
  glm::vec2 finger_{0.0f};
  double tutorialSince_ = -1.0;  // unscaled time a tutorial stop's Next button was first seen
  int goalAge_ = 0;           // frames since the goal was last chosen
  float goal_ = 0.0f;
  int runsStarted_ = 0, levelsCompleted_ = 0, levelsFailed_ = 0, rageModes_ = 0;
  int levelLimit_ = 0;
  bool steer_ = true;
  bool wasRage_ = false;
  double rageSince_ = 0.0;    // game time the current rage mode started
  std::vector<engine::Ref<engine::Object>> doors_;  // the doors of this run, looked for now and then
  int doorsAge_ = 0;
};

}  // namespace app
