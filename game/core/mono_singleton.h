// The base of the scene's manager components. The first live component of a type registers as
// its `instance`; a second one, while the first lives, logs a line and removes only itself.
// A component of a discarded scene is not live, so a reloaded scene's manager registers silently.
//
// Why the first wins: a manager holds the run's state (score, level, sound, spawns) and others
// subscribed to it or read it before a second copy can arrive (in a template, say); letting the
// newcomer take over would split that state, so it goes and says so. Components whose newest
// copy is the one in play keep a plain static `instance` set at creation instead (last wins).
#pragma once
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"

namespace game {

template <class T>
class MonoSingletonGeneric : public engine::Component {
 public:
  static inline engine::Ref<T> instance;
  // Never creates a component: empty when no live one is registered.
  static const engine::Ref<T>& Instance() { return instance; }

  bool BeforeCreate() override {
    if (instance) {
      engine::Log::Info("Someone Trying to create another instance");
      engine::Destroy(*this);
      return false;
    }
    instance = engine::Ref<T>(static_cast<T*>(this));
    return true;
  }
};

}  // namespace game
