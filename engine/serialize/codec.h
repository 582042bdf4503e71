// How one field kind is read from and written to JSON. Codec<T> is specialised per C++ type;
// a subsystem with its own field kinds (an enum, an asset key) specialises it in its header.
#pragma once
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/color.h"
#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine {

using Json = nlohmann::json;

class Template;

// Tests whether a registered component type is a T without making one: the type's probe throws a
// pointer to itself, which a `catch (T*)` accepts exactly when the type derives from T. This lets
// a file be checked on a loader thread, where no component may be constructed.
using TypeProbe = void (*)();
template <class T>
bool ProbeIs(TypeProbe probe) {
  if (!probe) return false;
  try {
    probe();
  } catch (T*) {
    return true;
  } catch (...) {
  }
  return false;
}

// What a codec may ask of the loader. The loader tracks the JSON path for error messages.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  // Stops the load with one error naming the file, the JSON path and what was expected.
  [[noreturn]] virtual void Fail(const std::string& expected) = 0;
  // Enter and leave an element for the error path: "[3]" or ".name".
  virtual void Push(const std::string& segment) = 0;
  virtual void Pop() = 0;
  // A reference by path inside the same file; `assign` runs once every object exists and gets
  // the resolved object (never null: an unresolved path fails the load).
  virtual void ResolveObject(const std::string& path, std::function<void(Object&)> assign) = 0;
  // Same for a component of a type: `accept` returns false when the object has no such component.
  virtual void ResolveComponent(const std::string& path, std::function<bool(Object&)> assign,
                                const char* typeName) = 0;
  // Same, with a test of the target's registered component types, so the reference can be checked
  // before any object exists. Contexts that build objects may ignore `isA`.
  virtual void ResolveComponentOf(const std::string& path, const char* typeName, bool (*isA)(TypeProbe),
                                  std::function<bool(Object&)> assign) {
    (void)isA;
    ResolveComponent(path, std::move(assign), typeName);
  }
  // A template named by catalogue key in a field: a loader checking a file reads it now, so that a
  // broken template fails the file that names it. The default does nothing.
  virtual void PreloadTemplate(const std::string& key) { (void)key; }
};

class WriteContext {
 public:
  virtual ~WriteContext() = default;
  virtual std::string PathOf(const Object& object) = 0;  // "" when outside the written tree
};

template <class T, class Enable = void>
struct Codec;  // specialise: static void Read(T&, const Json&, ReadContext&); static Json Write(const T&, WriteContext&)

struct FieldCodec {
  virtual ~FieldCodec() = default;
  virtual void Read(void* field, const Json& value, ReadContext& ctx) const = 0;
  virtual Json Write(const void* field, WriteContext& ctx) const = 0;
  // Reads `value` into a scratch value of the field's type, to check a file before building it.
  virtual void Check(const Json& value, ReadContext& ctx) const {
    (void)value;
    (void)ctx;
  }
  // A copy of the field's value, kept to be given to fields of the same kind with Assign in place
  // of reading the same data again; null for a kind that cannot be copied.
  virtual std::shared_ptr<const void> Keep(const void* field) const {
    (void)field;
    return nullptr;
  }
  virtual void Assign(void* field, const void* kept) const {
    (void)field;
    (void)kept;
  }
};

// Counts the changes of what a name read by a codec stands for outside the file (a mesh of the
// library replaced under its name): values kept from an earlier read are read again after one.
struct NamedValues {
  static inline std::atomic<std::uint64_t> revision{0};
  static void Changed() { revision.fetch_add(1, std::memory_order_relaxed); }
};

template <class T>
struct TypedCodec final : FieldCodec {
  void Read(void* field, const Json& value, ReadContext& ctx) const override {
    Codec<T>::Read(*static_cast<T*>(field), value, ctx);
  }
  Json Write(const void* field, WriteContext& ctx) const override { return Codec<T>::Write(*static_cast<const T*>(field), ctx); }
  void Check(const Json& value, ReadContext& ctx) const override {
    if constexpr (std::is_default_constructible_v<T>) {
      T scratch{};
      Codec<T>::Read(scratch, value, ctx);
    }
  }
  std::shared_ptr<const void> Keep(const void* field) const override {
    if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>) return std::make_shared<const T>(*static_cast<const T*>(field));
    else return nullptr;
  }
  void Assign(void* field, const void* kept) const override {
    if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>) *static_cast<T*>(field) = *static_cast<const T*>(kept);
  }
};

