#include "app/content_check.h"

#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/anim_data.h"
#include "engine/physics/layers.h"
#include "engine/render/material.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/scene/template.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "engine/serialize/scene_list.h"
#include "engine/serialize/template_ref.h"
#include "engine/store/store.h"
#include "game/game.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Content-relative path of a file under the content folder, with '/' separators.
std::string Relative(const fs::path& file) {
  return fs::path(file).lexically_relative(engine::ContentRoot()).generic_string();
}

// Builds one thing into a scene of its own, as the game would; a fault while building is an error.
void Build(engine::Engine& engine, const std::string& what, engine::Engine::SceneBuilder build) {
  const std::string name = "content check: " + what;
  engine.RegisterScene(name, std::move(build));
  try {
    if (!engine.LoadSceneNow(name)) engine::Log::Error(what + ": cannot be built (the reason is above)");
  } catch (const std::exception& e) {
    engine::Log::Error(what + ": building it failed: " + e.what());
  }
}

}  // namespace

int CheckContent() {
  engine::Log::ResetCounts();
  // Building runs the components' creation; whatever they keep goes to a folder thrown away after.
  std::string scratch = (fs::temp_directory_path() / "stampedo-check-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::fputs("stampedo: cannot make a scratch folder for the check\n", stderr);
    return 1;
  }
  engine::SetDataDir(scratch);
  std::set<std::string> seen;  // content-relative files read so far
  {
    engine::Engine engine;

    // The lists and tables every scene relies on. A missing one is named as such, not only
    // through the files that use what it would hold (and the layer table would pass unseen: the
    // game lets every pair of layers meet without it).
    for (const char* needed : {"materials.json", "physics/layers.json", "catalogues", "catalogues.json"})
      if (std::error_code missing; !fs::exists(fs::path(engine::ContentRoot()) / needed, missing))
        engine::Log::Error(std::string(needed) + ": missing; the game needs it");
    seen.insert("materials.json");
    seen.insert("catalogues.json");  // read with the catalogues, which names a listed one that is gone
    engine::MaterialLibrary::LoadContent();
    seen.insert("physics/layers.json");
    engine::LayerMatrix().LoadFromContent();

    // Every catalogue file, and every entry in it.
    const auto catalogue = engine::Catalogue::Current();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(engine::ContentRoot()) / "catalogues", ec))
      if (e.path().extension() == ".json") seen.insert(Relative(e.path()));
    for (const std::string& key : catalogue->Keys(engine::TemplateRef::kKind)) {
      if (const engine::CatalogueEntry* entry = catalogue->Find(engine::TemplateRef::kKind, key))
        seen.insert(entry->relativeFile);
      const engine::ReadResult read = engine::ReadTemplate(key);
      if (!read.Ok()) {
        engine::Log::Error(read.error);
        continue;
      }
      const auto made = std::make_shared<engine::JsonTemplate>(key, read.description);
      Build(engine, "template " + key, [made](engine::Scene& scene) { made->BuildInto(scene, nullptr); });
    }

    // The scene list and every scene in it.
    seen.insert("scene_list.json");
    std::vector<engine::SceneListEntry> scenes;
    const bool listed = engine::ReadSceneList("scene_list.json", scenes);
    if (listed) {
      game::RegisterScenes(engine);
      for (const auto& s : scenes) {
        seen.insert(s.file);
        const engine::ReadResult read = engine::ReadSceneFile(s.file, engine::FileKind::Scene);
        if (!read.Ok()) {
          engine::Log::Error(read.error);
          continue;
        }
        try {
          if (!engine.LoadSceneNow(s.name)) engine::Log::Error("scene " + s.name + ": cannot be built (the reason is above)");
        } catch (const std::exception& e) {
          engine::Log::Error("scene " + s.name + ": building it failed: " + e.what());
        }
      }
    }

    // Animation controllers and clips: every file under anim/.
    const fs::path anim = fs::path(engine::ContentRoot()) / "anim";
    for (auto it = fs::recursive_directory_iterator(anim, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file() || it->path().extension() != ".json") continue;
      const std::string rel = it->path().lexically_relative(anim).replace_extension().generic_string();
      seen.insert(Relative(it->path()));
      if (rel.rfind("clips/", 0) == 0) engine::AnimLibrary::Clip(rel.substr(6));
      else engine::AnimLibrary::Controller(rel);
    }

    // A file nothing names is never read by the game: most likely a name went wrong.
    for (auto it = fs::recursive_directory_iterator(engine::ContentRoot(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".json" && !seen.count(Relative(it->path())) &&
          (listed || Relative(it->path()).rfind("scenes/", 0) != 0))  // an unreadable list names none
        engine::Log::Error(Relative(it->path()) + ": not named by the scene list, a catalogue or the animation folder");
  }
  engine::Store::Close();
  std::error_code ec;
  fs::remove_all(scratch, ec);

  const std::size_t errors = engine::Log::ErrorCount();
  engine::Log::Info("Content check of " + engine::ContentRoot() + ": " + std::to_string(seen.size()) + " files, " +
                    (errors ? std::to_string(errors) + " error" + (errors == 1 ? "" : "s") : std::string("no errors")));
  std::fflush(stdout);
  return errors ? 1 : 0;
}

}  // namespace app
