/*
 * Reacts to objects entering trigger volumes, and reloads the active scene on request. The two
 * volumes recognise the bull differently: StartRun by the Player tag, EndRunController by a
 * PathFollower on the entering object itself. A change to the tag therefore affects only the
 * first.
 */
#include "game/flow/run_triggers.h"

#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/core/tags.h"

namespace game {

static const auto regStartRun = engine::Register<StartRun>("StartRun").Field("anim", &StartRun::anim);
static const auto regEndRun = engine::Register<EndRunController>("EndRunController");
static const auto regReload = engine::Register<Reload>("Reload");

void StartRun::OnTriggerEnter(engine::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Player)) return;
  anim->SetTrigger("run");
}

void EndRunController::OnTriggerEnter(engine::Collider& other) {
  if (other.GetObject().GetComponent<engine::PathFollower>()) engine::Log::Info("plyer for run");
}

void Reload::reload() {
  engine::Engine& engine = engine::Engine::Get();
  engine.LoadScene(engine.ActiveSceneName());
}

}  // namespace game
