#include "engine/scene/tag.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

// Texts are written once and never freed, so reading a tag's text takes no lock (scene files
// may be read on loader threads while the main thread compares tags). Past kMostTags distinct
// texts a new one reads as "Untagged".
constexpr std::uint32_t kMostTags = 4096;

struct TagTable {
  std::mutex mutex;
  std::array<std::atomic<const std::string*>, kMostTags> texts{};
  std::unordered_map<std::string_view, std::uint32_t> ids;
  std::uint32_t count = 0;

  TagTable() { Add("Untagged"); }
  std::uint32_t Add(std::string_view text) {
    if (count >= kMostTags) return Tag::kUntagged;
    const auto* owned = new std::string(text);  // lives as long as the program
    texts[count].store(owned, std::memory_order_release);
    ids.emplace(*owned, count);
    return count++;
  }
};

TagTable& Tags() {
  static TagTable table;
  return table;
}

}  // namespace

Tag::Tag(std::string_view text) {
  TagTable& t = Tags();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(text);
  id_ = it != t.ids.end() ? it->second : t.Add(text);
}

Tag Tag::Existing(std::string_view text, bool& known) {
  TagTable& t = Tags();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(text);
  known = it != t.ids.end();
  return known ? Tag(it->second, 0) : Tag();
}

const std::string& Tag::Text() const {
  TagTable& t = Tags();
  const std::string* s = id_ < kMostTags ? t.texts[id_].load(std::memory_order_acquire) : nullptr;
  return s ? *s : *t.texts[0].load(std::memory_order_acquire);
}

}  // namespace engine
