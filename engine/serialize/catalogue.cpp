#include "engine/serialize/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/serialize/json_file.h"

namespace engine {
namespace {

struct KindInfo {
  std::type_index type;
  std::function<std::shared_ptr<const void>(const CatalogueEntry&)> load;
};

// The pointer has lost its type, so the type it was stored under is kept beside it; the cast back
// is sound only when the two match.
struct Cached {
  std::type_index type;
  std::shared_ptr<const void> asset;
};

struct State {
  std::mutex mutex;
  std::shared_ptr<const CatalogueData> data;
  std::map<std::string, KindInfo, std::less<>> kinds;
  std::map<std::pair<std::string, std::string>, Cached> cache;
};

// Built on first call, so a kind can be registered during static initialisation of another source
// file, whatever the order.
State& TheState() {
  static State state;
  return state;
}

constexpr const char* kFolder = "catalogues";
constexpr const char* kList = "catalogues.json";  // the files the folder must hold

}  // namespace

// The result points into this object's map and is valid only while the caller holds the
// CatalogueData.
const CatalogueEntry* CatalogueData::Find(std::string_view kind, std::string_view key) const {
  auto k = kinds_.find(kind);
  if (k == kinds_.end()) return nullptr;
  auto e = k->second.find(key);
  return e == k->second.end() ? nullptr : &e->second;
}

std::vector<std::string> CatalogueData::Keys(std::string_view kind) const {
  std::vector<std::string> out;
  if (auto k = kinds_.find(kind); k != kinds_.end())
    for (const auto& [key, entry] : k->second) out.push_back(key);
  return out;
}

class CatalogueReader {
 public:
  static std::shared_ptr<const CatalogueData> Read(const std::string& root) {
    auto data = std::make_shared<CatalogueData>();
    data->root_ = root;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(root) / kFolder;
    if (!fs::is_directory(folder, ec)) return data;  // a content folder without catalogues names no assets
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder, ec))
      if (item.is_regular_file(ec) && item.path().extension() == ".json") files.push_back(item.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) ReadFile(*data, file, std::string(kFolder) + "/" + file.filename().string());
    NameTheMissing(fs::path(root), files);
    return data;
  }

 private:
  // A catalogue file that is gone takes its keys with it, and the files that use them would be
  // all that is said: the list of the folder's files names the one that is missing.
  static void NameTheMissing(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files) {
    std::error_code ec;
    if (!std::filesystem::exists(root / kList, ec)) return;  // a content folder without the list: no check
    Json doc;
    std::string error;
    if (!ReadJsonFile((root / kList).string(), kList, doc, error)) {
      Log::Error(error);
      return;
    }
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("files") || !doc["files"].is_array()) {
      Log::Error(std::string(kList) + ": $: expected an object {\"files\": [\"NAME.json\", ...]}");
      return;
    }
    for (std::size_t i = 0; i < doc["files"].size(); ++i) {
      const Json& name = doc["files"][i];
      const auto is = [&](const std::filesystem::path& f) { return name.is_string() && f.filename() == name.get<std::string>(); };
      if (!name.is_string() || name.get<std::string>().find('/') != std::string::npos) {
        Log::Error(std::string(kList) + ": $.files[" + std::to_string(i) + "]: expected the name of a file of " + kFolder +
                   "/, found " + name.dump());
      } else if (std::none_of(files.begin(), files.end(), is)) {
        Log::Error(std::string(kFolder) + "/" + name.get<std::string>() + ": missing; " + kList +
                   " lists it, and its keys cannot be found");
      }
    }
  }

  static void ReadFile(CatalogueData& data, const std::filesystem::path& path, const std::string& name) {
    Json doc;
    std::string error;
    if (!ReadJsonFile(path.string(), name, doc, error)) {
      Log::Error(error + "; the file is left out");
      return;
    }
    if (!doc.is_object()) {
      Log::Error(name + ": $: expected an object of kinds, each an object of keys; the file is left out");
      return;
    }
    for (auto kind = doc.begin(); kind != doc.end(); ++kind) {
      if (kind.key() == "generated" && kind.value().is_string()) continue;  // a note: which script wrote the file
      if (!kind.value().is_object()) {
        Log::Error(name + ": $." + kind.key() + ": expected an object of keys; the kind is left out");
        continue;
      }
      // Finds or creates the kind, so several files can add keys to the same one.
      auto& entries = data.kinds_[kind.key()];
      for (auto item = kind.value().begin(); item != kind.value().end(); ++item) {
        const std::string where = name + ": $." + kind.key() + "." + item.key() + ": ";
        CatalogueEntry entry{kind.key(), item.key(), "", "", name, item.value()};
        const Json* file = nullptr;
        if (item.value().is_string()) file = &item.value();
        else if (item.value().is_object() && item.value().contains("file")) file = &item.value()["file"];
        else if (!item.value().is_object()) {
          Log::Error(where + "expected a file path inside the content folder or an object; the entry is left out");
          continue;
        }
        if (item.key().empty()) {
          Log::Error(where + "expected a non-empty key; the entry is left out");
          continue;
        }
        // An object without "file" skips this block and is kept with both paths empty; its loader
        // works from the entry's data.
        if (file) {
          const auto safe = file->is_string() ? SafeContentPath(file->get<std::string>()) : std::nullopt;
          if (!safe) {
            Log::Error(where + "expected a file path inside the content folder, found " + file->dump() +
                       "; the entry is left out");
            continue;
          }
          entry.file = *safe;
          entry.relativeFile = file->get<std::string>();
        }
        if (entries.count(item.key())) {
          Log::Error(where + "expected a key not listed before, found it also in " + entries.at(item.key()).catalogue +
                     "; the first one is kept");
          continue;
        }
        entries.emplace(item.key(), std::move(entry));
      }
    }
  }
};

