// The field names a component type registered, in registration order: what scene files may set.
#pragma once
#include <string>
#include <vector>

#include "engine/serialize/registry.h"

namespace registry_test {

// An unregistered type reads as the one name "<not registered>", so a failure says which it is.
inline std::vector<std::string> FieldsOf(const char* type) {
  const engine::ComponentType* t = engine::ComponentRegistry::Get().Find(type);
  if (!t) return {"<not registered>"};
  std::vector<std::string> names;
  for (const auto& f : t->fields) names.push_back(f.name);
  return names;
}

}  // namespace registry_test
