// RGBA8 pictures on the CPU: sprites, the font atlas and captured frames. Rows run top to bottom.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/color.h"

namespace engine {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  Bitmap() = default;
  Bitmap(int w, int h, Color fill = {0, 0, 0, 0});
  bool Empty() const { return width <= 0 || height <= 0; }
  // x from the left, y from the top; out of range reads transparent black and writes nothing.
  Color At(int x, int y) const;
  void Set(int x, int y, const Color& c);
};

// The next smaller level of a texture's mip chain: max(1, width / 2) by max(1, height / 2), each
// pixel the rounded mean of the block of two by two it covers (one by two, or two by one, where a
// side is already a single pixel; an odd side's last row or column folds into the block before).
// The renderer builds its chains with this rather than asking the driver, which on a software
// driver costs more than the rest of a frame.
Bitmap HalfSize(const Bitmap& image);

// Writes a PNG; false with a reason when the file cannot be written.
bool WritePng(const std::string& path, const Bitmap& image, std::string* error = nullptr);
// Reads a PNG (or any picture stb_image reads) as RGBA; nullopt when it cannot.
std::optional<Bitmap> ReadPng(const std::string& path);

}  // namespace engine
