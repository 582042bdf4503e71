/*
 * Paints the built-in sprites in code, reads others from PNG files on demand and keeps them in one
 * table by name. Find and Add both reach the table through Lib(), whose first call paints the
 * built-ins, and hold its mutex while they use it. Find records hits and misses alike, so a name
 * costs at most one file read. The JSON codec resolves names through the same path.
 */
#include "engine/render/sprite.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/runtime/content.h"

namespace engine {
namespace {

// A shape given by a signed distance (negative inside), drawn anti-aliased in white.
template <class F>
std::shared_ptr<const Bitmap> Shape(int size, F&& distance) {
  auto b = std::make_shared<Bitmap>(size, size, Color{1, 1, 1, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = distance(x + 0.5f, y + 0.5f);
      // Alpha approximates the pixel's coverage: 0.5 when the edge runs through its centre (d =
      // 0), 1 from half a pixel inside, 0 from half a pixel outside.
      b->Set(x, y, {1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f)});
    }
  return b;
}

// An on/off switch, 2:1: a rounded track with a round knob. Off: a grey track, the knob at the
// left. On: a green track, the knob at the right. Drawn in colour; leave the image's tint white.
std::shared_ptr<const Bitmap> Switch(bool on) {
  constexpr int w = 128, h = 64;
  auto b = std::make_shared<Bitmap>(w, h, Color{1, 1, 1, 0});
  const Color track = on ? Color{0.2f, 0.78f, 0.3f, 1.0f} : Color{0.42f, 0.42f, 0.47f, 1.0f};
  const Color knob = on ? Color{1, 1, 1, 1} : Color{0.86f, 0.86f, 0.88f, 1.0f};
  const float knobX = on ? 96.0f : 32.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // Nearest point on the centre line from x = 32 to 96. Between the two only height counts,
      // which gives straight sides; past them the distance to the end point rounds the ends.
      const float along = std::clamp(px, 32.0f, 96.0f);
      const float trackD = std::hypot(px - along, py - 32.0f) - 31.0f;  // a capsule
      const float knobD = std::hypot(px - knobX, py - 32.0f) - 24.0f;
      const float trackA = std::clamp(0.5f - trackD, 0.0f, 1.0f), knobA = std::clamp(0.5f - knobD, 0.0f, 1.0f);
      Color c = track;
      // The knob changes colour but not alpha: its radius of 24 lies inside the track's 31 around
      // the same end point.
      c.r += (knob.r - c.r) * knobA;
      c.g += (knob.g - c.g) * knobA;
      c.b += (knob.b - c.b) * knobA;
      c.a = trackA;
      b->Set(x, y, c);
    }
  return b;
}

struct Library {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites;
  std::map<std::string, bool, std::less<>> missing;  // content names already looked for in vain

  Library() {
    auto add = [&](std::string name, std::shared_ptr<const Bitmap> px, glm::vec4 border) {
      sprites[name] = std::make_shared<const Sprite>(Sprite{name, std::move(px), border});
    };
    add("White", std::make_shared<Bitmap>(4, 4, Color::White()), glm::vec4(0.0f));
    add("Circle", Shape(64, [](float x, float y) { return std::hypot(x - 32.0f, y - 32.0f) - 31.0f; }), glm::vec4(0.0f));
    add("Rounded", Shape(64, [](float x, float y) {
          // h = 32 - 20 - 1 = 11, so the shape reaches 11 + 20 = 31 from the centre. Its corners
          // curve within 21 pixels of each side, inside the border of 24.
          const float r = 20.0f, h = 32.0f - r - 1.0f;
          const float qx = std::max(std::abs(x - 32.0f) - h, 0.0f), qy = std::max(std::abs(y - 32.0f) - h, 0.0f);
          return std::hypot(qx, qy) - r;
        }), glm::vec4(24.0f));
    add("SwitchOff", Switch(false), glm::vec4(0.0f));
    add("SwitchOn", Switch(true), glm::vec4(0.0f));
  }
};

Library& Lib() {
  static Library lib;
  return lib;
}

bool PlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ';
  });
}

}  // namespace

std::shared_ptr<const Sprite> SpriteLibrary::Find(std::string_view name) {
  Library& lib = Lib();
  // Held through the PNG read too, so threads asking for one new name at once share a single read
  // and get the same pointer, which SpriteKey's equality compares.
  std::lock_guard lock(lib.mutex);
  if (auto it = lib.sprites.find(name); it != lib.sprites.end()) return it->second;
  if (lib.missing.count(name) || !PlainName(name)) return nullptr;
  // Only plain names reach the file system, and only inside the content folder.
  const auto path = SafeContentPath("sprites/" + std::string(name) + ".png");
  auto px = path ? ReadPng(*path) : std::nullopt;
  if (!px) {
    lib.missing[std::string(name)] = true;
    return nullptr;
  }
  auto sprite = std::make_shared<const Sprite>(Sprite{std::string(name), std::make_shared<const Bitmap>(std::move(*px)), glm::vec4(0.0f)});
  lib.sprites[std::string(name)] = sprite;
  return sprite;
}

void SpriteLibrary::Add(std::shared_ptr<const Sprite> sprite) {
  if (!sprite || !sprite->pixels) return;
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  lib.missing.erase(sprite->name);
  // Holders of a replaced sprite keep the old one; later lookups get the new.
  lib.sprites[sprite->name] = std::move(sprite);
}

void Codec<SpriteKey>::Read(SpriteKey& v, const Json& j, ReadContext& ctx) {
  v = {};
  if (j.is_null()) return;
  if (!j.is_string()) ctx.Fail("a sprite name (string) or null");
  v = SpriteKey::Named(j.get<std::string>());
  if (!v) ctx.Fail("a built-in sprite (White, Circle, Rounded, SwitchOff, SwitchOn) or one in content/sprites/, not '" + j.get<std::string>() + "'");
}

}  // namespace engine
