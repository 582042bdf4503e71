// Reading scene and template files into checked descriptions. Sections:
//   limits and errors · one file's reader (structure, components, fields, nested copies,
//   overrides, references) · the reading session shared with nested templates · entry points
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/runtime/content.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "engine/serialize/json_file.h"
#include "engine/serialize/template_ref.h"

namespace engine {
namespace {

// ---------------------------------------------------------------- limits and errors

// Deeper JSON is refused before it is parsed, so nothing recurses without bound.
constexpr int kMaxJsonDepth = 200;
// A file with its nested copies expanded; guards against copies of copies multiplying.
constexpr std::size_t kMaxObjects = 250000;
// Compared with the number of files open at once, so it bounds the recursion from ReadNested into
// another FileReader.
constexpr std::size_t kMaxTemplateNesting = 16;
// Objects inside objects, nested copies included; keeps every file that reads writable and
// readable again within the JSON limit above.
constexpr int kMaxObjectDepth = 64;

// Thrown by Fail and turned into ReadResult::error by ReadWith. ReadNested catches it on the way
// to add where the template was used. It does not derive from std::exception, so it needs its own
// handler.
struct ReadError {
  std::string line;
  bool placed = false;  // already says where the failing template was copied into
};

std::string Render(const Json& value) {
  // With the replace handler, invalid UTF-8 in a value is substituted; the default handler would
  // throw while the error line is being made.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // A text of 61 bytes becomes its first 57 and three dots, 60 in all.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// The deepest nesting of arrays and objects in the text, counted without parsing it.
int NestingDepth(std::string_view text) {
  // {"a":[1]} gives 2. Brackets inside strings do not count, hence the small string scanner. A
  // stray closing bracket lowers the count, but the parser stops at such a text anyway.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string and an escaped backslash does not escape what follows it.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

// Error lines stay one line whatever the file holds: control characters in keys or names are
// shown escaped.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would be
    // escaped as control characters.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
      out.push_back(c);
      continue;
    }
    static const char* hex = "0123456789abcdef";
    out += "\\u00";
    out.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 0xf]);
    out.push_back(hex[static_cast<unsigned char>(c) & 0xf]);
  }
  return out;
}

// "Rig/Bull" gives "Rig" and "Bull". Empty parts are kept: "" gives one empty part and "a//b" has
// one in the middle, and these match just objects whose name is empty.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// ---------------------------------------------------------------- the session

// Shared by a file and every template read on its behalf: each template file is read once.
struct Session {
  std::map<std::string, std::shared_ptr<const SceneDescription>> read;  // by absolute file path
  std::vector<std::string> open;                                        // files being read, outermost first
  std::map<std::string, std::string> texts;                             // every file read, by absolute path
  std::atomic<float>* progress = nullptr;
};

// ---------------------------------------------------------------- one file's reader

class FileReader final : public ReadContext {
 public:
  // One reader handles one file, while the session carries over to nested ones. `outermost` is
  // false for nested readers, which keeps them from moving the progress of the file the caller
  // asked for.
  FileReader(Session& session, std::string file, bool outermost)
      : session_(session), file_(std::move(file)), outermost_(outermost), desc_(std::make_shared<SceneDescription>()) {
    desc_->file = file_;
  }

