#include "game/bull/free_run_controls.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/serialize/registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/core/listener.h"

namespace game {

using engine::Input;
using engine::Key;

static const auto registeredFreeRunControls = engine::Register<FreeRunControls>("FreeRunControls")
                            .Field("bull", &FreeRunControls::bull)
                            .Field("bullCamera", &FreeRunControls::bullCamera)
                            .Field("walkerCamera", &FreeRunControls::walkerCamera)
                            .Field("walker", &FreeRunControls::walker)
                            .Field("path", &FreeRunControls::path)
                            .Field("nav", &FreeRunControls::nav)
                            .Field("jumpButton", &FreeRunControls::jumpButton)
                            .Field("cameraButton", &FreeRunControls::cameraButton)
                            .Field("loopButton", &FreeRunControls::loopButton)
                            .Field("linkButton", &FreeRunControls::linkButton)
                            .Field("dragFullTurn", &FreeRunControls::dragFullTurn)
                            .Field("pathCheckFrom", &FreeRunControls::pathCheckFrom)
                            .Field("pathCheckTo", &FreeRunControls::pathCheckTo);

namespace {
engine::Label* LabelOf(const engine::Ref<engine::Button>& button) {
  return button ? button->GetComponentInChildren<engine::Label>() : nullptr;
}
std::string TextOf(const engine::Ref<engine::Button>& button) {
  const engine::Label* label = LabelOf(button);
  return label ? label->Text() : std::string();
}
void ShowState(const engine::Ref<engine::Button>& button, const std::string& text, bool on) {
  if (engine::Label* label = LabelOf(button)) label->SetText(on ? text + " ON" : text);
}
}  // namespace

void FreeRunControls::OnStart() {
  SetWalkerView(false);
  if (cameraButton) cameraButton->AddListener(WhileAlive(this, &FreeRunControls::SwitchView));
  if (loopButton) loopButton->AddListener(WhileAlive(this, &FreeRunControls::SwitchLoop));
  if (linkButton) linkButton->AddListener(WhileAlive(this, &FreeRunControls::OpenLink));
  loopText_ = TextOf(loopButton);
  linkText_ = TextOf(linkButton);
  ShowStates();
}

void FreeRunControls::ShowStates() {
  ShowState(loopButton, loopText_, path && path->Enabled());
  const engine::NavMeshLink* link = nav ? nav->GetComponent<engine::NavMeshLink>() : nullptr;
  ShowState(linkButton, linkText_, link && link->Enabled());
}

// The bull and the walker get opposite states in one call, so the two do not both act on the keys.
// Unset references are skipped.
void FreeRunControls::SetWalkerView(bool on) {
  walkerView_ = on;
  if (bullCamera) bullCamera->SetEnabled(!on);
  if (walkerCamera) walkerCamera->SetEnabled(on);
  if (walker) walker->SetEnabled(on);
  if (bull) bull->SetEnabled(!on);
}

void FreeRunControls::SwitchLoop() {
  if (path) path->SetEnabled(!path->Enabled());
  ShowStates();
}

void FreeRunControls::OpenLink() {
  if (nav) nav->ActivateLinks();
  ShowStates();
}

namespace {
// A finger on one of the on-screen controls neither steers nor starts the run.
bool OnControl(int fingerId) {
  const engine::EventSystem* events = engine::EventSystem::Current();
  return events && events->IsPointerOverWidget(fingerId);
}
}  // namespace

glm::vec2 FreeRunControls::Drag(bool& tapped) {
  glm::vec2 drag{0.0f};
  bool steerFingerListed = false;
  for (int i = 0; i < Input::TouchCount(); ++i) {
    const engine::Touch t = Input::GetTouch(i);
    if (t.phase == engine::TouchPhase::Began && !steerFinger_ && !OnControl(t.fingerId)) {
      steerFinger_ = t.fingerId;
      dragStart_ = t.position;
      tapped = true;
    }
    if (t.fingerId != steerFinger_) continue;
    steerFingerListed = true;
    if (dragFullTurn > 0.0f) drag = (t.position - dragStart_) / dragFullTurn;
    if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) steerFinger_.reset();
  }
  if (!steerFingerListed) steerFinger_.reset();
  return drag;
}

bool FreeRunControls::JumpButtonLanded() {
  const bool held = jumpButton && jumpButton->IsPressed();
  const bool landed = held && !jumpHeld_;
  jumpHeld_ = held;
  return landed;
}

void FreeRunControls::CountLaps() {
  if (!path) return;
  const int index = path->targetWaypointIndex;
  // A lap is the step from the last index to 0, such as 3 to 0. The > 0 test keeps the initial -1
  // and a path with a single waypoint from counting.
  if (index == 0 && lastIndex_ > 0 && lastIndex_ == path->LastWaypointIndex()) ++laps_;
  lastIndex_ = index;
}

std::optional<std::vector<engine::Vec3>> FreeRunControls::PathAcross() const {
  const engine::NavMeshSurface* surface = nav ? nav->surface.Get() : nullptr;
  if (!surface || !surface->Mesh()) return std::nullopt;
  auto path = surface->Mesh()->FindPath(pathCheckFrom, pathCheckTo);
  if (!path || glm::distance(path->back(), pathCheckTo) > 1.0f) return std::nullopt;
  return path;
}

void FreeRunControls::OnFrame() {
  if (Input::GetKeyDown(Key::C)) SwitchView();
  if (Input::GetKeyDown(Key::P)) SwitchLoop();
  if (Input::GetKeyDown(Key::L)) OpenLink();
  bool tapped = Input::GetKeyDown(Key::Enter);
  const glm::vec2 drag = Drag(tapped);
  const bool jump = JumpButtonLanded();
  CountLaps();
  if (walker) {
    walker->touchAxes = walkerView_ ? drag : glm::vec2(0.0f);
    walker->touchJump = walkerView_ && jumpHeld_;
  }
  if (walkerView_) return;
  if (tapped && !started_) {
    started_ = true;
    bull->OnPlay();
  }
  if (jump) {
    // What the space key does, for a finger: the bull's own step reads only the key.
    bull->swipeUp = true;
    bull->Jump();
  }
  if (path && path->IsActiveAndEnabled()) return;  // the loop drives the bull
  bull->MoveBull(std::clamp(Input::GetAxis("Horizontal") + drag.x, -1.0f, 1.0f));
}

}  // namespace game
