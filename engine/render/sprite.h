// Sprites: pictures for UI images. Built in: "White" (a plain white square), "Circle",
// "Rounded" (a rounded rectangle that stretches without bending its corners), and "SwitchOff" /
// "SwitchOn" (an on/off switch, twice as wide as high, drawn in its own colours). Any other name is
// read from content/sprites/<name>.png on first use. Lookups are safe from a loader thread.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/bitmap.h"
#include "engine/serialize/codec.h"

namespace engine {

struct Sprite {
  std::string name;
  std::shared_ptr<const Bitmap> pixels;
  // Nine-slice borders in the picture's pixels (left, bottom, right, top): the corners keep their
  // size when the sprite is stretched. All zero stretches the whole picture.
  glm::vec4 border{0.0f};
};

class SpriteLibrary {
 public:
  static std::shared_ptr<const Sprite> Find(std::string_view name);
  static void Add(std::shared_ptr<const Sprite> sprite);  // adds or replaces by name
};

// A field that names a sprite; empty draws as "White".
struct SpriteKey {
  std::shared_ptr<const Sprite> sprite;
  SpriteKey() = default;
  SpriteKey(std::shared_ptr<const Sprite> s) : sprite(std::move(s)) {}
  static SpriteKey Named(std::string_view name) { return SpriteKey(SpriteLibrary::Find(name)); }
  const Sprite* Get() const { return sprite.get(); }
  explicit operator bool() const { return static_cast<bool>(sprite); }
  bool operator==(const SpriteKey& o) const { return sprite == o.sprite; }
};

template <>
struct Codec<SpriteKey> {
  static void Read(SpriteKey& v, const Json& j, ReadContext& ctx);
  static Json Write(const SpriteKey& v, WriteContext&) { return v.sprite ? Json(v.sprite->name) : Json(nullptr); }
};

}  // namespace engine