// RAII path segment.
struct PathScope {
  PathScope(ReadContext& c, const std::string& s) : ctx(c) { ctx.Push(s); }
  ~PathScope() { ctx.Pop(); }
  ReadContext& ctx;
};

template <>
struct Codec<bool> {
  static void Read(bool& v, const Json& j, ReadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("a truth value (true or false)");
    v = j.get<bool>();
  }
  static Json Write(const bool& v, WriteContext&) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(T& v, const Json& j, ReadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail("an integer");
    if constexpr (std::is_signed_v<T>) {
      if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        ctx.Fail("an integer in range");
      const auto x = j.get<std::int64_t>();
      if (x < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          x > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        ctx.Fail("an integer in range");
      v = static_cast<T>(x);
    } else {
      if (j.is_number_integer() && !j.is_number_unsigned() && j.get<std::int64_t>() < 0) ctx.Fail("a non-negative integer");
      const auto x = j.get<std::uint64_t>();
      if (x > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) ctx.Fail("an integer in range");
      v = static_cast<T>(x);
    }
  }
  static Json Write(const T& v, WriteContext&) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(T& v, const Json& j, ReadContext& ctx) {
    if (!j.is_number()) ctx.Fail("a number");
    const double x = j.get<double>();
    if (!std::isfinite(x)) ctx.Fail("a finite number");
    if constexpr (sizeof(T) < sizeof(double))
      if (std::abs(x) > static_cast<double>(std::numeric_limits<T>::max())) ctx.Fail("a number in the range of a float");
    v = static_cast<T>(x);
  }
  static Json Write(const T& v, WriteContext&) { return v; }
};

template <>
struct Codec<std::string> {
  static void Read(std::string& v, const Json& j, ReadContext& ctx) {
    if (!j.is_string()) ctx.Fail("a string");
    v = j.get<std::string>();
  }
  static Json Write(const std::string& v, WriteContext&) { return v; }
};

// The JSON path segment of a list item, "[i]". Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict, its bug 105329) on IndexSegment(i).
inline std::string IndexSegment(std::size_t i) {
  std::string segment(1, '[');
  segment += std::to_string(i);
  segment += ']';
  return segment;
}

namespace detail {
inline std::array<float, 4> ReadFloats(const Json& j, ReadContext& ctx, std::size_t minN, std::size_t maxN,
                                       const char* expected) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) ctx.Fail(expected);
  std::array<float, 4> out{0, 0, 0, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    PathScope scope(ctx, IndexSegment(i));
    Codec<float>::Read(out[i], j[i], ctx);
  }
  return out;
}
}  // namespace detail

template <>
struct Codec<Vec3> {
  static void Read(Vec3& v, const Json& j, ReadContext& ctx) {
    const auto f = detail::ReadFloats(j, ctx, 3, 3, "a 3-vector [x, y, z]");
    v = {f[0], f[1], f[2]};
  }
  static Json Write(const Vec3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct Codec<glm::vec2> {
  static void Read(glm::vec2& v, const Json& j, ReadContext& ctx) {
    const auto f = detail::ReadFloats(j, ctx, 2, 2, "a 2-vector [x, y]");
    v = {f[0], f[1]};
  }
  static Json Write(const glm::vec2& v, WriteContext&) { return Json::array({v.x, v.y}); }
};

// Rotations are written as Euler angles in degrees [x, y, z].
template <>
struct Codec<Quat> {
  static void Read(Quat& v, const Json& j, ReadContext& ctx) {
    const auto f = detail::ReadFloats(j, ctx, 3, 3, "a rotation as Euler angles [x, y, z] in degrees");
    v = FromEuler({f[0], f[1], f[2]});
  }
  static Json Write(const Quat& v, WriteContext&) {
    const Vec3 e = ToEuler(v);
    return Json::array({e.x, e.y, e.z});
  }
};

// Colours are [r, g, b] or [r, g, b, a], each 0 to 1.
template <>
struct Codec<Color> {
  static void Read(Color& v, const Json& j, ReadContext& ctx) {
    const auto f = detail::ReadFloats(j, ctx, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
    v = {f[0], f[1], f[2], j.size() == 4 ? f[3] : 1.0f};
  }
  static Json Write(const Color& v, WriteContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class T>
struct Codec<std::vector<T>> {
  static void Read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) ctx.Fail("a list");
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      PathScope scope(ctx, IndexSegment(i));
      Codec<T>::Read(v[i], j[i], ctx);
    }
  }
  static Json Write(const std::vector<T>& v, WriteContext& ctx) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(Codec<T>::Write(x, ctx));
    return out;
  }
};

// std::vector<bool> hands out proxies, not bool&.
template <>
struct Codec<std::vector<bool>> {
  static void Read(std::vector<bool>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) ctx.Fail("a list");
    v.assign(j.size(), false);
    for (std::size_t i = 0; i < j.size(); ++i) {
      PathScope scope(ctx, IndexSegment(i));
      bool b = false;
      Codec<bool>::Read(b, j[i], ctx);
      v[i] = b;
    }
  }
  static Json Write(const std::vector<bool>& v, WriteContext&) {
    Json out = Json::array();
    for (bool b : v) out.push_back(b);
    return out;
  }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static void Read(std::array<T, N>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array() || j.size() != N) ctx.Fail("a list of exactly " + std::to_string(N) + " elements");
    for (std::size_t i = 0; i < N; ++i) {
      PathScope scope(ctx, IndexSegment(i));
      Codec<T>::Read(v[i], j[i], ctx);
    }
  }
  static Json Write(const std::array<T, N>& v, WriteContext& ctx) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(Codec<T>::Write(x, ctx));
    return out;
  }
};

