// The free-run scene's binding of controls to its components. Each key has an on-screen button
// beside it, so that the course plays on a touch screen too:
//   a tap on the open view (not on a button) or Enter starts the bull's run (OnPlay), once;
//   the "Horizontal" axis, or a sideways drag of a finger that went down on the open view (full
//     turn at `dragFullTurn` pixels from where it went down), is the bull's MoveBull input each
//     frame, unless the waypoint loop drives it;
//   Space jumps (read by the bull itself), and so does `jumpButton` the moment a finger lands on it;
//   C or `cameraButton` switches between the bull's camera and the walker's, and hands the keys to
//     the one shown; the walker walks where such a finger is dragged (up is forward) and jumps
//     while `jumpButton` is held;
//   P or `loopButton` switches the waypoint loop on or off; L or `linkButton` switches the
//     navigation mesh's off-mesh link on. While one is on, its button's label reads " ON" after
//     the scene's text.
// The way back to the lobby is a SceneLink of the scene (its BACK button and Escape).
// It also counts the loop's laps and checks a path across the course, for the run report.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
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
  engine::Ref<engine::Button> jumpButton;    // the on-screen controls; each may be empty
  engine::Ref<engine::Button> cameraButton;
  engine::Ref<engine::Button> loopButton;
  engine::Ref<engine::Button> linkButton;
  float dragFullTurn = 120.0f;  // pixels
  engine::Vec3 pathCheckFrom{0.0f};  // two points of the course the report asks the navigation
  engine::Vec3 pathCheckTo{0.0f};    //   mesh to join (the start line and the plaza)

  void OnStart() override;
  void OnFrame() override;

  bool Started() const { return started_; }
  bool WalkerView() const { return walkerView_; }
  int Laps() const { return laps_; }  // times the waypoint loop has wrapped to its first waypoint
  void SetWalkerView(bool on);
  void SwitchView() { SetWalkerView(!walkerView_); }
  void SwitchLoop();
  void OpenLink();
  // The corners of the navigation mesh's path from pathCheckFrom to pathCheckTo, when it reaches
  // the latter (within a unit); nullopt without a mesh or such a path.
  std::optional<std::vector<engine::Vec3>> PathAcross() const;

 private:
  // How far the finger that went down on the open view is from where it went down, in
  // `dragFullTurn`s; 0 without such a finger. `tapped` turns true when one went down this frame.
  glm::vec2 Drag(bool& tapped);
  bool JumpButtonLanded();  // a finger landed on the jump button this frame
  void ShowStates();        // the loop's and the link's button labels
  void CountLaps();

  bool started_ = false;
  bool walkerView_ = false;
  std::optional<int> steerFinger_;  // the finger that went down on the open view and is still down
  glm::vec2 dragStart_{0.0f};
  bool jumpHeld_ = false;
  std::string loopText_, linkText_;  // the scene's labels of the two buttons
  int laps_ = 0;
  int lastIndex_ = -1;
};

}  // namespace game
