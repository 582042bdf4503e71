// Click listeners that reach their component only while it lives: a button may outlive the
// component that listens to it, and then its click does nothing.
//
//   _buttonClose->AddListener(game::WhileAlive(this, &SettingsController::ClosePanel));
#pragma once
#include <functional>

#include "engine/scene/handle.h"

namespace game {

template <class T>
std::function<void()> WhileAlive(T* self, void (T::*call)()) {
  return [ref = engine::Ref<T>(self), call] {
    if (T* t = ref.Get()) (t->*call)();
  };
}

}  // namespace game
