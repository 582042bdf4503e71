/*
 * Loads a TrueType font, bakes two character ranges into one coverage atlas and turns text into
 * textured quads. Load packs the glyphs, records the line metrics at the baked size and stores the
 * atlas as a white bitmap with coverage in alpha. Layout decodes the text, measures its lines,
 * then places each glyph from the packed table, scaling from baked pixels to the asked size. Load
 * and the glyph lookup must walk the ranges in the same order, because a glyph's place in the
 * table follows from it.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "engine/runtime/log.h"

namespace engine {
namespace {

// Glyphs are baked once at this height and scaled for every other: text of size 28 uses a unit of
// 28 / 56 = 0.5.
constexpr float kBakePixels = 56.0f;
constexpr int kAtlasSize = 1024;
struct Range {
  int first, count;
};
// Codes 32 to 126 and 160 to 255, 191 table entries in all. The gap between them holds control
// codes.
constexpr Range kRanges[] = {{32, 95}, {160, 96}};

}  // namespace

// The font info keeps pointers into the ttf bytes, so those bytes must stay unchanged for as long
// as it is used.
struct Font::Impl {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  std::vector<stbtt_packedchar> chars;  // both ranges, one after the other
  float ascent = 0, descent = 0, lineGap = 0;  // in baked pixels

  // Index into the joined table: 'A' (65) gives 0 + 65 - 32 = 33, and 160, the first of the second
  // range, gives 95 + 160 - 160 = 95.
  const stbtt_packedchar* Glyph(char32_t c) const {
    int base = 0;
    for (const Range& r : kRanges) {
      if (c >= static_cast<char32_t>(r.first) && c < static_cast<char32_t>(r.first + r.count))
        return &chars[static_cast<std::size_t>(base + static_cast<int>(c) - r.first)];
      base += r.count;
    }
    return nullptr;
  }
};

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Font::~Font() = default;

std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = b;
    if (b < 0x80) extra = 0;
    else if ((b & 0xE0) == 0xC0) extra = 1, c = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) extra = 2, c = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) extra = 3, c = b & 0x07;
    else extra = -1;
    // The sign test comes first, so the -1 of a bad lead byte is never cast to an unsigned length.
    // A sequence cut off by the end of the text also fails.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (cb & 0xC0) == 0x80;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      c = (c << 6) | (cb & 0x3F);
    }
    // Skipping one byte, not the whole expected sequence, keeps a good character after a broken
    // lead: C3 41 gives U+FFFD and then 'A'.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::unique_ptr<Font> Font::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->impl_ = std::make_unique<Impl>();
  Impl& f = *font->impl_;
  f.ttf.assign(std::istreambuf_iterator<char>(in), {});
  if (f.ttf.empty() || !stbtt_InitFont(&f.info, f.ttf.data(), stbtt_GetFontOffsetForIndex(f.ttf.data(), 0))) {
    if (error) *error = path + " is not a font stb_truetype reads";
    return nullptr;
  }
  std::vector<unsigned char> coverage(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr)) {
    if (error) *error = "cannot start packing the font atlas";
    return nullptr;
  }
  int total = 0;
  for (const Range& r : kRanges) total += r.count;
  f.chars.resize(static_cast<std::size_t>(total));
  int base = 0;
  bool packed = true;
  for (const Range& r : kRanges) {
    // The call stands left of && so that a failure in one range does not skip packing the next.
    packed = stbtt_PackFontRange(&pack, f.ttf.data(), 0, kBakePixels, r.first, r.count, &f.chars[static_cast<std::size_t>(base)]) && packed;
    base += r.count;
  }
  stbtt_PackEnd(&pack);
  if (!packed) {
    if (error) *error = "the font's glyphs do not fit the atlas";
    return nullptr;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
  // This scale makes ascent minus descent equal the baked height, so a line without its gap is
  // exactly `size` units high in Layout.
  const float scale = stbtt_ScaleForPixelHeight(&f.info, kBakePixels);
  f.ascent = ascent * scale;
  f.descent = descent * scale;
  f.lineGap = gap * scale;

  // The packer fills from the top; claim a small solid block in the bottom-right corner if free.
  constexpr int kSolid = 4;
  // The test covers 6 by 6 pixels, two more than the block on its inner sides, so the block does
  // not touch a glyph. The UV is the block's centre, 1022 / 1024, where filtering reads full
  // coverage only.
  bool free = true;
  for (int y = kAtlasSize - kSolid - 2; y < kAtlasSize && free; ++y)
    for (int x = kAtlasSize - kSolid - 2; x < kAtlasSize; ++x)
      if (coverage[static_cast<std::size_t>(y) * kAtlasSize + x] != 0) free = false;
  if (free) {
    for (int y = kAtlasSize - kSolid; y < kAtlasSize; ++y)
      for (int x = kAtlasSize - kSolid; x < kAtlasSize; ++x) coverage[static_cast<std::size_t>(y) * kAtlasSize + x] = 255;
    font->solidUv_ = glm::vec2(kAtlasSize - kSolid / 2.0f) / static_cast<float>(kAtlasSize);
  }
  auto atlas = std::make_shared<Bitmap>(kAtlasSize, kAtlasSize, Color{1, 1, 1, 0});
  for (std::size_t i = 0; i < coverage.size(); ++i) atlas->rgba[i * 4 + 3] = coverage[i];
  font->atlas_ = std::move(atlas);
  return font;
}

// The result is kept even when it is null, so a missing font is tried and logged once. The message
// is that of the last path tried.
const Font* Font::Default() {
  static const std::unique_ptr<Font> font = [] {
    std::string error;
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
      if (auto f = Load(path, &error)) return f;
    Log::Error("No font for text: " + error);
    return std::unique_ptr<Font>();
  }();
  return font.get();
}

glm::vec2 Font::Layout(std::string_view text, float size, float alignX, std::vector<Quad>* out) const {
  const Impl& f = *impl_;
  const float unit = size / kBakePixels;  // layout units per baked pixel
  const float lineAdvance = (f.ascent - f.descent + f.lineGap) * unit;
  const std::vector<char32_t> chars = DecodeUtf8(text);

  // Split into lines and measure each.
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // [begin, end) into chars
  std::size_t start = 0;
  // Running one step past the end closes the last line. Empty text therefore has one empty line,
  // and "a\n" has two.
  for (std::size_t i = 0; i <= chars.size(); ++i)
    if (i == chars.size() || chars[i] == U'\n') {
      lines.push_back({start, i});
      start = i + 1;
    }
  // '?' lies in the first range, so the result is never null. Both passes use this lookup, which
  // keeps measured widths and drawn glyphs in step.
  const auto glyphOf = [&](char32_t c) {
    const stbtt_packedchar* g = f.Glyph(c);
    return g ? g : f.Glyph(U'?');
  };
  std::vector<float> widths;
  float widest = 0;
  for (auto [b, e] : lines) {
    float w = 0;
    for (std::size_t i = b; i < e; ++i) w += glyphOf(chars[i])->xadvance * unit;
    widths.push_back(w);
    widest = std::max(widest, w);
  }
  const float height = lineAdvance * static_cast<float>(lines.size()) - f.lineGap * unit;
  if (out) {
    for (std::size_t li = 0; li < lines.size(); ++li) {
      float penX = (widest - widths[li]) * std::clamp(alignX, 0.0f, 1.0f) / unit;  // in baked pixels
      // Layout has y up with the origin at the bottom, while stb_truetype has y down, hence the
      // subtraction of q.y1 for the lower edge and q.y0 for the upper.
      const float baseline = height - f.ascent * unit - lineAdvance * static_cast<float>(li);
      for (std::size_t i = lines[li].first; i < lines[li].second; ++i) {
        const stbtt_packedchar* g = glyphOf(chars[i]);
        const int index = static_cast<int>(g - f.chars.data());
        float x = penX, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(f.chars.data(), kAtlasSize, kAtlasSize, index, &x, &y, &q, 0);
        // A space has no area and adds no quad, but still moves the pen.
        if (q.x1 > q.x0 && q.y1 > q.y0)
          out->push_back({{q.x0 * unit, baseline - q.y1 * unit}, {q.x1 * unit, baseline - q.y0 * unit}, {q.s0, q.t0}, {q.s1, q.t1}});
        penX = x;
      }
    }
  }
  return {widest, std::max(height, 0.0f)};
}

}  // namespace engine
