/*
 * Turns trigger-volume exits into animator triggers. The two components are independent and keep
 * no state, so a repeated exit sends its trigger again.
 */
#include "game/bull/locomotion_triggers.h"

#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/core/tags.h"

namespace game {

static const auto regParent = engine::Register<bullparent>("bullparent").Field("anim", &bullparent::anim);
static const auto regJump = engine::Register<JumpController>("JumpController")
                                .Field("anim", &JumpController::anim)
                                .Field("capsuleAnim", &JumpController::capsuleAnim);

void bullparent::OnTriggerExit(engine::Collider&) { anim->SetTrigger("Dash"); }

void JumpController::OnTriggerExit(engine::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Player)) return;
  engine::Log::Info("jump_start");
  anim->SetTrigger("jump");
  // Both animators are triggered in the same call, which keeps the two jumps in step.
  capsuleAnim->SetTrigger("jump");
}

}  // namespace game
