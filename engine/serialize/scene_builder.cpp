// Building objects from a checked description, and the JSON-backed template.
#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "engine/serialize/template_ref.h"

namespace engine {
namespace {

// Sets one field from its checked value: references were resolved when the file was read, so
// they are taken from the description in the order the codec asks for them.
class BuildContext final : public ReadContext {
 public:
  // Holds references, so the three arguments must outlive it. BuildObjects makes a new one for
  // each field, which starts the target count at zero again.
  BuildContext(const SceneDescription& d, const std::vector<Object*>& built, const FieldValue& value)
      : description_(d), built_(built), value_(value) {}

  [[noreturn]] void Fail(const std::string& expected) override {
    throw Fault(description_.file + ": field " + value_.field->name + ": expected " + expected);
  }
  // Path segments are dropped, because Fail here names the file and the field instead of a JSON
  // path.
  void Push(const std::string&) override {}
  void Pop() override {}
  void ResolveObject(const std::string& path, std::function<void(Object&)> assign) override { assign(Next(path)); }
  // `assign` returns false when the object has no fitting component, and that ends the build
  // through Fail.
  void ResolveComponent(const std::string& path, std::function<bool(Object&)> assign, const char* typeName) override {
    if (!assign(Next(path))) Fail(std::string("an object with a ") + typeName + " component at \"" + path + "\"");
  }

 private:
  // Hands out the targets in order, so the codec's Read must ask for references in the order its
  // Check did. With targets {4, 2} the first request gets built_[4], the second built_[2], and a
  // third fails.
  Object& Next(const std::string& path) {
    if (next_ >= value_.targets.size()) Fail("a resolved reference for \"" + path + "\"");
    const std::int32_t index = value_.targets[next_++];
    if (index < 0 || static_cast<std::size_t>(index) >= built_.size()) Fail("an object of the file at \"" + path + "\"");
    return *built_[static_cast<std::size_t>(index)];
  }

  const SceneDescription& description_;
  const std::vector<Object*>& built_;
  const FieldValue& value_;
  std::size_t next_ = 0;
};

// A field that names no object is read from its data once: the first build keeps what it read,
// and later builds are given a copy of that, which is what reading the same data into a field the
// class gave the same starting value would make.
void SetField(Component& c, const FieldValue& value, const SceneDescription& d, const std::vector<Object*>& built) {
  const FieldCodec& codec = *value.field->codec;
  void* field = value.field->address(c);
  const std::uint64_t revision = NamedValues::revision.load(std::memory_order_relaxed);
  if (value.kept && value.keptAt == revision) {
    codec.Assign(field, value.kept.get());
    return;
  }
  BuildContext ctx(d, built, value);
  codec.Read(field, value.value, ctx);
  if (value.targets.empty()) {
    value.kept = codec.Keep(field);
    value.keptAt = revision;
  }
}

}  // namespace

std::vector<Object*> BuildObjects(const SceneDescription& d, Scene& scene, Object* parent) {
  std::vector<Object*> built(d.objects.size(), nullptr);
  std::vector<Object*> tops;
  std::vector<Component*> components;  // every object's, in file order
  std::vector<std::uint32_t> children(d.objects.size(), 0);
  std::size_t componentCount = 0;
  for (const ObjectDescription& od : d.objects) {
    if (od.parent >= 0) ++children[static_cast<std::size_t>(od.parent)];
    componentCount += od.components.size();
  }
  components.reserve(componentCount);
  scene.Build([&] {
    try {
      for (std::size_t i = 0; i < d.objects.size(); ++i) {
        const ObjectDescription& od = d.objects[i];
        Object* up = od.parent >= 0 ? built[static_cast<std::size_t>(od.parent)] : parent;
        Object& o = scene.CreateObject(od.name, up);
        o.Reserve(od.components.size(), children[i]);
        if (od.parent < 0) tops.push_back(&o);
        built[i] = &o;
        if (!od.tagInterned) {
          od.tagId = Tag(od.tag);
          od.tagInterned = true;
        }
        o.SetTag(od.tagId);
        o.SetLayer(od.layer);
        o.SetLocalPosition(od.position);
        o.SetLocalRotation(od.rotation);
        o.SetLocalScale(od.scale);
        for (const ComponentDescription& cd : od.components) components.push_back(&o.AddComponent(cd.type->create()));
      }
      // Every object and component exists now, so references can be set.
      std::size_t next = 0;
      for (std::size_t i = 0; i < d.objects.size(); ++i) {
        const ObjectDescription& od = d.objects[i];
        for (std::size_t k = 0; k < od.components.size(); ++k) {
          Component& c = *components[next++];
          for (const FieldValue& value : od.components[k].fields) SetField(c, value, d, built);
          if (!od.components[k].enabled) c.SetEnabled(false);
        }
      }
      for (std::size_t i = 0; i < d.objects.size(); ++i)
        if (!d.objects[i].active) built[i]->SetActive(false);
    } catch (...) {
      // Nothing of a failed build may stay live: its components are never created.
      for (Object* top : tops) scene.Destroy(*top);
      throw;
    }
  });
  return tops;
}

bool SameDescription(const SceneDescription& a, const SceneDescription& b) {
  if (a.objects.size() != b.objects.size()) return false;
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    const ObjectDescription& x = a.objects[i];
    const ObjectDescription& y = b.objects[i];
    if (x.name != y.name || x.tag != y.tag || x.layer != y.layer || x.active != y.active || x.position != y.position ||
        x.rotation != y.rotation || x.scale != y.scale || x.parent != y.parent ||
        x.components.size() != y.components.size())
      return false;
    for (std::size_t k = 0; k < x.components.size(); ++k) {
      const ComponentDescription& c = x.components[k];
      const ComponentDescription& d = y.components[k];
      if (c.type != d.type || c.enabled != d.enabled || c.fields.size() != d.fields.size()) return false;
      for (std::size_t f = 0; f < c.fields.size(); ++f)
        if (c.fields[f].field != d.fields[f].field || c.fields[f].targets != d.fields[f].targets ||
            c.fields[f].value != d.fields[f].value)
          return false;
    }
  }
  return true;
}

JsonTemplate::JsonTemplate(std::string key, std::shared_ptr<const SceneDescription> description)
    : key_(std::move(key)), description_(std::move(description)) {}

Object& JsonTemplate::BuildInto(Scene& scene, Object* parent) const {
  // front() needs an element. Object 0 has no earlier object as its parent, so a description that
  // is not empty yields at least one top-level object.
  if (description_->objects.empty()) throw Fault("template \"" + key_ + "\" holds no object");
  return *BuildObjects(*description_, scene, parent).front();
}

std::shared_ptr<const Template> LoadTemplate(const std::string& key) {
  return Catalogue::Load<Template>(TemplateRef::kKind, key);
}

namespace {
// Initialising this constant registers the loader for the template kind. ReadTemplate logs nothing
// itself, so its error line is logged here and the null pointer tells the catalogue that loading
// failed.
const bool kTemplateKind = [] {
  Catalogue::RegisterKind<Template>(TemplateRef::kKind, [](const CatalogueEntry& entry) -> std::shared_ptr<const Template> {
    ReadResult read = ReadTemplate(entry.key);
    if (!read.Ok()) {
      Log::Error(read.error);
      return nullptr;
    }
    return std::make_shared<JsonTemplate>(entry.key, read.description);
  });
  return true;
}();
}  // namespace

}  // namespace engine
