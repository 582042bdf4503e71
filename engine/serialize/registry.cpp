/*
 * Keeps the registered component types in one list for the whole process and finds them by name,
 * by C++ type or by a live object's dynamic type. Lookups scan in registration order, so the first
 * entry wins when a name or type was added twice.
 */
#include "engine/serialize/registry.h"

#include "engine/scene/component.h"

namespace engine {

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Get() {
  // Built on the first call, so static initialisers in other source files can register in whatever
  // order they run.
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::Add(std::string name, std::type_index type,
                                      std::function<std::unique_ptr<Component>()> create) {
  // Each entry has its own allocation, so the returned reference stays valid while the list grows.
  types_.push_back(std::make_unique<ComponentType>(ComponentType{std::move(name), type, std::move(create), {}, nullptr}));
  return *types_.back();
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  for (const auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
  for (const auto& t : types_)
    if (t->type == type) return t.get();
  return nullptr;
}

const ComponentType* ComponentRegistry::TypeOf(const Component& c) const { return Find(std::type_index(typeid(c))); }

std::string ComponentRegistry::FieldAt(Component& c, const void* address) const {
  if (const ComponentType* t = TypeOf(c))
    for (const auto& f : t->fields)
      if (f.address(c) == address) return f.name;
  return {};
}

}  // namespace engine
