// A template named by catalogue key, as a field kind, for templates that gameplay code copies at
// once (track tiles, pieces). The file names a key of the "template" catalogue, or null; a key
// outside it fails the load, and the template itself is read and checked with the file that
// names it, so a broken template never surfaces half-way through a level.
//
//   engine::TemplateRef tile;                           // in the component
//   .Field("tile", &LevelManager::tile)                 // in its registration
//   engine::Instantiate(*tile, position, rotation);     // in gameplay code
#pragma once
#include <memory>
#include <string>

#include "engine/scene/handle.h"
#include "engine/scene/template.h"
#include "engine/serialize/catalogue.h"

namespace engine {

class TemplateRef {
 public:
  static constexpr const char* kKind = "template";

  TemplateRef() = default;
  explicit TemplateRef(std::string key) : key_(std::move(key)) {}
  const std::string& Key() const { return key_; }
  bool Empty() const { return key_.empty(); }
  // The key names an entry of the template catalogue.
  bool Valid() const { return !key_.empty() && Catalogue::Contains(kKind, key_); }
  // The template, read on first use and shared; null when the key is empty or the template cannot
  // be read (one error line is logged then). Main thread.
  const Template* Get() const {
    if (!loaded_ && !failed_ && !key_.empty()) {
      loaded_ = Catalogue::Load<Template>(kKind, key_);
      failed_ = !loaded_;
    }
    return loaded_.get();
  }
  // Like a reference field: using one that resolves to nothing raises MissingReference, which the
  // engine reports with the component and field it belongs to.
  const Template& operator*() const {
    if (const Template* t = Get()) return *t;
    throw MissingReference(this, "Template");
  }
  const Template* operator->() const { return &**this; }
  bool operator==(const TemplateRef& other) const { return key_ == other.key_; }

 private:
  std::string key_;
  mutable std::shared_ptr<const Template> loaded_;
  mutable bool failed_ = false;
};

template <>
struct Codec<TemplateRef> {
  static void Read(TemplateRef& v, const Json& j, ReadContext& ctx) {
    std::string key = detail::ReadCatalogueKey(j, ctx, TemplateRef::kKind);
    if (!key.empty()) ctx.PreloadTemplate(key);
    v = TemplateRef(std::move(key));
  }
  static Json Write(const TemplateRef& v, WriteContext&) { return v.Empty() ? Json(nullptr) : Json(v.Key()); }
};

}  // namespace engine
