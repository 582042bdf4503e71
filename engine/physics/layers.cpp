/*
 * Keeps a symmetric table of which layers meet, one 32-bit mask per layer, and fills it from JSON.
 * Bit b of row a answers for the pair (a, b); SetMeet writes both rows, so a lookup reads just
 * one. Parse fills a separate matrix, names before pairs, and assigns it over this one as its last
 * step, so a failed check leaves the current table untouched. LoadFromContent hands the file's
 * text to Parse.
 */
#include "engine/physics/layers.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/serialize/json_file.h"

namespace engine {
namespace {
// Layers serve as array indices and shift counts; shifting a 32-bit value by 32 or by a negative
// count is undefined, so this test comes first.
bool InRange(int layer) { return layer >= 0 && layer < kLayerCount; }
}  // namespace

LayerMatrix::LayerMatrix() {
  rows_.fill(kAllLayers);
  names_[0] = "Default";
}

bool LayerMatrix::Meet(int a, int b) const {
  if (!InRange(a) || !InRange(b)) return false;
  return (rows_[static_cast<std::size_t>(a)] >> b) & 1u;
}

void LayerMatrix::SetMeet(int a, int b, bool meet) {
  if (!InRange(a) || !InRange(b)) return;
  auto& ra = rows_[static_cast<std::size_t>(a)];
  auto& rb = rows_[static_cast<std::size_t>(b)];
  // Clearing the pair 8, 9 takes bit 9 from row 8 (leaving 0xFFFFFDFF if it was full) and bit 8
  // from row 9 (0xFFFFFEFF). With a equal to b both references are the same row, and the second
  // write changes nothing.
  if (meet) {
    ra |= 1u << b;
    rb |= 1u << a;
  } else {
    ra &= ~(1u << b);
    rb &= ~(1u << a);
  }
}

void LayerMatrix::Reset() { rows_.fill(kAllLayers); }

LayerMask LayerMatrix::MaskOf(int layer) const { return InRange(layer) ? rows_[static_cast<std::size_t>(layer)] : 0u; }

int LayerMatrix::LayerByName(std::string_view name) const {
  // Unnamed layers hold an empty string, so without this test an empty name would match the first
  // of them.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (names_[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

const std::string& LayerMatrix::NameOf(int layer) const {
  static const std::string none;
  return InRange(layer) ? names_[static_cast<std::size_t>(layer)] : none;
}

bool LayerMatrix::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("expected an object with \"names\" and \"ignore\"");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "names" && it.key() != "ignore")
      return fail("$." + it.key() + ": expected only the keys \"names\" and \"ignore\"");

  // Starts with every pair meeting, so pairs switched off earlier meet again unless the document
  // lists them.
  LayerMatrix next;
  if (doc.contains("names")) {
    const auto& names = doc["names"];
    if (!names.is_object()) return fail("\"names\" must map layer numbers to names");
    for (auto it = names.begin(); it != names.end(); ++it) {
      int layer = -1;
      try {
        std::size_t used = 0;
        layer = std::stoi(it.key(), &used);
        // stoi stops at the first character it can't use: "8x" gives 8 with used = 1, and the size
        // test rejects it.
        if (used != it.key().size()) layer = -1;
      } catch (const std::exception&) {
        layer = -1;
      }
      if (!InRange(layer)) return fail("\"names\": \"" + it.key() + "\" is not a layer number from 0 to 31");
      if (!it.value().is_string() || it.value().get<std::string>().empty())
        return fail("\"names\"." + it.key() + " must be a non-empty string");
      next.names_[static_cast<std::size_t>(layer)] = it.value().get<std::string>();
    }
  } else {
    // Without "names" the current names carry over, so the pairs below can still refer to them.
    next.names_ = names_;
  }
  if (doc.contains("ignore")) {
    const auto& pairs = doc["ignore"];
    if (!pairs.is_array()) return fail("\"ignore\" must be a list of layer pairs");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& pair = pairs[i];
      const std::string where = "\"ignore\"[" + std::to_string(i) + "]";
      if (!pair.is_array() || pair.size() != 2) return fail(where + " must be a pair [a, b]");
      int layers[2];
      for (std::size_t k = 0; k < 2; ++k) {
        const auto& v = pair[k];
        if (v.is_number_integer()) layers[k] = v.get<int>();
        else if (v.is_string()) layers[k] = next.LayerByName(v.get<std::string>());
        else layers[k] = -1;
        if (!InRange(layers[k])) return fail(where + ": " + v.dump() + " is not a layer number or name");
      }
      next.SetMeet(layers[0], layers[1], false);
    }
  }
  *this = next;
  return true;
}

void LayerMatrix::LoadFromContent() {
  const auto path = SafeContentPath("physics/layers.json");
  if (!path) return;
  const auto text = ReadTextFile(*path);
  if (!text) return;  // no file: every pair meets
  std::string error;
  if (!Parse(*text, &error)) Log::Error("physics/layers.json: " + error + "; every layer pair meets");
}

}  // namespace engine
