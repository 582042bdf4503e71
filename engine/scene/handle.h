// Weak handles: an index plus a generation into one table of live scene objects and components.
// A handle reads as empty once its target is destroyed; it never dangles.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

struct HandleId {
  std::uint32_t index = 0;  // 0 is never allocated: the empty handle
  std::uint32_t generation = 0;
  bool operator==(const HandleId&) const = default;
};

class Identity;

namespace handle_table {
struct Slot {
  Identity* target = nullptr;
  std::uint32_t generation = 1;
};
// The table's slots as Resolve reads them: kept up to date by Allocate, which alone grows the
// table. Before the first allocation the table is empty and every handle reads as empty.
inline const Slot* slots = nullptr;
inline std::size_t slotCount = 0;
inline std::uint64_t releases = 0;  // handles released so far
}  // namespace handle_table

// Main-thread only.
class Handles {
 public:
  static HandleId Allocate(Identity* target);
  // Empties every handle with this id. An id released already (or empty) releases nothing, so an
  // owner may release its identities' ids ahead of freeing them: their destructors then do nothing.
  static void Release(HandleId id);
  // Read at every step of the engine and the game: kept inline.
  static Identity* Resolve(HandleId id) {
    if (id.index == 0 || id.index >= handle_table::slotCount) return nullptr;
    const handle_table::Slot& s = handle_table::slots[id.index];
    return s.generation == id.generation ? s.target : nullptr;
  }
  static std::size_t LiveCount();
  // Counts the handles released. While it stays as it was, every handle resolves to what it did
  // then: a slot changes its target only when its handle is released.
  static std::uint64_t Releases() { return handle_table::releases; }
};

// Base of everything a handle can point at.
class Identity {
 public:
  Identity() : handle_(Handles::Allocate(this)), serial_(++madeSoFar_) {}
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  virtual ~Identity() { Handles::Release(handle_); }
  HandleId Handle() const { return handle_; }
  // The order identities were made in, never given twice. A handle's slot is reused once its
  // target is gone, so ordering by handle would depend on what happened to be destroyed before:
  // anything done in a fixed order across objects (the physics' contact events) goes by this.
  std::uint64_t Serial() const { return serial_; }
  // Takes the next serial, as if made now: for what was made ahead of its use and joins later.
  void Restamp() { serial_ = ++madeSoFar_; }
  // From now on every handle to this reads as empty, as if it were gone: for an owner that has
  // finished with it but frees its memory later.
  void Retire() {
    Handles::Release(handle_);
    handle_ = {};
  }

 private:
  HandleId handle_;
  std::uint64_t serial_;
  static inline std::uint64_t madeSoFar_ = 0;  // main thread only, like the handles
};

// A fault: a scene-setup or data error that stops the current step. The engine catches it around
// every callback, routine step and delayed call, logs one line, and goes on.
class Fault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when an empty reference is used. `where` is the address of the reference itself, which
// lets the engine name the field it belongs to.
class MissingReference : public Fault {
 public:
  MissingReference(const void* where, const char* type)
      : Fault(std::string("reference to ") + type + " is empty"), where_(where) {}
  const void* Where() const { return where_; }

 private:
  const void* where_;
};

const char* ShortTypeName(const std::type_info& type);  // demangled, namespaces dropped

// A weak reference to an object or a component. Reading an empty one with -> or * raises
// MissingReference; Get() returns nullptr instead.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? static_cast<const Identity*>(target)->Handle() : HandleId{}) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const {
    Identity* p = Handles::Resolve(id_);
    if constexpr (std::is_same_v<T, Identity>) return p;
    else return p ? static_cast<T*>(p) : nullptr;
  }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  void Reset() { id_ = {}; }
  HandleId Id() const { return id_; }

 private:
  T* Checked() const {
    T* p = Get();
    if (!p) throw MissingReference(this, ShortTypeName(typeid(T)));
    return p;
  }
  HandleId id_;
};

// Downcast a reference; empty if the target is not a U.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
  return Ref<U>(dynamic_cast<U*>(r.Get()));
}

}  // namespace engine
