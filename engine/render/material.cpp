/*
 * Keeps materials by name in one shared library and fills it from materials.json on first use.
 * Parse checks a whole document into a list of new materials, and Install then merges that list
 * into the library. Find, Create, Load and Names take the library's mutex and trigger the first
 * read if it has not happened; LoadContent reads the file on every call. The mutex covers the
 * library's map and the merging, while a material's own getters and setters take no lock.
 */
#include "engine/render/material.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/serialize/json_file.h"

namespace engine {

Material::Material(std::string name, Shading shading) : name_(std::move(name)), shading_(shading) {}

// "_Color" has a field of its own and skips the map. Another colour that was never set reads as
// white, so HasColor is the way to tell it from one set to white.
Color Material::GetColor(std::string_view property) const {
  if (property == "_Color") return color_;
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::White() : it->second;
}

void Material::SetColor(std::string_view property, const Color& c) {
  if (property == "_Color") color_ = c;
  else colors_[std::string(property)] = c;
}

bool Material::HasColor(std::string_view property) const {
  return property == "_Color" || colors_.count(property) > 0;
}

float Material::GetFloat(std::string_view property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

void Material::SetFloat(std::string_view property, float value) { floats_[std::string(property)] = value; }

// The copy is not added to the library, so Find does not return it under its new name.
std::shared_ptr<Material> Material::Clone(std::string name) const {
  auto copy = std::make_shared<Material>(*this);
  copy->name_ = std::move(name);
  return copy;
}

Material* MaterialKey::Checked() const {
  if (!material_) throw MissingReference(this, "Material");
  return material_.get();
}

namespace {

// std::less<> lets the map be searched with a string_view without building a string.
struct Library {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
  bool contentRead = false;

  // The built-in materials are in place before any file is read, so a "Default" entry in
  // materials.json overwrites the built-in one.
  Library() {
    materials["Default"] = std::make_shared<Material>("Default", Shading::Lit);
    auto sky = std::make_shared<Material>("Default-Skybox", Shading::Sky);
    sky->SetColor("_TopColor", {0.25f, 0.5f, 0.95f, 1});
    sky->SetColor("_HorizonColor", {0.75f, 0.88f, 1.0f, 1});
    sky->SetColor("_BottomColor", {0.55f, 0.6f, 0.65f, 1});
    materials["Default-Skybox"] = sky;
  }
};

Library& Lib() {
  static Library lib;
  return lib;
}

bool ParseShading(const std::string& s, Shading& out) {
  if (s == "lit") out = Shading::Lit;
  else if (s == "unlit") out = Shading::Unlit;
  else if (s == "sky") out = Shading::Sky;
  else return false;
  return true;
}

// Values are kept as floats: 1e308 reads as a double but would become infinity.
bool FitsAFloat(double x) { return std::isfinite(x) && std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max()); }

// Three numbers leave alpha at 1: [1, 0.5, 0] becomes (1, 0.5, 0, 1). Values are not clamped to
// 0..1, and `out` is written only when every element is good.
bool ReadColor(const Json& j, Color& out) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
  float f[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    const double x = j[i].get<double>();
    if (!FitsAFloat(x)) return false;
    f[i] = static_cast<float>(x);
  }
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

// Parses the whole document before anything is added, so a bad file changes nothing.
bool Parse(const Json& doc, std::string_view source, std::vector<std::shared_ptr<Material>>& out, std::string& error) {
  const std::string src(source);
  if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_object()) {
    error = src + ": expected an object with a \"materials\" object";
    return false;
  }
  for (const auto& [key, value] : doc.items())
    if (key != "materials") {
      error = src + ": $." + key + ": expected only the key \"materials\"";
      return false;
    }
  for (const auto& [name, def] : doc["materials"].items()) {
    const std::string where = src + ": $.materials." + name;
    if (name.empty()) {
      error = src + ": a material needs a name";
      return false;
    }
    if (!def.is_object()) {
      error = where + ": expected an object";
      return false;
    }
    // A definition without "shading" is lit.
    Shading shading = Shading::Lit;
    if (def.contains("shading") && (!def["shading"].is_string() || !ParseShading(def["shading"].get<std::string>(), shading))) {
      error = where + ".shading: expected \"lit\", \"unlit\" or \"sky\"";
      return false;
    }
    auto m = std::make_shared<Material>(name, shading);
    for (const auto& [key, value] : def.items()) {
      if (key == "shading") continue;
      if (key.empty() || key[0] != '_') {
        error = where + "." + key + ": expected \"shading\" or a property whose name starts with '_'";
        return false;
      }
      // The value's JSON type decides where it goes: a number is stored as a float and an array as
      // a colour, whatever the property is called.
      if (value.is_number()) {
        const double x = value.get<double>();
        if (!FitsAFloat(x)) {
          error = where + "." + key + ": expected a finite number within a float's range (about ±3.4e38)";
          return false;
        }
        m->SetFloat(key, static_cast<float>(x));
        continue;
      }
      Color c;
      if (!ReadColor(value, c)) {
        error = where + "." + key + ": expected a colour [r, g, b] or [r, g, b, a], or a number";
        return false;
      }
      m->SetColor(key, c);
    }
    out.push_back(std::move(m));
  }
  return true;
}

// Existing materials are updated in place so that keys already handed out see the new values.
void Install(Library& lib, std::vector<std::shared_ptr<Material>>& parsed) {
  // The assignment replaces the whole material, so a property absent from the new definition is
  // dropped, not kept. Materials that the list does not name stay as they are.
  for (auto& m : parsed) {
    auto it = lib.materials.find(m->Name());
    if (it == lib.materials.end()) lib.materials[m->Name()] = m;
    else *it->second = *m;
  }
}

// The caller must hold the library's mutex. The flag is set before reading, so a broken file is
// logged once and not again at every lookup. A missing file counts as success.
bool ReadContentLocked(Library& lib) {
  lib.contentRead = true;
  const auto path = SafeContentPath("materials.json");
  if (!path) return true;
  const auto text = ReadTextFile(*path);
  if (!text) return true;  // no file: the built-in materials only
  Json doc;
  std::string error;
  std::vector<std::shared_ptr<Material>> parsed;
  // Empty on purpose of the flow: a failed parse goes on to the shared log line below.
  if (!ParseJson(*text, *path, doc, error)) {
  } else if (Parse(doc, *path, parsed, error)) {
    Install(lib, parsed);
    return true;
  }
  Log::Error("Materials not loaded: " + error);
  return false;
}

}  // namespace

