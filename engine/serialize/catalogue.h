// The content catalogue: every asset the game can name, by kind and key. Files are named only
// here, by the catalogue files under content/catalogues/ (read in name order), for example
//
//   { "template": { "fx/smoke": "templates/fx/smoke.json" },
//     "material": { "car/burnt": { "file": "materials/burnt.json", "shader": "lit" } } }
//
// An entry is a file path inside the content folder, or an object whose "file" (optional) is one.
// Keys are what scene files and gameplay code use; a key outside the catalogue never names a file.
//
// A subsystem with its own asset kind registers a loader once and reads assets through it:
//
//   engine::Catalogue::RegisterKind<Material>("material", [](const engine::CatalogueEntry& e) {
//     return LoadMaterialFile(e.file);   // std::shared_ptr<const Material>, or null with a logged error
//   });
//   struct Material { static constexpr const char* kAssetKind = "material"; ... };
//   engine::AssetKey<Material> burnt;   // a field kind: the file names a key, checked at load
//   std::shared_ptr<const Material> m = burnt.Load();
#pragma once
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/serialize/codec.h"

namespace engine {

struct CatalogueEntry {
  std::string kind;
  std::string key;
  std::string file;          // absolute path inside the content folder; "" when the entry names none
  std::string relativeFile;  // the same, as the catalogue writes it
  std::string catalogue;     // the catalogue file the entry comes from, for messages
  Json data;                 // the entry as written
};

// An immutable view of the catalogue; keep it while reading entries from it.
class CatalogueData {
 public:
  const CatalogueEntry* Find(std::string_view kind, std::string_view key) const;
  std::vector<std::string> Keys(std::string_view kind) const;  // in key order
  const std::string& Root() const { return root_; }

 private:
  friend class Catalogue;
  friend class CatalogueReader;
  std::string root_;
  std::map<std::string, std::map<std::string, CatalogueEntry, std::less<>>, std::less<>> kinds_;
};

// Thread-safe: loader threads read entries while the main thread plays.
class Catalogue {
 public:
  // The catalogue of the current content folder; read on first use and again when the folder
  // changes (SetContentRoot). Problems in catalogue files are logged, one line each, and the entry
  // in question is left out.
  static std::shared_ptr<const CatalogueData> Current();
  static std::optional<CatalogueEntry> Find(std::string_view kind, std::string_view key);
  static bool Contains(std::string_view kind, std::string_view key);
  static std::vector<std::string> Keys(std::string_view kind);
  // Reads the catalogue files again and forgets every asset loaded through Load.
  static void Reload();

  // Names a kind of asset and how one is loaded from its entry. Register at static initialisation
  // or when the subsystem starts, before the first Load of that kind.
  template <class T>
  static void RegisterKind(std::string kind, std::function<std::shared_ptr<const T>(const CatalogueEntry&)> load) {
    AddKind(std::move(kind), typeid(T), [load = std::move(load)](const CatalogueEntry& e) -> std::shared_ptr<const void> {
      return load(e);
    });
  }
  static bool HasKind(std::string_view kind);

  // The asset under `key`, loaded once and then shared; null, with one logged error, when the key
  // is not in the catalogue, the kind has no loader of type T, or the loader fails. Main thread.
  template <class T>
  static std::shared_ptr<const T> Load(std::string_view kind, std::string_view key) {
    return std::static_pointer_cast<const T>(LoadUntyped(kind, key, typeid(T)));
  }
  // Keeps an asset that was loaded another way (a loader thread checking a file), so that Load
  // finds it. Any thread.
  template <class T>
  static void Remember(std::string_view kind, std::string_view key, std::shared_ptr<const T> asset) {
    RememberUntyped(kind, key, typeid(T), std::move(asset));
  }
  // The asset kept under the key, or null when none of type T is: nothing is loaded. Any thread.
  template <class T>
  static std::shared_ptr<const T> Kept(std::string_view kind, std::string_view key) {
    return std::static_pointer_cast<const T>(KeptUntyped(kind, key, typeid(T)));
  }

 private:
  using Loader = std::function<std::shared_ptr<const void>(const CatalogueEntry&)>;
  static void AddKind(std::string kind, std::type_index type, Loader load);
  static std::shared_ptr<const void> LoadUntyped(std::string_view kind, std::string_view key, std::type_index type);
  static void RememberUntyped(std::string_view kind, std::string_view key, std::type_index type,
                              std::shared_ptr<const void> asset);
  static std::shared_ptr<const void> KeptUntyped(std::string_view kind, std::string_view key, std::type_index type);
};

// The kind name of an asset type: T::kAssetKind, or specialise AssetKindOf for a type you cannot edit.
template <class T>
struct AssetKindOf {
  static constexpr const char* value = T::kAssetKind;
};

// A typed asset key, as a field kind: the file names a key of the kind's catalogue, or null.
template <class T>
class AssetKey {
 public:
  AssetKey() = default;
  explicit AssetKey(std::string key) : key_(std::move(key)) {}
  static const char* Kind() { return AssetKindOf<T>::value; }
  const std::string& Key() const { return key_; }
  bool Empty() const { return key_.empty(); }
  // The key names an entry of the kind's catalogue.
  bool Valid() const { return !key_.empty() && Catalogue::Contains(Kind(), key_); }
  std::shared_ptr<const T> Load() const { return Catalogue::Load<T>(Kind(), key_); }
  bool operator==(const AssetKey&) const = default;
  // By key, as text (spelt out: clang 14's library has no <=> for std::string).
  std::strong_ordering operator<=>(const AssetKey& o) const { return key_.compare(o.key_) <=> 0; }

 private:
  std::string key_;
};

namespace detail {
// Reads a catalogue key of `kind` (or null / "" for none) and fails the load for any other key.
inline std::string ReadCatalogueKey(const Json& j, ReadContext& ctx, const char* kind) {
  if (j.is_null()) return {};
  if (!j.is_string()) ctx.Fail(std::string("a key of the \"") + kind + "\" catalogue (a string) or null");
  std::string key = j.get<std::string>();
  if (!key.empty() && !Catalogue::Contains(kind, key)) ctx.Fail(std::string("a key of the \"") + kind + "\" catalogue");
  return key;
}
}  // namespace detail

template <class T>
struct Codec<AssetKey<T>> {
  static void Read(AssetKey<T>& v, const Json& j, ReadContext& ctx) {
    v = AssetKey<T>(detail::ReadCatalogueKey(j, ctx, AssetKey<T>::Kind()));
  }
  static Json Write(const AssetKey<T>& v, WriteContext&) { return v.Empty() ? Json(nullptr) : Json(v.Key()); }
};

}  // namespace engine