  // Goes from cheap to costly: nesting depth, parsing, top-level keys, objects, and references
  // last. References wait because a path may name an object further down the file.
  std::shared_ptr<SceneDescription> Read(std::string_view text, FileKind kind) {
    if (NestingDepth(text) > kMaxJsonDepth)
      throw ReadError{file_ + ": $: expected arrays and objects nested at most " + std::to_string(kMaxJsonDepth) +
                      " levels deep"};
    Json doc;
    std::string error;
    if (!ParseJson(text, file_, doc, error)) throw ReadError{error};
    Report(0.3f);
    if (!doc.is_object()) FailFound("an object {\"objects\": [...]}", doc);
    // The list is just remembered during the key loop, so an unknown key beside it fails the file
    // before any object is read.
    const Json* objects = nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      PathScope scope(*this, "." + it.key());
      if (it.key() == "objects") {
        objects = &it.value();
      } else if (it.key() == "format") {
        // The number has to be stored as an integer: 1 passes, while 1.0 and "1" are refused.
        if (!it.value().is_number_integer() || it.value().get<std::int64_t>() != 1) FailFound("format 1", it.value());
      } else if (it.key() == "generated") {  // a note: which script wrote the file
        if (!it.value().is_string()) FailFound("a note (a string)", it.value());
      } else {
        Fail("one of the keys \"format\", \"objects\", \"generated\"");
      }
    }
    if (!objects) Fail("the key \"objects\" with the list of top-level objects");
    {
      PathScope scope(*this, ".objects");
      if (!objects->is_array()) FailFound("a list of objects", *objects);
      if (kind == FileKind::Template && objects->size() != 1)
        FailFound("exactly one top-level object (a template)", *objects);
      for (std::size_t i = 0; i < objects->size(); ++i) {
        PathScope item(*this, IndexSegment(i));
        ReadNode((*objects)[i], -1);
        // Parsing takes the share up to 0.3 and objects that up to 0.9. After the second of four
        // objects this gives 0.3 + 0.6 * 2 / 4 = 0.6. An empty list skips the loop, so nothing is
        // divided by zero.
        Report(0.3f + 0.6f * static_cast<float>(i + 1) / static_cast<float>(objects->size()));
      }
    }
    ResolveReferences();
    Report(1.0f);
    return desc_;
  }

  // ---- ReadContext

  [[noreturn]] void Fail(const std::string& expected) override {
    // The place comes from path_, so Fail must be called while the PathScope objects for the
    // faulty value are still alive. The line is complete before the throw unwinds them and the
    // document.
    std::string line = file_ + ": " + JsonPath() + ": expected " + expected;
    if (const Json* found = FoundValue()) line += ", found " + Render(*found);
    throw ReadError{std::move(line)};
  }
  void Push(const std::string& segment) override { path_.push_back(segment); }
  void Pop() override { path_.pop_back(); }
  void ResolveObject(const std::string& path, std::function<void(Object&)>) override { Pend(path, nullptr, nullptr); }
  void ResolveComponent(const std::string& path, std::function<bool(Object&)>, const char* typeName) override {
    Pend(path, typeName, nullptr);
  }
  void ResolveComponentOf(const std::string& path, const char* typeName, bool (*isA)(TypeProbe),
                          std::function<bool(Object&)>) override {
    Pend(path, typeName, isA);
  }
  void PreloadTemplate(const std::string& key) override {
    const auto entry = Catalogue::Find(TemplateRef::kKind, key);
    if (!entry) return;  // the codec has checked the key already
    // A template may name itself (a tile that spawns more tiles): that is not a nesting loop.
    if (std::find(session_.open.begin(), session_.open.end(), entry->file) != session_.open.end()) return;
    auto desc = ReadNested(*entry);
    // A template read again as it was stays the one kept: its copies are made from what its
    // first copy read, so a level reading its tiles anew does not make them dearer to copy.
    if (auto kept = std::dynamic_pointer_cast<const JsonTemplate>(Catalogue::Kept<Template>(TemplateRef::kKind, key)))
      if (SameDescription(kept->Description(), *desc)) return;
    Catalogue::Remember<Template>(TemplateRef::kKind, key, std::make_shared<JsonTemplate>(key, desc));
  }

 private:
  // A reference noted by Pend until ResolveReferences can look it up. It stores indices, because
  // pointers into the description's vectors would dangle when those grow.
  struct Pending {
    std::int32_t object;
    std::size_t component, field, slot;
    std::string path;
    // A copy of the path at the time of noting, so an error found after the whole file is read
    // still names the field it came from.
    std::vector<std::string> jsonPath;
    const char* typeName;
    bool (*isA)(TypeProbe);
  };
  // Tells Pend which field value is being checked. Object -1 means that none is, and a reference
  // is refused then.
  struct FieldSite {
    std::int32_t object = -1;
    std::size_t component = 0, field = 0;
  };

  void Report(float fraction) {
    // Relaxed order is enough, since the number stands alone and no other data is handed over
    // through it.
    if (outermost_ && session_.progress) session_.progress->store(fraction, std::memory_order_relaxed);
  }

  std::string JsonPath() const {
    std::string out = "$";
    for (const auto& s : path_) out += s;
    return out;
  }

  [[noreturn]] void FailFound(const std::string& expected, const Json& found) {
    // Takes precedence over the value FoundValue would work out. It is not reset, because Fail
    // throws and this reader's work ends there.
    foundOverride_ = &found;
    Fail(expected);
  }

  // The value at the current path, when it can be told: the value being read.
  const Json* FoundValue() const {
    if (foundOverride_) return foundOverride_;
    if (!fieldRoot_) return nullptr;
    // Follows the segments the codec pushed since the value's read began. With the root {"row":
    // [5, "x"]} and the segments ".row" and "[1]" after fieldBase_, the result is "x".
    const Json* at = fieldRoot_;
    for (std::size_t i = fieldBase_; i < path_.size(); ++i) {
      const std::string& s = path_[i];
      if (s.size() > 2 && s.front() == '[' && s.back() == ']') {
        // strtoull starts after the opening bracket and stops at the closing one.
        const std::size_t index = std::strtoull(s.c_str() + 1, nullptr, 10);
        if (!at->is_array() || index >= at->size()) return nullptr;
        at = &(*at)[index];
      } else if (s.size() > 1 && s.front() == '.') {
        // A key that is missing has no value to show, and looking it up in a const object without
        // this test would be undefined.
        if (!at->is_object() || !at->contains(s.substr(1))) return nullptr;
        at = &(*at)[s.substr(1)];
      } else {
        return nullptr;
      }
    }
    return at;
  }

  // The reference holds until the next object is appended, as the vector may then move. Code that
  // adds objects in between keeps the index and calls this again.
  ObjectDescription& Obj(std::int32_t index) { return desc_->objects[static_cast<std::size_t>(index)]; }

  // Appends one object and its depth. Both limits are tested first, so a refused object is not
  // added.
  std::int32_t NewObject(std::int32_t parent) {
    if (desc_->objects.size() >= kMaxObjects)
      Fail("at most " + std::to_string(kMaxObjects) + " objects, nested copies included");
    CheckDepth(DepthUnder(parent) + 1);
    desc_->objects.emplace_back();
    desc_->objects.back().parent = parent;
    // depth_ must gain one entry for each object, in the same order, because DepthUnder indexes it
    // by object index.
    depth_.push_back(DepthUnder(parent) + 1);
    return static_cast<std::int32_t>(desc_->objects.size() - 1);
  }
  // The top of the file counts as 0, so a top-level object has depth 1 and its child 2. A child of
  // an object at depth 64 would be 65 and is refused.
  int DepthUnder(std::int32_t parent) const { return parent < 0 ? 0 : depth_[static_cast<std::size_t>(parent)]; }
  void CheckDepth(int depth) {
    if (depth > kMaxObjectDepth) Fail("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep, nested copies included");
  }

  // ---- structure

  template <class T>
  void ReadValue(T& out, const Json& value) {
    // Lets an error inside the codec show the exact value it met. The root is cleared afterwards,
    // so later errors do not report a value from this read.
    fieldRoot_ = &value;
    fieldBase_ = path_.size();
    Codec<T>::Read(out, value, *this);
    fieldRoot_ = nullptr;
  }

  // Name, tag, layer, active flag and transform: true when `key` was one of them.
  bool ReadObjectProperty(std::int32_t index, const std::string& key, const Json& value) {
    if (key == "name") ReadValue(Obj(index).name, value);
    else if (key == "tag") ReadValue(Obj(index).tag, value);
    else if (key == "active") ReadValue(Obj(index).active, value);
    else if (key == "position") ReadValue(Obj(index).position, value);
    else if (key == "rotation") ReadValue(Obj(index).rotation, value);
    else if (key == "scale") ReadValue(Obj(index).scale, value);
    else if (key == "layer") {
      // The range is tested on the 64-bit value, before the conversion to int below could change
      // it. Both 32 and 2.0 are refused.
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 31)
        FailFound("a layer, an integer from 0 to 31", value);
      Obj(index).layer = value.get<int>();
    } else {
      return false;
    }
    return true;
  }

  void ReadNode(const Json& node, std::int32_t parent) {
    if (!node.is_object()) FailFound("an object {\"name\": ..., \"components\": [...], \"children\": [...]}", node);
    // Decided before NewObject, because a copy brings its own root object and a second one would
    // be left over.
    if (node.contains("template")) return ReadCopy(node, parent);
    // The object is appended before its children are read, which gives the order the description
    // promises: parents before children. Children may move the vector, so the loop works with the
    // index.
    const std::int32_t index = NewObject(parent);
    for (auto it = node.begin(); it != node.end(); ++it) {
      PathScope scope(*this, "." + it.key());
      if (ReadObjectProperty(index, it.key(), it.value())) continue;
      if (it.key() == "components") ReadComponents(index, it.value());
      else if (it.key() == "children") ReadChildren(index, it.value());
      else
        Fail("one of the keys \"name\", \"tag\", \"layer\", \"active\", \"position\", \"rotation\", \"scale\", "
             "\"components\", \"children\", \"template\"" +
             std::string(it.key() == "overrides" ? " (\"overrides\" goes with \"template\")" : ""));
    }
  }

  void ReadChildren(std::int32_t parent, const Json& list) {
    if (!list.is_array()) FailFound("a list of objects", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      PathScope item(*this, IndexSegment(i));
      ReadNode(list[i], parent);
    }
  }

  // ---- components and fields

  void ReadComponents(std::int32_t object, const Json& list) {
    if (!list.is_array()) FailFound("a list of components", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      PathScope item(*this, IndexSegment(i));
      ReadComponent(object, list[i]);
    }
  }

  // Opens its own ".type" scope, because it runs before the key loop. The result refers to the
  // registry's entry, which the description then points to.
  const ComponentType& ReadTypeName(const Json& value) {
    PathScope scope(*this, ".type");
    if (!value.is_string()) FailFound("a component type name (a string)", value);
    const ComponentType* type = ComponentRegistry::Get().Find(value.get<std::string>());
    if (!type) FailFound("a registered component type", value);
    return *type;
  }

  void ReadComponent(std::int32_t object, const Json& entry) {
    if (!entry.is_object()) FailFound("a component {\"type\": ..., \"fields\": {...}}", entry);
    if (!entry.contains("type")) Fail("a component with the key \"type\"");
    // Read ahead of the loop, since "fields" cannot be checked without the type and nlohmann::json
    // visits keys in sorted order, "fields" before "type".
    const ComponentType& type = ReadTypeName(entry["type"]);
    Obj(object).components.push_back({&type, true, {}});
    const std::size_t component = Obj(object).components.size() - 1;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      if (it.key() == "type") continue;
      PathScope scope(*this, "." + it.key());
      if (it.key() == "enabled") ReadValue(Obj(object).components[component].enabled, it.value());
      else if (it.key() == "fields") ReadFields(object, component, it.value());
      else Fail("one of the keys \"type\", \"enabled\", \"fields\"");
    }
  }

  void ReadFields(std::int32_t object, std::size_t component, const Json& fields) {
    const ComponentType& type = *Obj(object).components[component].type;
    if (!fields.is_object()) FailFound("an object of " + type.name + "'s fields", fields);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      PathScope scope(*this, "." + it.key());
      const FieldInfo* info = type.FindField(it.key());
      if (!info) {
        // Collects the valid names for the message, joined as in "speed, target", so that a
        // misspelt field can be put right from the error line alone.
        std::string known;
        for (const auto& f : type.fields) known += (known.empty() ? "" : ", ") + f.name;
        Fail("a field of " + type.name + (known.empty() ? " (it has none)" : " (" + known + ")") + ", found \"" +
             it.key() + "\"");
      }
      SetField(object, component, *info, it.value());
    }
  }

  // Sets (or, in an override, replaces) one field value and checks it.
  void SetField(std::int32_t object, std::size_t component, const FieldInfo& info, const Json& value) {
    auto& values = Obj(object).components[component].fields;
    std::size_t at = values.size();
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i].field == &info) at = i;
    if (at == values.size()) {
      FieldValue added;
      added.field = &info;
      added.value = value;
      values.push_back(std::move(added));
    } else {
      values[at].value = value;
      values[at].targets.clear();
      std::erase_if(pending_, [&](const Pending& p) {
        return p.object == object && p.component == component && p.field == at;
      });
    }
    site_ = {object, component, at};
    fieldRoot_ = &value;
    fieldBase_ = path_.size();
    info.codec->Check(value, *this);
    fieldRoot_ = nullptr;
    site_ = {};
  }

  // ---- nested copies

  std::shared_ptr<const SceneDescription> ReadNested(const CatalogueEntry& entry) {
    if (std::find(session_.open.begin(), session_.open.end(), entry.file) != session_.open.end())
      Fail("a template that does not contain itself, found \"" + entry.key + "\" again inside its own copy");
    if (auto done = session_.read.find(entry.file); done != session_.read.end()) return done->second;
    if (session_.open.size() > kMaxTemplateNesting)
      Fail("templates nested at most " + std::to_string(kMaxTemplateNesting) + " deep");
    if (entry.file.empty()) Fail("a template whose catalogue entry names a file, found \"" + entry.key + "\"");
    const auto text = ReadTextFile(entry.file);
    if (!text)
      Fail("a template that can be read, found \"" + entry.key + "\" (" + entry.relativeFile + " cannot be read)");
    session_.open.push_back(entry.file);
    session_.texts[entry.file] = *text;
    std::shared_ptr<const SceneDescription> desc;
    try {
      desc = FileReader(session_, entry.relativeFile, false).Read(*text, FileKind::Template);
    } catch (ReadError& e) {
      session_.open.pop_back();
      if (!e.placed) {
        e.line += " (in template \"" + entry.key + "\", used at " + file_ + " " + JsonPath() + ")";
        e.placed = true;
      }
      throw;
    }
    session_.open.pop_back();
    session_.read.emplace(entry.file, desc);
    return desc;
  }

  void ReadCopy(const Json& node, std::int32_t parent) {
    std::shared_ptr<const SceneDescription> nested;
    {
      // The scope covers the nested read, so its errors point at the "template" key. It ends
      // before the other keys are read.
      PathScope scope(*this, ".template");
      const Json& key = node["template"];
      if (!key.is_string()) FailFound("a key of the \"template\" catalogue (a string)", key);
      const auto entry = Catalogue::Find(TemplateRef::kKind, key.get<std::string>());
      if (!entry) FailFound("a key of the \"template\" catalogue", key);
      nested = ReadNested(*entry);
    }
    const std::size_t offset = desc_->objects.size();
    // Tests the whole copy at once, before its first object is added.
    if (offset + nested->objects.size() > kMaxObjects)
      Fail("at most " + std::to_string(kMaxObjects) + " objects, nested copies included");
    for (const ObjectDescription& source : nested->objects) {
      desc_->objects.push_back(source);
      ObjectDescription& copy = desc_->objects.back();
      // With offset 10, the nested root takes the given parent, and a nested object whose parent
      // was 0 now has parent 10.
      copy.parent = source.parent < 0 ? parent : source.parent + static_cast<std::int32_t>(offset);
      // The parent's depth is already known, because the nested list has parents first and is
      // copied in order.
      depth_.push_back(DepthUnder(copy.parent) + 1);
      CheckDepth(depth_.back());
      for (auto& component : copy.components)
        for (auto& value : component.fields)
          for (auto& target : value.targets) target += static_cast<std::int32_t>(offset);
    }
    const auto root = static_cast<std::int32_t>(offset);
    // Fixed before the node's own children are added. Those land at `end` or later, so an override
    // path cannot reach them.
    const auto end = static_cast<std::int32_t>(offset + nested->objects.size());
    const std::string& key = node["template"].get_ref<const std::string&>();
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it.key() == "template") continue;
      PathScope scope(*this, "." + it.key());
      // Properties written beside "template" replace those of the copy's root.
      if (ReadObjectProperty(root, it.key(), it.value())) continue;
      // Keys come in sorted order, so "components" has been read by now. Components added to the
      // root can be named by an override and count towards its "index".
      if (it.key() == "overrides") ReadOverrides(key, root, end, it.value());
      else if (it.key() == "components") ReadComponents(root, it.value());
      else if (it.key() == "children") ReadChildren(root, it.value());
      else
        Fail("one of the keys \"template\", \"overrides\", \"name\", \"tag\", \"layer\", \"active\", \"position\", "
             "\"rotation\", \"scale\", \"components\", \"children\"");
    }
  }

  // An object of the copy [root, end) by its path from the copy's root.
  std::int32_t FindInCopy(std::int32_t root, std::int32_t end, const std::string& path) {
    // Without this, SplitPath would turn "" into one empty part and look for a child without a
    // name.
    if (path.empty()) return root;
    std::int32_t at = root;
    for (const std::string& part : SplitPath(path)) {
      std::int32_t next = -1;
      // Children lie after their parent, so the scan starts behind `at`. The first child of that
      // name wins. Names are compared as they are now, so a rename by an earlier override counts.
      for (std::int32_t i = at + 1; i < end && next < 0; ++i)
        if (Obj(i).parent == at && Obj(i).name == part) next = i;
      if (next < 0) return -1;
      at = next;
    }
    return at;
  }

  void ReadOverrides(const std::string& key, std::int32_t root, std::int32_t end, const Json& list) {
    if (!list.is_array()) FailFound("a list of overrides", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      PathScope item(*this, IndexSegment(i));
      ReadOverride(key, root, end, list[i]);
    }
  }

  void ReadOverride(const std::string& key, std::int32_t root, std::int32_t end, const Json& entry) {
    if (!entry.is_object()) FailFound("an override {\"path\": ..., ...}", entry);
    // An override without "path" changes the copy's root, as one with "" does.
    std::int32_t target = root;
    if (entry.contains("path")) {
      PathScope scope(*this, ".path");
      const Json& path = entry["path"];
      if (!path.is_string()) FailFound("a path inside the copy (a string, \"\" for its root)", path);
      target = FindInCopy(root, end, path.get<std::string>());
      if (target < 0) FailFound("a path to an object inside the copy of \"" + key + "\"", path);
    }
    // Path, index and component are settled before the key loop, which meets "enabled" and
    // "fields" ahead of "index" and "path".
    std::int64_t index = 0;
    if (entry.contains("index")) {
      PathScope scope(*this, ".index");
      const Json& value = entry["index"];
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 1000000)
        FailFound("a component index, an integer from 0", value);
      index = value.get<std::int64_t>();
    }
    std::optional<std::size_t> component;
    if (entry.contains("component")) {
      PathScope scope(*this, ".component");
      const Json& type = entry["component"];
      if (!type.is_string()) FailFound("a component type name (a string)", type);
      // Counts components of the named type and no others. With Spin, Mover, Spin on the object,
      // "Spin" with index 1 finds position 2. The increment runs just when the name matches.
      std::int64_t seen = 0;
      const auto& list = Obj(target).components;
      for (std::size_t c = 0; c < list.size() && !component; ++c)
        if (list[c].type->name == type.get<std::string>() && seen++ == index) component = c;
      if (!component)
        FailFound("a component of the object \"" + Obj(target).name + "\" in the copy of \"" + key + "\"" +
                      (index > 0 ? " (number " + std::to_string(index) + " of that type)" : ""),
                  type);
    }
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      // "index" is not skipped here, so that one without a "component" beside it is reported
      // below.
      if (it.key() == "path" || it.key() == "component") continue;
      PathScope scope(*this, "." + it.key());
      if (ReadObjectProperty(target, it.key(), it.value())) continue;
      const bool needsComponent = it.key() == "fields" || it.key() == "enabled" || it.key() == "index";
      if (needsComponent && !component) Fail("\"component\" beside it, naming the component to change");
      if (it.key() == "fields") ReadFields(target, *component, it.value());
      else if (it.key() == "enabled") ReadValue(Obj(target).components[*component].enabled, it.value());
      else if (it.key() == "index") continue;
      else
        Fail("one of the keys \"path\", \"name\", \"tag\", \"layer\", \"active\", \"position\", \"rotation\", "
             "\"scale\", \"component\", \"index\", \"enabled\", \"fields\"");
    }
  }

  // ---- references

  void Pend(const std::string& path, const char* typeName, bool (*isA)(TypeProbe)) {
    // True while a name, a position or another object property is read, as these go through
    // ReadValue, which sets no site.
    if (site_.object < 0) Fail("no reference here");
    auto& value = Obj(site_.object).components[site_.component].fields[site_.field];
    // The placeholder holds the slot, so targets keep the order in which the codec asked for them.
    value.targets.push_back(-1);
    pending_.push_back({site_.object, site_.component, site_.field, value.targets.size() - 1, path, path_, typeName, isA});
  }

  // Paths start at a top-level object of this file and go down by child names; the first object
  // of a name wins, as in Scene::Find.
  void ResolveReferences() {
    if (pending_.empty()) return;
    const auto count = static_cast<std::int32_t>(desc_->objects.size());
    // Child lists are built once in a single pass, so a lookup does not scan the whole file. Going
    // up by index keeps siblings in file order.
    std::vector<std::vector<std::int32_t>> children(desc_->objects.size());
    std::vector<std::int32_t> tops;
    for (std::int32_t i = 0; i < count; ++i)
      (Obj(i).parent < 0 ? tops : children[static_cast<std::size_t>(Obj(i).parent)]).push_back(i);
    for (const Pending& p : pending_) {
      std::int32_t at = -1;
      const std::vector<std::int32_t>* level = &tops;
      for (const std::string& part : SplitPath(p.path)) {
        at = -1;
        for (std::int32_t candidate : *level)
          if (Obj(candidate).name == part) {
            at = candidate;
            break;
          }
        if (at < 0) break;
        level = &children[static_cast<std::size_t>(at)];
      }
      // The scopes of the read have closed by now, so the noted path is put back for a possible
      // error line.
      path_ = p.jsonPath;
      const Json found(p.path);
      if (at < 0) FailFound("a path to an object of this file, from a top-level object", found);
      if (p.typeName) {
        bool has = false;
        // With isA the component's probe decides; without it the registered name must equal
        // typeName. One fitting component on the object is enough.
        for (const auto& c : Obj(at).components)
          has = has || (p.isA ? p.isA(c.type->probe) : c.type->name == p.typeName);
        if (!has) FailFound("a path to an object with a " + std::string(p.typeName) + " component", found);
      }
      // Replaces the placeholder left by Pend with the index that BuildObjects later uses to find
      // the built object.
      Obj(p.object).components[p.component].fields[p.field].targets[p.slot] = at;
    }
    path_.clear();
  }

  Session& session_;
  std::string file_;
  bool outermost_;
  std::shared_ptr<SceneDescription> desc_;
  std::vector<std::string> path_;
  std::vector<Pending> pending_;
  std::vector<int> depth_;  // of each object, 1 at the top of the file
  FieldSite site_;
  const Json* fieldRoot_ = nullptr;
  // Length of path_ when the current value's read began; segments beyond it lead from fieldRoot_
  // to the part being read.
  std::size_t fieldBase_ = 0;
  const Json* foundOverride_ = nullptr;
};

