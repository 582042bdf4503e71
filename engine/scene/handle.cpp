/*
 * Keeps the slot table behind weak handles and shortens type names for messages. Allocate pairs a
 * slot's index with its current generation; Release empties the slot and advances the generation,
 * so handles still held elsewhere stop resolving. Resolve reads the slots through a published
 * pointer and count.
 */
#include "engine/scene/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace engine {
namespace {

using handle_table::Slot;

struct Table {
  std::vector<Slot> slots{1};  // slot 0 is the empty handle
  std::vector<std::uint32_t> free;
  std::size_t live = 0;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

HandleId Handles::Allocate(Identity* target) {
  Table& t = TheTable();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
    // Growing may have moved the storage, so Resolve would read freed memory without this update.
    handle_table::slots = t.slots.data();
    handle_table::slotCount = t.slots.size();
  }
  t.slots[index].target = target;
  ++t.live;
  return {index, t.slots[index].generation};
}

void Handles::Release(HandleId id) {
  Table& t = TheTable();
  if (id.index == 0 || id.index >= t.slots.size()) return;
  Slot& s = t.slots[id.index];
  // A repeated release stops here, so an index cannot enter the free list twice.
  if (s.generation != id.generation) return;
  s.target = nullptr;
  // If slot 5 was handed out as {5, 1}, its next target gets {5, 2} and the old handle stays
  // empty.
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  t.free.push_back(id.index);
  --t.live;
  ++handle_table::releases;
}

std::size_t Handles::LiveCount() { return TheTable().live; }

const char* ShortTypeName(const std::type_info& type) {
  // Loader threads name types in their messages too; map nodes never move, so the returned
  // pointer stays good after the lock is released.
  static std::mutex mutex;
  static std::map<std::type_index, std::string> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(type);
  if (it != cache.end()) return it->second.c_str();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // This goes first because the space inside the marker would otherwise end a token and leave
  // "(anonymous " in the result.
  for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;)
    name.erase(at, 23);
  // Drop namespaces and template arguments' namespaces for readable log lines.
  std::string shortName;
  std::string token;
  for (char c : name) {
    token.push_back(c);
    if (c == ':') {
      // "std::vector<engine::Door>" loses "std::" and "engine::" here and becomes "vector<Door>".
      if (token.size() >= 2 && token[token.size() - 2] == ':') token.clear();
    } else if (c == '<' || c == '>' || c == ',' || c == ' ') {
      shortName += token;
      token.clear();
    }
  }
  shortName += token;
  return cache.emplace(type, shortName).first->second.c_str();
}

}  // namespace engine
