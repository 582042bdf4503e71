#include "game/flow/demo_mode.h"

#include <string>

#include "engine/serialize/registry.h"
#include "engine/store/store.h"
#include "game/core/listener.h"
#include "game/core/tags.h"
#include "game/flow/stored_settings.h"
#include "game/rage/rage_mode.h"

namespace game {

static const auto registeredDemoMode = engine::Register<DemoMode>("DemoMode")
                            .Field("canvas", &DemoMode::canvas)
                            .Field("player", &DemoMode::player)
                            .Field("_buttonNext", &DemoMode::_buttonNext)
                            .Field("follow", &DemoMode::follow)
                            .Field("speed", &DemoMode::speed)
                            .Field("count", &DemoMode::count)
                            .Field("isDemoStarted", &DemoMode::isDemoStarted);

namespace {

engine::Object& PanelObject(const engine::Ref<engine::Canvas>& panel) { return panel->GetObject(); }

}  // namespace

void DemoMode::OnStart() {
  follow = engine::Ref<engine::PathFollower>(player->GetComponent<engine::PathFollower>());
  speed = follow->speed;
  _buttonNext->AddListener(WhileAlive(this, &DemoMode::NextTutorial));
  if (engine::Store::GetInt(keys::IsDemoCompleted) == 1) SetEnabled(false);
}

void DemoMode::OnTriggerEnter(engine::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Demo) || isDemoStarted) return;
  isDemoStarted = true;
  const bool rage = RageMode::Instance()->isRageMode;
  follow->speed = 0.0f;
  if (rage)
    Invoke("ResetSpeed", kRageStopSeconds, [this] { ResetSpeed(); });
  else
    _buttonNext->GetObject().SetActive(true);
  other.SetEnabled(false);
  // Switches off panels left from other stops in the same pass; with count at 1 and three panels,
  // just canvas[1] stays on.
  for (std::size_t i = 0; i < canvas.size(); ++i) PanelObject(canvas[i]).SetActive(static_cast<int>(i) == count);
  // A scene with fewer panels than stops stops here: the rig waits, Next still lets it go on.
  if (count < 0 || static_cast<std::size_t>(count) >= canvas.size())
    throw engine::Fault("stop " + std::to_string(count + 1) + " has no panel: canvas holds " + std::to_string(canvas.size()));
  PanelObject(canvas[static_cast<std::size_t>(count)]).SetActive(true);
  // Raised after the panel is shown, so NextTutorial finds the open panel at count - 1: the first
  // stop takes count from 0 to 1 and Next hides canvas[0].
  ++count;
}

void DemoMode::NextTutorial() {
  _buttonNext->GetObject().SetActive(false);
  follow->speed = speed;
  // Before any stop, or after one without a panel, there is no panel to hide.
  if (count >= 1 && static_cast<std::size_t>(count - 1) < canvas.size())
    PanelObject(canvas[static_cast<std::size_t>(count - 1)]).SetActive(false);
  isDemoStarted = false;
}

void DemoMode::ResetSpeed() { follow->speed = speed; }

}  // namespace game
