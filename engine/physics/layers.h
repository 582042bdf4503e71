// Which object layers meet. Every object has a layer from 0 to 31; two colliders take part in
// contacts, triggers and pushes only when their layers meet. Ray casts filter by a LayerMask instead.
//
// The matrix is data: content/physics/layers.json, for example
//   { "names": { "0": "Default", "8": "Bull", "9": "Ragdoll" },
//     "ignore": [ ["Bull", "Ragdoll"], [9, 9] ] }
// "names" gives layers names (optional); "ignore" lists the pairs that do not meet, by name or
// number. Every other pair meets. Without the file every pair meets.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = std::uint32_t;                    // bit n set: layer n is included
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;

class LayerMatrix {
 public:
  LayerMatrix();  // every pair meets; layer 0 is named "Default"

  bool Meet(int a, int b) const;            // false for a layer outside 0..31
  void SetMeet(int a, int b, bool meet);    // symmetric; out-of-range layers are ignored
  void Reset();                             // back to every pair meeting, names kept
  LayerMask MaskOf(int layer) const;        // the layers that meet `layer`

  // The layer called `name`, or -1.
  int LayerByName(std::string_view name) const;
  const std::string& NameOf(int layer) const;  // "" when unnamed or out of range

  // Replaces names and pairs from JSON text. On a malformed document nothing changes and
  // `error` (when given) says what is wrong.
  bool Parse(std::string_view json, std::string* error = nullptr);
  // Reads content/physics/layers.json when present. A missing file keeps the default; a bad
  // one logs an error and keeps the default.
  void LoadFromContent();

 private:
  std::array<LayerMask, kLayerCount> rows_{};
  std::array<std::string, kLayerCount> names_{};
};

}  // namespace engine