std::shared_ptr<const CatalogueData> Catalogue::Current() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  if (!s.data || s.data->Root() != ContentRoot()) {
    // Read under the lock, so threads arriving together wait for one read instead of each doing
    // their own.
    s.data = CatalogueReader::Read(ContentRoot());
    s.cache.clear();
  }
  return s.data;
}

// Returns a copy, which stays usable after the table it came from is replaced.
std::optional<CatalogueEntry> Catalogue::Find(std::string_view kind, std::string_view key) {
  auto data = Current();
  if (const CatalogueEntry* e = data->Find(kind, key)) return *e;
  return std::nullopt;
}

bool Catalogue::Contains(std::string_view kind, std::string_view key) { return Current()->Find(kind, key) != nullptr; }

std::vector<std::string> Catalogue::Keys(std::string_view kind) { return Current()->Keys(kind); }

void Catalogue::Reload() {
  State& s = TheState();
  // Read before locking, so other threads keep using the old table meanwhile.
  auto fresh = CatalogueReader::Read(ContentRoot());
  std::lock_guard lock(s.mutex);
  s.data = std::move(fresh);
  s.cache.clear();
}

void Catalogue::AddKind(std::string kind, std::type_index type, Loader load) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  // Registering a kind again replaces its loader; assets already cached stay.
  s.kinds.insert_or_assign(std::move(kind), KindInfo{type, std::move(load)});
}

bool Catalogue::HasKind(std::string_view kind) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.kinds.find(kind) != s.kinds.end();
}

std::shared_ptr<const void> Catalogue::LoadUntyped(std::string_view kind, std::string_view key, std::type_index type) {
  // Called before the lock below is taken, because Current locks the same non-recursive mutex.
  auto data = Current();
  const CatalogueEntry* entry = data->Find(kind, key);
  if (!entry) {
    Log::Error("Asset \"" + std::string(key) + "\" is not in the \"" + std::string(kind) + "\" catalogue");
    return nullptr;
  }
  State& s = TheState();
  std::function<std::shared_ptr<const void>(const CatalogueEntry&)> load;
  {
    std::lock_guard lock(s.mutex);
    auto cached = s.cache.find({std::string(kind), std::string(key)});
    if (cached != s.cache.end()) {
      if (cached->second.type == type) return cached->second.asset;
      Log::Error("Asset \"" + std::string(key) + "\" of kind \"" + std::string(kind) + "\" was asked for as another type");
      return nullptr;
    }
    auto k = s.kinds.find(kind);
    if (k == s.kinds.end() || k->second.type != type) {
      Log::Error("Asset kind \"" + std::string(kind) + "\" has no loader for this type (asset \"" + std::string(key) + "\")");
      return nullptr;
    }
    // Copied out so the call after unlocking does not depend on the map, which AddKind may change.
    load = k->second.load;
  }
  // The loader runs unlocked: it may read other assets.
  std::shared_ptr<const void> asset = load(*entry);
  // A failure is not cached, so the next request runs the loader again.
  if (!asset) return nullptr;
  std::lock_guard lock(s.mutex);
  // If the table was replaced while the loader ran, the asset goes to this caller but is not
  // cached, since its entry belongs to the old table.
  if (s.data == data) s.cache.insert_or_assign({std::string(kind), std::string(key)}, Cached{type, asset});
  return asset;
}

void Catalogue::RememberUntyped(std::string_view kind, std::string_view key, std::type_index type,
                                std::shared_ptr<const void> asset) {
  // Keeps null out of the cache, where LoadUntyped would return it as a hit without logging an
  // error.
  if (!asset) return;
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.cache.insert_or_assign({std::string(kind), std::string(key)}, Cached{type, std::move(asset)});
}

std::shared_ptr<const void> Catalogue::KeptUntyped(std::string_view kind, std::string_view key, std::type_index type) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  auto cached = s.cache.find({std::string(kind), std::string(key)});
  return cached != s.cache.end() && cached->second.type == type ? cached->second.asset : nullptr;
}

}  // namespace engine
