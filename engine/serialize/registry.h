// The component registry: every component type registers its type name and its data fields once,
// next to its class, one line per field:
//
//   static const auto reg = engine::Register<PlayerMove>("PlayerMove")
//       .Field("speedModifier", &PlayerMove::speedModifier)
//       .Field("_rig", &PlayerMove::_rig);
//
// Scene files name components by that type name and set fields by those names. Every field not
// set by a file keeps the value the class gives it at construction. Register at static
// initialisation: files are read on a loader thread, which reads the registry without a lock.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/serialize/codec.h"

namespace engine {

class Component;

struct FieldInfo {
  std::string name;
  std::function<void*(Component&)> address;  // where the field lives inside a component
  std::shared_ptr<const FieldCodec> codec;   // how it is read from and written to data
};

struct ComponentType {
  std::string name;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  TypeProbe probe = nullptr;  // throws a pointer of this type; see ProbeIs
  const FieldInfo* FindField(std::string_view fieldName) const;
  template <class T>
  bool IsA() const { return ProbeIs<T>(probe); }
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  ComponentType& Add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Find(std::type_index type) const;
  // The type of this component object itself (its most derived registered type), or nullptr.
  const ComponentType* TypeOf(const Component& c) const;
  // The name of the field of `c` that lives at `address`, or "" when none does.
  std::string FieldAt(Component& c, const void* address) const;
  const std::vector<std::unique_ptr<ComponentType>>& All() const { return types_; }

 private:
  std::vector<std::unique_ptr<ComponentType>> types_;
};

template <class C>
class Register {
 public:
  explicit Register(const char* name)
      : type_(&ComponentRegistry::Get().Add(name, typeid(C), [] { return std::unique_ptr<Component>(std::make_unique<C>()); })) {
    type_->probe = [] { throw static_cast<C*>(nullptr); };
  }

  template <class T>
  Register& Field(const char* name, T C::*member) {
    type_->fields.push_back({name, [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); },
                             std::make_shared<TypedCodec<T>>()});
    return *this;
  }
  // Fields declared in a base class.
  template <class T, class B>
    requires(std::is_base_of_v<B, C> && !std::is_same_v<B, C>)
  Register& Field(const char* name, T B::*member) {
    type_->fields.push_back({name, [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); },
                             std::make_shared<TypedCodec<T>>()});
    return *this;
  }

 private:
  ComponentType* type_;
};

}  // namespace engine
