// Small records: plain structs used as field kinds (a difficulty row, a waypoint), alone or in
// lists. A record names its fields once, next to the struct, one line per field, in a function
// `DescribeRecord` found next to the struct:
//
//   struct DifficultyRow {
//     int tiles = 0;
//     std::vector<int> rightTrunTilesNumList;
//   };
//   inline void DescribeRecord(engine::RecordFields<DifficultyRow>& r) {
//     r.Field("tiles", &DifficultyRow::tiles)
//      .Field("rightTrunTilesNumList", &DifficultyRow::rightTrunTilesNumList);
//   }
//
// A record is a JSON object; fields the file leaves out keep the struct's own values.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/serialize/codec.h"

namespace engine {

template <class R>
class RecordFields {
 public:
  struct Entry {
    std::string name;
    std::function<void*(R&)> address;
    std::shared_ptr<const FieldCodec> codec;
  };

  template <class T>
  RecordFields& Field(const char* name, T R::*member) {
    entries_.push_back({name, [member](R& r) -> void* { return &(r.*member); }, std::make_shared<TypedCodec<T>>()});
    return *this;
  }
  const std::vector<Entry>& Entries() const { return entries_; }
  const Entry* Find(const std::string& name) const {
    for (const auto& e : entries_)
      if (e.name == name) return &e;
    return nullptr;
  }

 private:
  std::vector<Entry> entries_;
};

template <class R>
concept DescribedRecord = std::is_class_v<R> && requires(RecordFields<R>& fields) { DescribeRecord(fields); };

namespace detail {
template <class R>
const RecordFields<R>& FieldsOf() {
  static const RecordFields<R> fields = [] {
    RecordFields<R> f;
    DescribeRecord(f);
    return f;
  }();
  return fields;
}
}  // namespace detail

template <class R>
  requires DescribedRecord<R>
struct Codec<R, void> {
  static void Read(R& v, const Json& j, ReadContext& ctx) {
    const auto& fields = detail::FieldsOf<R>();
    if (!j.is_object()) ctx.Fail(std::string("a record ") + ShortTypeName(typeid(R)) + " (an object)");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const auto* e = fields.Find(it.key());
      PathScope scope(ctx, "." + it.key());
      if (!e) {
        std::string known;
        for (const auto& f : fields.Entries()) known += (known.empty() ? "" : ", ") + f.name;
        ctx.Fail(std::string("a field of ") + ShortTypeName(typeid(R)) + " (" + known + ")");
      }
      e->codec->Read(e->address(v), it.value(), ctx);
    }
  }
  static Json Write(const R& v, WriteContext& ctx) {
    Json out = Json::object();
    for (const auto& e : detail::FieldsOf<R>().Entries())
      out[e.name] = e.codec->Write(e.address(const_cast<R&>(v)), ctx);
    return out;
  }
};

}  // namespace engine
