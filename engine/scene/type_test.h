// Is-a tests without dynamic_cast on hot paths. The answer for a pair (concrete type, asked-for
// type) never changes while the program runs, so it is worked out once with dynamic_cast and kept;
// later tests cost one look-up keyed by the concrete type's type_info.
#pragma once
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace engine {

// True when `object`'s dynamic type is a T (T itself, a class derived from it, or a cross-cast).
template <class T, class Base>
bool IsA(const Base& object) {
  if constexpr (std::is_same_v<T, Base>) {
    return true;
  } else {
    // One table per asked-for type and thread; loader threads may ask too.
    thread_local std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(object);
    if (auto it = known.find(type); it != known.end()) return it->second;
    return known.emplace(type, dynamic_cast<const T*>(&object) != nullptr).first->second;
  }
}

// `object` as a T, or nullptr.
template <class T, class Base>
T* As(Base* object) {
  if (!object || !IsA<std::remove_const_t<T>>(*object)) return nullptr;
  if constexpr (std::is_base_of_v<Base, std::remove_const_t<T>> && !std::is_same_v<Base, std::remove_const_t<T>>)
    return static_cast<T*>(object);
  else if constexpr (std::is_same_v<Base, std::remove_const_t<T>>)
    return object;
  else
    return dynamic_cast<T*>(object);  // a cross-cast to an interface: rare, not on a hot path
}

}  // namespace engine
