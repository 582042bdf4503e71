// Writing objects back out in the file format: tools, tests and saved layouts.
#include <algorithm>
#include <fstream>

#include "engine/serialize/scene_file.h"

namespace engine {
namespace {

// Turns a set of object trees into a JSON document and writes such a document to disk.
// WriteObjects builds one writer over all the roots and calls Node on the live ones, which
// recurses through children. Node hands the writer to each field's codec as its context, so a
// codec can ask PathOf for the path of another object in the set.
class TreeWriter final : public WriteContext {
 public:
  explicit TreeWriter(const std::vector<Object*>& roots) : roots_(roots) {}

  // The path that reads back to this very object, or "" when there is none (outside the written
  // tree, or hidden behind an earlier object of the same name).
  std::string PathOf(const Object& object) override {
    std::vector<const Object*> chain;
    for (const Object* o = &object; o; o = o->Parent()) {
      chain.push_back(o);
      if (std::find(roots_.begin(), roots_.end(), o) != roots_.end()) break;
    }
    // The climb stops at the nearest listed root, so a chain ending elsewhere means the object
    // lies outside the written trees.
    if (std::find(roots_.begin(), roots_.end(), chain.back()) == roots_.end()) return {};
    std::reverse(chain.begin(), chain.end());
    std::string path;
    for (const Object* o : chain) {
      // Resolve splits at slashes, so a name containing one could not be found again.
      if (o->Name().find('/') != std::string::npos) return {};
      path += (path.empty() ? "" : "/") + o->Name();
    }
    // Of two siblings named "Door", the path finds only the first, so the second gets "".
    return Resolve(path) == &object ? path : std::string();
  }

  Json Node(const Object& o) {
    Json node = Json::object();
    node["name"] = o.Name();
    if (o.Tag() != "Untagged") node["tag"] = o.Tag();
    if (o.Layer() != 0) node["layer"] = o.Layer();
    if (!o.ActiveSelf()) node["active"] = false;
    node["position"] = Codec<Vec3>::Write(o.LocalPosition(), *this);
    node["rotation"] = Codec<Quat>::Write(o.LocalRotation(), *this);
    node["scale"] = Codec<Vec3>::Write(o.LocalScale(), *this);
    Json components = Json::array();
    for (const auto& c : o.Components()) {
      if (c->IsDestroying()) continue;
      const ComponentType* type = ComponentRegistry::Get().TypeOf(*c);
      if (!type) continue;  // only registered components can be read back
      Json entry = {{"type", type->name}};
      if (!c->Enabled()) entry["enabled"] = false;
      Json fields = Json::object();
      for (const FieldInfo& f : type->fields) fields[f.name] = f.codec->Write(f.address(*c), *this);
      if (!fields.empty()) entry["fields"] = std::move(fields);
      components.push_back(std::move(entry));
    }
    if (!components.empty()) node["components"] = std::move(components);
    Json children = Json::array();
    for (const Object* child : o.Children())
      if (!child->IsDestroying()) children.push_back(Node(*child));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
  }

 private:
  const Object* Resolve(const std::string& path) const {
    const auto slash = path.find('/');
    // "Level/Door/Knob" gives first = "Level" and leaves "Door/Knob" for Find; without a slash,
    // substr takes the whole path.
    const std::string first = path.substr(0, slash);
    for (const Object* r : roots_)
      if (r->Name() == first && !r->IsDestroying()) return slash == std::string::npos ? r : r->Find(path.substr(slash + 1));
    return nullptr;
  }

  // Held by reference, so the vector must outlive the writer.
  const std::vector<Object*>& roots_;
};

}  // namespace

Json WriteObjects(const std::vector<Object*>& roots) {
  TreeWriter writer(roots);
  Json objects = Json::array();
  for (const Object* r : roots)
    if (r && !r->IsDestroying()) objects.push_back(writer.Node(*r));
  return {{"format", 1}, {"objects", std::move(objects)}};
}

bool WriteJsonFile(const Json& document, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler would
  // throw.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  return static_cast<bool>(out);
}

}  // namespace engine
