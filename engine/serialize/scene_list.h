// The build's scene list, from content/scene_list.json:
//
//   { "scenes": [ { "name": "Boot", "file": "scenes/boot.json" },
//                 { "name": "MainGame", "file": "scenes/main_game.json" } ] }
//
// Index 0 is the boot scene. Each scene file is read when its scene loads, so an edited file is
// picked up on the next load and a broken one is reported then, keeping the current scene.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"

namespace engine {
class CatalogueData;
struct SceneDescription;
}  // namespace engine

namespace engine {

struct SceneListEntry {
  std::string name;
  std::string file;  // inside the content folder
};

// Reads the list; false, with one logged error line, when it cannot be read.
bool ReadSceneList(const std::string& relativePath, std::vector<SceneListEntry>& out);

// Registers every listed scene with the engine, in list order as its build list. False, with one
// logged error line, when the list cannot be read; nothing is registered then.
bool RegisterContentScenes(Engine& engine, const std::string& listFile = "scene_list.json");

// The file of a scene the running engine registered by RegisterContentScenes, or "" for a scene
// built in code.
std::string ContentSceneFile(const std::string& sceneName);

// A good read of such a scene made elsewhere (an asynchronous load, off the main thread), with the
// text of every file it was read from and the catalogue it was read under: kept as the scene's
// last read, so that loading the scene again need not read it (it is checked as any last read is).
void KeepSceneRead(const std::string& sceneName, std::shared_ptr<const SceneDescription> description,
                   std::map<std::string, std::string> texts, const std::weak_ptr<const CatalogueData>& catalogue);

}  // namespace engine
