// Object tags as interned ids: each distinct tag text gets a small number once, and objects keep
// the number. Comparing two tags is comparing two integers, and the scene keeps its objects in one
// list per tag, so finding the objects of a tag never walks the scene.
//
//   inline const engine::Tag Car{"Car"};       // interned once, at start-up
//   if (other.GetObject().CompareTag(Car)) ...  // one integer compare
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Tag {
 public:
  constexpr Tag() = default;  // "Untagged"
  explicit Tag(std::string_view text);  // interns the text
  static Tag FromId(std::uint32_t id) { return Tag(id, 0); }
  // The tag with that text if any object or code has used it; the untagged tag's id otherwise
  // never matches it, so callers can compare without interning text that names nothing.
  static Tag Existing(std::string_view text, bool& known);

  std::uint32_t Id() const { return id_; }
  const std::string& Text() const;
  operator std::string_view() const { return Text(); }  // NOLINT: tags read as their text
  const char* c_str() const { return Text().c_str(); }
  bool operator==(const Tag&) const = default;

  static constexpr std::uint32_t kUntagged = 0;

 private:
  Tag(std::uint32_t id, int) : id_(id) {}
  std::uint32_t id_ = kUntagged;
};

}  // namespace engine
