// A font baked into an atlas with stb_truetype: the glyphs of ASCII and Latin-1, white with the
// glyph's coverage in alpha. Layout is on the CPU and needs no GPU; 3D text and UI labels share it.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/bitmap.h"

namespace engine {

class Font {
 public:
  // DejaVu Sans Bold from the system's fonts, loaded on first use; nullptr (and one error line)
  // when the file is missing.
  static const Font* Default();
  static std::unique_ptr<Font> Load(const std::string& path, std::string* error = nullptr);
  ~Font();

  struct Quad {
    glm::vec2 min, max;      // x right, y up
    glm::vec2 uvMin, uvMax;  // uvMin at the glyph's top-left in the atlas
  };
  // Lays out UTF-8 text, lines `size` units high, "\n" breaking lines, each line placed at
  // `alignX` (0 left, 0.5 centre, 1 right) of the widest. Quads go to `out` (if given) relative to
  // the block's bottom-left corner; returns the block's width and height.
  glm::vec2 Layout(std::string_view text, float size, float alignX, std::vector<Quad>* out) const;
  glm::vec2 Measure(std::string_view text, float size) const { return Layout(text, size, 0.0f, nullptr); }
  const std::shared_ptr<const Bitmap>& Atlas() const { return atlas_; }
  // A spot of full coverage in the atlas, so plain shapes can be drawn with the same texture as
  // text and share its batch; (-1, -1) when the atlas has no room for one.
  glm::vec2 SolidUv() const { return solidUv_; }

 private:
  glm::vec2 solidUv_{-1.0f, -1.0f};
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<const Bitmap> atlas_;
};

// Decodes UTF-8; malformed bytes come out as U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace engine
