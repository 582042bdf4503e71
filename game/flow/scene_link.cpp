#include "game/flow/scene_link.h"

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredSceneLink = engine::Register<SceneLink>("SceneLink")
                            .Field("button", &SceneLink::button)
                            .Field("scene", &SceneLink::scene)
                            .Field("onEscape", &SceneLink::onEscape);

void SceneLink::OnStart() {
  if (button) button->AddListener([self = engine::Ref<SceneLink>(this)] {
    if (SceneLink* link = self.Get()) link->Follow();
  });
}

void SceneLink::OnFrame() {
  if (onEscape && engine::Input::GetKeyDown(engine::Key::Escape)) Follow();
}

void SceneLink::OnEnable() {
  if (!onEscape || wantsBack_) return;
  wantsBack_ = true;
  engine::Input::WantBackGesture(true);
}

void SceneLink::OnDisable() {
  if (!wantsBack_) return;
  wantsBack_ = false;
  engine::Input::WantBackGesture(false);
}

bool SceneLink::Follow() { return engine::Engine::Get().LoadScene(scene); }

}  // namespace game
