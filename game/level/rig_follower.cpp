/*
 * Finds the running rig's path follower through an installed function or, without one, by a tag
 * search.
 */
#include "game/level/rig_follower.h"

#include <utility>

#include "engine/runtime/engine.h"
#include "game/core/tags.h"

namespace game {
namespace {

RigFollowerFinder& Installed() {
  // Built on first use, so a finder can be installed even during static initialisation.
  static RigFollowerFinder finder;
  return finder;
}

engine::PathFollower* ByTheBull() {
  engine::Engine* engine = engine::Engine::TryGet();
  if (!engine || !engine->HasActiveScene()) return nullptr;
  engine::Object* bull = engine->ActiveScene().FindWithTag(tags::Player);
  return bull ? bull->GetComponentInParent<engine::PathFollower>() : nullptr;
}

}  // namespace

RigFollowerFinder SetRigFollowerFinder(RigFollowerFinder finder) { return std::exchange(Installed(), std::move(finder)); }

engine::PathFollower* FindRigFollower() {
  // An installed finder's answer is final: its nullptr does not start the default search.
  if (const RigFollowerFinder& finder = Installed()) return finder();
  return ByTheBull();
}

}  // namespace game
