/*
 * Holds RGBA pixels in one byte array, shrinks them for mip levels and moves them to and from PNG
 * files through the stb libraries. Colours enter and leave as floats from 0 to 1 and are stored as
 * bytes. The sides and the byte vector are public, so HalfSize and WritePng check that they agree
 * before using them together; At and Set check only the coordinates.
 */
#include "engine/render/bitmap.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace engine {
namespace {
// Rounds to the nearest byte: 0.5 gives 127.5 and so 128. NaN and both infinities become 0 first,
// since clamp lets NaN through and lround has no defined result for it.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

Bitmap::Bitmap(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  // The fill's four bytes once, then copied: a glyph atlas or a captured frame has millions.
  const std::uint8_t pixel[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  // Widened before multiplying, so a large picture does not overflow int.
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  rgba.resize(pixels * 4);
  if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 0) return;  // resize made zeros
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&rgba[i * 4], pixel, 4);
}

Color Bitmap::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Bitmap::Set(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Bitmap HalfSize(const Bitmap& image) {
  if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) return {};
  Bitmap out;  // every byte is written below
  out.width = std::max(1, image.width / 2);
  out.height = std::max(1, image.height / 2);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  // Source rows or columns [first, last] for output row or column i: two of them, a single one on a
  // side of one pixel, and three at an odd side's end.
  const auto first = [](int i, int inSize) { return std::min(2 * i, inSize - 1); };
  // Width 5 gives two output columns: the first covers source 0 to 1, the last 2 to 4. On a side
  // of one pixel the minimum holds both ends at 0.
  const auto last = [](int i, int outSize, int inSize) { return i == outSize - 1 ? inSize - 1 : std::min(2 * i + 1, inSize - 1); };
  const std::size_t inStride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    const int y0 = first(y, image.height), y1 = last(y, out.height, image.height);
    std::uint8_t* q = &out.rgba[static_cast<std::size_t>(y) * out.width * 4];
    for (int x = 0; x < out.width; ++x, q += 4) {
      const int x0 = first(x, image.width), x1 = last(x, out.width, image.width);
      const std::uint8_t* row = &image.rgba[static_cast<std::size_t>(y0) * inStride + static_cast<std::size_t>(x0) * 4];
      if (y1 == y0 + 1 && x1 == x0 + 1) {  // the usual two by two
        // Adding 2 before the shift rounds the mean: four bytes of 255 give 1022 >> 2, which is
        // 255 and still fits.
        for (int c = 0; c < 4; ++c)
          q[c] = static_cast<std::uint8_t>((row[c] + row[4 + c] + row[inStride + c] + row[inStride + 4 + c] + 2) >> 2);
        continue;
      }
      // Half the count rounds the division: a 3 by 1 picture with values 10, 20 and 21 sums to 51
      // and gives (51 + 1) / 3 = 17.
      const unsigned count = static_cast<unsigned>((y1 - y0 + 1) * (x1 - x0 + 1));
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int sy = 0; sy <= y1 - y0; ++sy)
          for (int sx = 0; sx <= x1 - x0; ++sx) sum += row[static_cast<std::size_t>(sy) * inStride + static_cast<std::size_t>(sx) * 4 + c];
        q[c] = static_cast<std::uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

bool WritePng(const std::string& path, const Bitmap& image, std::string* error) {
  if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    if (error) *error = "the picture is empty";
    return false;
  }
  // Encoded in memory, then written and closed with every step checked: a full disk, or a
  // device like /dev/full, refuses the bytes only when they are flushed.
  std::string png;
  const auto append = [](void* into, void* data, int size) {
    static_cast<std::string*>(into)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (error) *error = "the picture cannot be encoded";
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // The flush runs even after a short write, and its result cannot turn an earlier failure into
  // success.
  ok = file && std::fflush(file) == 0 && ok;
  // Saved before fclose, which can overwrite errno; the later value serves only when nothing was
  // recorded before.
  const int savedErrno = errno;
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) {
    const int e = savedErrno ? savedErrno : errno;
    if (error) *error = std::string("cannot write ") + path + (e ? std::string(": ") + std::strerror(e) : "");
    return false;
  }
  return true;
}

std::optional<Bitmap> ReadPng(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // Four channels are forced whatever the file holds. With STBI_ONLY_PNG only the PNG decoder is
  // compiled in, so other formats end in nullopt. The buffer belongs to stb and is freed after the
  // copy.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return std::nullopt;
  Bitmap out;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return out;
}

}  // namespace engine
