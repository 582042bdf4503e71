// Scene and template files: reading them into a checked description, building objects from one,
// and writing objects back out.
//
// A file is an object with a list of top-level objects (a template has exactly one):
//
//   { "format": 1,
//     "objects": [
//       { "name": "Rig", "tag": "Player", "layer": 0, "active": true,
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],   // Euler degrees
//         "components": [ { "type": "Mover", "enabled": true, "fields": { "speed": 4, "target": "Rig/Bull" } } ],
//         "children": [ { "name": "Bull" } ] },
//       { "template": "props/crate", "name": "Crate 2", "position": [3, 0, 0],    // a nested copy
//         "overrides": [ { "path": "Lid", "active": false },
//                        { "path": "", "component": "Spin", "index": 0, "fields": { "speed": 2 } } ],
//         "components": [ ... ], "children": [ ... ] } ] }                          // added to the copy
//
// Every key but "objects" may be left out; fields a file does not set keep the values the code
// gives them. A reference field names an object of the same file by its path from the top of the
// file ("Rig/Bull"; a component reference names the object that carries it); paths may lead into
// nested copies. An override's "path" is relative to the copy's root ("" for the root itself).
//
// Every error is one line naming the file, the JSON path and what was expected, e.g.
//   scenes/main.json: $.objects[0].components[1].fields.speed: expected a number, found "fast"
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/serialize/scene_description.h"

namespace engine {

enum class FileKind { Scene, Template };

struct ReadResult {
  std::shared_ptr<const SceneDescription> description;  // null when the file failed
  std::string error;                                     // the one error line, without "Error: "
  bool Ok() const { return description != nullptr; }
};

// Reads and checks a whole file, including the templates it nests or names. Safe on a loader
// thread: it makes no objects and logs nothing. `progress`, when given, rises from 0 to 1.
ReadResult ReadSceneText(std::string_view text, const std::string& fileName, FileKind kind,
                         std::atomic<float>* progress = nullptr);
// A file inside the content folder ("scenes/main_game.json"). `texts`, when given, receives on
// success the text of every file the read took in (the file itself and the templates nested in
// it), by absolute path: what the description was made from.
ReadResult ReadSceneFile(const std::string& relativePath, FileKind kind, std::atomic<float>* progress = nullptr,
                         std::map<std::string, std::string>* texts = nullptr);
// A template by its key in the "template" catalogue.
ReadResult ReadTemplate(const std::string& key, std::atomic<float>* progress = nullptr);

// Builds the description's objects into `scene`, the top-level ones under `parent` when given.
// Creation is deferred until every object exists and every field and reference is set; then the
// components of active objects are created together, parents first, in file order. Returns the
// top-level objects made. Main thread.
std::vector<Object*> BuildObjects(const SceneDescription& description, Scene& scene, Object* parent = nullptr);

// A template read from a file: each copy is built from the same checked description.
class JsonTemplate final : public Template {
 public:
  JsonTemplate(std::string key, std::shared_ptr<const SceneDescription> description);
  Object& BuildInto(Scene& scene, Object* parent) const override;
  const std::string& Name() const override { return key_; }
  const SceneDescription& Description() const { return *description_; }

 private:
  std::string key_;
  std::shared_ptr<const SceneDescription> description_;
};

// The template under `key`, read once and shared through the catalogue; null, with one logged
// error line, when it cannot be read. Main thread.
std::shared_ptr<const Template> LoadTemplate(const std::string& key);

// Writes objects (with their children and registered components, every field) in the file format
// above. References to objects outside `roots` are written as null.
Json WriteObjects(const std::vector<Object*>& roots);
// Writes JSON text to a file; false when it cannot be written.
bool WriteJsonFile(const Json& document, const std::string& path);

}  // namespace engine