// A reference to an object of the same file, by its path from the file's root ("Rig/Bull"); null for none.
template <>
struct Codec<Ref<Object>> {
  static void Read(Ref<Object>& v, const Json& j, ReadContext& ctx) {
    v.Reset();
    if (j.is_null()) return;
    if (!j.is_string()) ctx.Fail("an object path (string) or null");
    ctx.ResolveObject(j.get<std::string>(), [&v](Object& o) { v = Ref<Object>(&o); });
  }
  static Json Write(const Ref<Object>& v, WriteContext& ctx) {
    if (!v) return nullptr;
    std::string path = ctx.PathOf(*v.Get());
    return path.empty() ? Json(nullptr) : Json(std::move(path));  // outside the written tree
  }
};

// A reference to a component of the same file: the path of the object that carries it.
template <class T>
  requires std::is_base_of_v<Component, T>
struct Codec<Ref<T>> {
  static void Read(Ref<T>& v, const Json& j, ReadContext& ctx) {
    v.Reset();
    if (j.is_null()) return;
    if (!j.is_string()) ctx.Fail("an object path (string) or null");
    ctx.ResolveComponentOf(j.get<std::string>(), ShortTypeName(typeid(T)), &ProbeIs<T>, [&v](Object& o) {
      T* t = o.GetComponent<T>();
      if (!t) return false;
      v = Ref<T>(t);
      return true;
    });
  }
  static Json Write(const Ref<T>& v, WriteContext& ctx) {
    if (!v) return nullptr;
    std::string path = ctx.PathOf(v->GetObject());
    return path.empty() ? Json(nullptr) : Json(std::move(path));
  }
};

// Enumerations read as their names (or their numbers). Specialise Codec for the enum and list
// the names once:
//
//   template <> struct engine::Codec<EndOfPath> : engine::EnumCodec<EndOfPath> {
//     static constexpr std::pair<EndOfPath, const char*> kNames[] = {
//         {EndOfPath::Stop, "Stop"}, {EndOfPath::Loop, "Loop"}, {EndOfPath::Reverse, "Reverse"}};
//   };
template <class E>
  requires std::is_enum_v<E>
struct EnumCodec {
  static void Read(E& v, const Json& j, ReadContext& ctx) {
    const auto& names = Codec<E>::kNames;
    if (j.is_string()) {
      for (const auto& [value, name] : names)
        if (j.get<std::string>() == name) {
          v = value;
          return;
        }
    } else if (j.is_number_integer()) {
      const bool fits = !j.is_number_unsigned() ||
                        j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      for (const auto& [value, name] : names)
        if (fits && j.get<std::int64_t>() == static_cast<std::int64_t>(value)) {
          v = value;
          return;
        }
    }
    std::string expected = "one of";
    bool first = true;
    for (const auto& [value, name] : names) {
      expected += first ? " \"" : ", \"";
      expected += name;
      expected += '"';
      first = false;
    }
    ctx.Fail(expected);
  }
  static Json Write(const E& v, WriteContext&) {
    for (const auto& [value, name] : Codec<E>::kNames)
      if (value == v) return name;
    return static_cast<std::int64_t>(v);
  }
};

}  // namespace engine
