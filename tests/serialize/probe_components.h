// Test components carrying every field kind a file can set, under the names the test data uses.
// Kept free of the test framework so the scene-reader fuzz target can build the same components.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/asset_loader.h"
#include "engine/serialize/record.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/template_ref.h"

namespace probe {

enum class Mode { Stop, Loop, Reverse };

struct Row {
  int count = 0;
  std::string label;
  std::vector<int> list;
  bool operator==(const Row&) const = default;
};
inline void DescribeRecord(engine::RecordFields<Row>& r) {
  r.Field("count", &Row::count).Field("label", &Row::label).Field("list", &Row::list);
}

struct Sound {
  static constexpr const char* kAssetKind = "sound";
  std::string text;
};

struct Marker : engine::Component {
  int id = 0;
};
struct SpecialMarker : Marker {};

// The names of objects whose Probe was created (destroyed), in that order.
std::vector<std::string>& Created();
std::vector<std::string>& Destroyed();

struct Probe : engine::Component {
  int i = 7;
  std::int64_t big = 0;
  unsigned u = 0;
  float f = 0.5f;
  double d = 0.0;
  bool b = false;
  std::string s = "default";
  engine::Vec3 v{0.0f};
  engine::Quat q = engine::kIdentity;
  engine::Color c;
  std::vector<int> ints;
  std::vector<std::string> strings;
  std::array<float, 3> arr{};
  std::vector<engine::Vec3> points;
  std::vector<bool> flags;
  Mode mode = Mode::Stop;
  engine::Ref<engine::Object> target;
  engine::Ref<Marker> marker;
  std::vector<engine::Ref<engine::Object>> targets;
  engine::TemplateRef tile;
  engine::AssetReference asset;
  engine::AssetKey<Sound> sound;
  Row row;
  std::vector<Row> rows;

  bool targetSetAtCreate = false;
  bool markerSetAtCreate = false;
  void OnCreate() override {
    Created().push_back(GetObject().Name());
    targetSetAtCreate = static_cast<bool>(target);
    markerSetAtCreate = static_cast<bool>(marker);
  }
  void OnDestroy() override { Destroyed().push_back(GetObject().Name()); }
};

}  // namespace probe

template <>
struct engine::Codec<probe::Mode> : engine::EnumCodec<probe::Mode> {
  static constexpr std::pair<probe::Mode, const char*> kNames[] = {
      {probe::Mode::Stop, "Stop"}, {probe::Mode::Loop, "Loop"}, {probe::Mode::Reverse, "Reverse"}};
};