// Here exceptions become results. Lines that may quote file content go through OneLine, so a
// newline in a key cannot split the message.
ReadResult ReadWith(Session& session, std::string_view text, const std::string& fileName, FileKind kind) {
  try {
    return {FileReader(session, fileName, true).Read(text, kind), {}};
  } catch (const ReadError& e) {
    return {nullptr, OneLine(e.line)};
  } catch (const std::bad_alloc&) {
    return {nullptr, fileName + ": out of memory while reading it (" + std::to_string(text.size()) + " bytes)"};
  } catch (const std::exception& e) {
    // Nothing above is meant to throw anything else; if it does, the file still fails cleanly.
    return {nullptr, OneLine(fileName + ": could not be read: " + e.what())};
  }
}

}  // namespace

// ---------------------------------------------------------------- entry points

ReadResult ReadSceneText(std::string_view text, const std::string& fileName, FileKind kind, std::atomic<float>* progress) {
  // A new session for each call, so its store of read templates lasts for one read and an edited
  // template is read again by the next.
  Session session;
  session.progress = progress;
  return ReadWith(session, text, fileName, kind);
}

ReadResult ReadSceneFile(const std::string& relativePath, FileKind kind, std::atomic<float>* progress,
                         std::map<std::string, std::string>* texts) {
  const auto full = SafeContentPath(relativePath);
  if (!full) return {nullptr, relativePath + ": expected a file path inside the content folder"};
  const auto text = ReadTextFile(*full);
  if (!text) return {nullptr, relativePath + ": cannot be read"};
  Session session;
  session.progress = progress;
  session.open.push_back(*full);
  session.texts[*full] = *text;
  ReadResult result = ReadWith(session, *text, relativePath, kind);
  if (result.Ok() && texts) *texts = std::move(session.texts);
  return result;
}

ReadResult ReadTemplate(const std::string& key, std::atomic<float>* progress) {
  const auto entry = Catalogue::Find(TemplateRef::kKind, key);
  if (!entry) return {nullptr, "Template \"" + key + "\" is not in the template catalogue"};
  if (entry->file.empty()) return {nullptr, entry->catalogue + ": template \"" + key + "\" names no file"};
  const auto text = ReadTextFile(entry->file);
  if (!text) return {nullptr, entry->relativeFile + ": cannot be read (template \"" + key + "\")"};
  Session session;
  session.progress = progress;
  // Marks this file as open, so a copy of the template within itself, directly or through others,
  // is refused. A field that merely names it is let through by PreloadTemplate.
  session.open.push_back(entry->file);
  return ReadWith(session, *text, entry->relativeFile, FileKind::Template);
}

}  // namespace engine
