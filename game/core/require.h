// A component that the scene set-up promises: its absence is a set-up fault, which stops the
// current step with one logged line instead of reaching through a null pointer.
#pragma once
#include <string>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace game {

template <class T>
T& Require(const engine::Object& object, const char* typeName) {
  if (T* found = object.GetComponent<T>()) return *found;
  throw engine::Fault(object.Name() + " carries no " + typeName);
}

}  // namespace game
