#include "engine/serialize/scene_list.h"

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/json_file.h"
#include "engine/serialize/scene_file.h"

namespace engine {
namespace {

class LastRead;

// The files of the scenes registered from content, and each one's last good read, kept by the
// engine they were registered with.
class ContentSceneFiles final : public System {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::shared_ptr<LastRead>> reads;
};

// A scene's last good read, kept to load it again without reading and checking it anew (a level
// change reloads the game scene every time). It serves while every file it was read from (the
// scene's and those of the templates nested in it) holds the same text, and the catalogue has
// not been read again since.
class LastRead {
 public:
  std::shared_ptr<const SceneDescription> Reuse() const {
    if (!description_ || catalogue_.lock() != Catalogue::Current()) return nullptr;
    for (const auto& [file, text] : texts_)
      if (ReadTextFile(file) != text) return nullptr;
    return description_;
  }
  // Reads the file, and keeps what it read when it is good.
  ReadResult Read(const std::string& file) {
    std::map<std::string, std::string> texts;
    ReadResult read = ReadSceneFile(file, FileKind::Scene, nullptr, &texts);
    if (!read.Ok()) return read;
    Keep(read.description, std::move(texts), Catalogue::Current());
    return read;
  }
  void Keep(std::shared_ptr<const SceneDescription> description, std::map<std::string, std::string> texts,
            std::weak_ptr<const CatalogueData> catalogue) {
    texts_ = std::move(texts);
    description_ = std::move(description);
    catalogue_ = std::move(catalogue);
  }

 private:
  std::map<std::string, std::string> texts_;
  std::shared_ptr<const SceneDescription> description_;
  std::weak_ptr<const CatalogueData> catalogue_;
};

}  // namespace

bool ReadSceneList(const std::string& relativePath, std::vector<SceneListEntry>& out) {
  out.clear();
  const auto full = SafeContentPath(relativePath);
  Json doc;
  std::string error;
  if (!full || !ReadJsonFile(*full, relativePath, doc, error)) {
    // `error` is filled by ReadJsonFile, which does not run when the path is refused, so that case
    // needs its own text.
    Log::Error(full ? error : relativePath + ": cannot be read");
    return false;
  }
  // Clears entries already added, so a failure at the third scene does not leave the first two in
  // `out`.
  auto fail = [&](const std::string& where, const std::string& expected) {
    Log::Error(relativePath + ": " + where + ": expected " + expected);
    out.clear();
    return false;
  };
  // The order of the tests matters: indexing a non-object with a key throws, and indexing a
  // missing key would insert a null.
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    return fail("$", "an object {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "scenes") return fail("$." + it.key(), "only the key \"scenes\"");
  std::set<std::string> names;
  const Json& scenes = doc["scenes"];
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string where = "$.scenes[" + std::to_string(i) + "]";
    const Json& s = scenes[i];
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
      return fail(where + ".name", "a scene name (a non-empty string)");
    if (!s.contains("file") || !s["file"].is_string() || !SafeContentPath(s["file"].get<std::string>()))
      return fail(where + ".file", "a file path inside the content folder");
    // insert().second is false when the name is already in the set.
    if (!names.insert(s["name"].get<std::string>()).second) return fail(where + ".name", "a name not listed before");
    out.push_back({s["name"].get<std::string>(), s["file"].get<std::string>()});
  }
  if (out.empty()) return fail("$.scenes", "at least one scene (index 0 is the boot scene)");
  return true;
}

bool RegisterContentScenes(Engine& engine, const std::string& listFile) {
  std::vector<SceneListEntry> list;
  if (!ReadSceneList(listFile, list)) return false;
  auto* known = engine.GetSystem<ContentSceneFiles>();
  if (!known) known = &engine.AddSystem<ContentSceneFiles>();
  std::vector<std::string> order;
  for (const SceneListEntry& entry : list) {
    known->files[entry.name] = entry.file;
    order.push_back(entry.name);
    auto last = std::make_shared<LastRead>();
    known->reads[entry.name] = last;
    engine.RegisterSceneSource(entry.name, [file = entry.file, last]() -> Engine::SceneBuilder {
      std::shared_ptr<const SceneDescription> description = last->Reuse();
      if (!description) {
        ReadResult read = last->Read(file);
        if (!read.Ok()) {
          Log::Error(read.error);
          return {};
        }
        description = read.description;
      }
      return [description](Scene& scene) { BuildObjects(*description, scene); };
    });
  }
  engine.SetBuildList(std::move(order));
  return true;
}

void KeepSceneRead(const std::string& sceneName, std::shared_ptr<const SceneDescription> description,
                   std::map<std::string, std::string> texts, const std::weak_ptr<const CatalogueData>& catalogue) {
  Engine* engine = Engine::TryGet();
  auto* known = engine ? engine->GetSystem<ContentSceneFiles>() : nullptr;
  if (!known || !description || catalogue.lock() != Catalogue::Current()) return;
  if (auto it = known->reads.find(sceneName); it != known->reads.end())
    it->second->Keep(std::move(description), std::move(texts), catalogue);
}

std::string ContentSceneFile(const std::string& sceneName) {
  const Engine* engine = Engine::TryGet();
  const auto* known = engine ? engine->GetSystem<ContentSceneFiles>() : nullptr;
  if (!known) return {};
  auto it = known->files.find(sceneName);
  return it == known->files.end() ? std::string() : it->second;
}

}  // namespace engine
