// The free-run scene's binding of controls to its components:
//   a tap or Enter starts the bull's run (OnPlay), once;
//   the "Horizontal" axis, or a sideways drag (full turn at `dragFullTurn` pixels from where the
//     finger went down), is the bull's MoveBull input each frame, unless the waypoint loop drives it;
//   Space jumps (read by the bull itself);
//   C switches between the bull's camera and the walker's, and hands the keys to the one shown;
//   P switches the waypoint loop on or off; L switches the navigation mesh's off-mesh link on.
// It also counts the loop's laps and checks a path across the course, for the run report.
#pragma once
#include <optional>
#include <vector>

#include "engine/render/camera.h"
#include "game/bull/bull_controller.h"
#include "game/bull/player_movement.h"
#include "game/level/build_nav.h"
#include "game/level/follow_the_path.h"

namespace game {

class FreeRunControls : public engine::Component {
 public:
  engine::Ref<BullController> bull;
  engine::Ref<engine::Camera> bullCamera;
  engine::Ref<engine::Camera> walkerCamera;
  engine::Ref<PlayerMovement> walker;
  engine::Ref<FollowThePath> path;
  engine::Ref<BuildNav> nav;
  float dragFullTurn = 120.0f;  // pixels
  engine::Vec3 pathCheckFrom{0.0f};  // two points of the course the report asks the navigation
  engine::Vec3 pathCheckTo{0.0f};    //   mesh to join (the start line and the plaza)

  void OnStart() override;
  void OnFrame() override;

  bool Started() const { return started_; }
  bool WalkerView() const { return walkerView_; }
  int Laps() const { return laps_; }  // times the waypoint loop has wrapped to its first waypoint
  void SetWalkerView(bool on);
  // The corners of the navigation mesh's path from pathCheckFrom to pathCheckTo, when it reaches
  // the latter (within a unit); nullopt without a mesh or such a path.
  std::optional<std::vector<engine::Vec3>> PathAcross() const;

 private:
  float Steering();
  void CountLaps();

  bool started_ = false;
  bool walkerView_ = false;
  float dragStartX_ = 0.0f;
  int laps_ = 0;
  int lastIndex_ = -1;
};

}  // namespace game