MaterialKey MaterialKey::Named(std::string_view name) { return MaterialLibrary::Find(name); }

MaterialKey MaterialLibrary::Find(std::string_view name) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  if (!lib.contentRead) ReadContentLocked(lib);
  auto it = lib.materials.find(name);
  return it == lib.materials.end() ? MaterialKey() : MaterialKey(it->second);
}

// An existing material of that name is returned as it is, and `shading` is then ignored.
MaterialKey MaterialLibrary::Create(std::string_view name, Shading shading) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  if (!lib.contentRead) ReadContentLocked(lib);
  auto it = lib.materials.find(name);
  if (it != lib.materials.end()) return MaterialKey(it->second);
  auto m = std::make_shared<Material>(std::string(name), shading);
  lib.materials[std::string(name)] = m;
  return MaterialKey(m);
}

// Parsing touches no shared state and so runs before the lock. The content file is read before
// installing; otherwise a later first use would read it and overwrite what this document set.
bool MaterialLibrary::Load(const Json& document, std::string_view source, std::string& error) {
  std::vector<std::shared_ptr<Material>> parsed;
  if (!Parse(document, source, parsed, error)) return false;
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  if (!lib.contentRead) ReadContentLocked(lib);
  Install(lib, parsed);
  return true;
}

// Reads again even if the content was read before, which makes it a reload. Materials since
// removed from the file remain in the library.
bool MaterialLibrary::LoadContent() {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  return ReadContentLocked(lib);
}

std::vector<std::string> MaterialLibrary::Names() {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  if (!lib.contentRead) ReadContentLocked(lib);
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted.
  for (const auto& [name, m] : lib.materials) out.push_back(name);
  return out;
}

// The key is emptied first, so null means no material, while an unknown name is reported as an
// error.
void Codec<MaterialKey>::Read(MaterialKey& v, const Json& j, ReadContext& ctx) {
  v = {};
  if (j.is_null()) return;
  if (!j.is_string()) ctx.Fail("a material name (string) or null");
  v = MaterialLibrary::Find(j.get<std::string>());
  if (!v) ctx.Fail("the name of a material in materials.json, not '" + j.get<std::string>() + "'");
}

Json ShadingToJson(Shading s) {
  switch (s) {
    case Shading::Lit: return "lit";
    case Shading::Unlit: return "unlit";
    case Shading::Sky: return "sky";
  }
  // Reached only by a value outside the enumerators.
  return "lit";
}

}  // namespace engine
