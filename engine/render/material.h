// Materials: how a surface is shaded and its colour properties. A material is shared: every
// renderer that holds it draws with its current "_Color", so a colour set once shows on all of
// them. Materials are defined in content/materials.json and looked up by name; they live for the
// whole run, so a colour written to one outlives a scene reload, as shared assets do.
//
// materials.json:
//   { "materials": {
//       "Road":    { "shading": "lit", "_Color": [0.35, 0.35, 0.4] },
//       "Glass":   { "shading": "unlit", "_Color": [0.6, 0.8, 1.0, 0.5] },
//       "SkyDusk": { "shading": "sky", "_TopColor": [0.2, 0.3, 0.8], "_HorizonColor": [1, 0.7, 0.5],
//                    "_BottomColor": [0.4, 0.3, 0.3], "_Exponent": 0.6 } } }
// Keys that start with "_" are properties: a list of 3 or 4 numbers is a colour, a number a real.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/color.h"
#include "engine/serialize/codec.h"

namespace engine {

enum class Shading {
  Lit,    // sun and ambient light; the default
  Unlit,  // flat "_Color"
  Sky,    // a skybox: vertical gradient "_BottomColor" - "_HorizonColor" - "_TopColor", times "_Color"
};

class Material {
 public:
  explicit Material(std::string name, Shading shading = Shading::Lit);

  const std::string& Name() const { return name_; }
  Shading GetShading() const { return shading_; }
  void SetShading(Shading s) { shading_ = s; }

  // Colour properties; an unset one reads white. "_Color" is the colour renderers draw with.
  Color GetColor(std::string_view property = "_Color") const;
  void SetColor(std::string_view property, const Color& c);
  void SetColor(const Color& c) { SetColor("_Color", c); }
  bool HasColor(std::string_view property) const;
  // Real properties; an unset one reads `fallback`.
  float GetFloat(std::string_view property, float fallback = 0.0f) const;
  void SetFloat(std::string_view property, float value);
  // Drawn blended, after the opaque geometry, when the main colour's alpha is below 1.
  bool IsTransparent() const { return color_.a < 0.999f; }
  const Color& MainColor() const { return color_; }

  // A private copy, for one renderer to change without touching the others.
  std::shared_ptr<Material> Clone(std::string name) const;

 private:
  std::string name_;
  Shading shading_;
  Color color_ = Color::White();  // "_Color", kept apart because every draw reads it
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
};

// A field that holds a material: shared with everyone else who holds the same one. Using an empty
// key with -> or * is a fault that names the field, like an empty Ref.
class MaterialKey {
 public:
  MaterialKey() = default;
  MaterialKey(std::nullptr_t) {}
  MaterialKey(std::shared_ptr<Material> m) : material_(std::move(m)) {}
  // The library's material of that name; empty when there is none.
  static MaterialKey Named(std::string_view name);

  Material* Get() const { return material_.get(); }
  Material* operator->() const { return Checked(); }
  Material& operator*() const { return *Checked(); }
  explicit operator bool() const { return static_cast<bool>(material_); }
  bool operator==(const MaterialKey& o) const { return material_ == o.material_; }
  const std::shared_ptr<Material>& Shared() const { return material_; }

 private:
  Material* Checked() const;
  std::shared_ptr<Material> material_;
};

// The named materials. Built in: "Default" (lit white) and "Default-Skybox" (a blue day sky).
// The first lookup reads materials.json from the content folder; lookups are safe from a loader
// thread, changes to a material's properties belong to the main thread.
class MaterialLibrary {
 public:
  static MaterialKey Find(std::string_view name);
  // Adds a material under `name`, or returns the one already there.
  static MaterialKey Create(std::string_view name, Shading shading = Shading::Lit);
  // Reads a materials document and adds (or updates) its materials. A bad document changes
  // nothing and returns false with one line naming the source, the entry and what was expected.
  static bool Load(const Json& document, std::string_view source, std::string& error);
  // Reads content/materials.json again (it is read on first use anyway); false if it is bad.
  static bool LoadContent();
  static std::vector<std::string> Names();
};

template <>
struct Codec<MaterialKey> {
  static void Read(MaterialKey& v, const Json& j, ReadContext& ctx);
  static Json Write(const MaterialKey& v, WriteContext&) { return v ? Json(v.Get()->Name()) : Json(nullptr); }
};

Json ShadingToJson(Shading s);

}  // namespace engine
