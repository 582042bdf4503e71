// A scene or template file once read and checked: every object with its components and the field
// values the file sets, templates nested in it already expanded in place. Building objects from a
// description cannot meet a bad value, so a file is either built whole or not at all.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/serialize/registry.h"

namespace engine {

struct FieldValue {
  const FieldInfo* field = nullptr;
  Json value;
  // The objects that the references inside `value` name, as indices into the description, in the
  // order the field's codec asks for them.
  std::vector<std::int32_t> targets;
  // The value as the first build read it (main thread), for a field that names no object: later
  // builds copy it instead of reading `value` again. Kept at NamedValues' revision `keptAt`.
  mutable std::shared_ptr<const void> kept;
  mutable std::uint64_t keptAt = 0;
};

struct ComponentDescription {
  const ComponentType* type = nullptr;
  bool enabled = true;
  std::vector<FieldValue> fields;
};

struct ObjectDescription {
  std::string name = "Object";
  std::string tag = "Untagged";
  // `tag` interned, by the first build.
  mutable Tag tagId;
  mutable bool tagInterned = false;
  int layer = 0;
  bool active = true;
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
  Vec3 scale{1.0f};
  std::int32_t parent = -1;  // index of the parent in the description; -1 at the top of the file
  std::vector<ComponentDescription> components;
};

struct SceneDescription {
  std::string file;                       // as named in messages
  std::vector<ObjectDescription> objects;  // file order: parents before children, siblings in order
  std::size_t TopLevelCount() const {
    std::size_t n = 0;
    for (const auto& o : objects) n += o.parent < 0 ? 1 : 0;
    return n;
  }
};

// Whether two descriptions build the same objects: every object, component, field value and
// reference alike. It reads nothing that a build writes, so a loader thread may compare one that
// the main thread is building from.
bool SameDescription(const SceneDescription& a, const SceneDescription& b);

}  // namespace engine
