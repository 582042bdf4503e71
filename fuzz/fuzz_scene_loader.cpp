// Feeds arbitrary bytes to the scene and template reader. Whatever the bytes, reading must end in
// a description or in one error line; a description must build, write back out and read again.
// The components below carry every field kind, under the names the test data uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/assets/asset_loader.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/record.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_file.h"
#include "engine/serialize/template_ref.h"

namespace {

enum class Mode { Stop, Loop, Reverse };

struct Row {
  int count = 0;
  std::string label;
  std::vector<int> list;
};
[[maybe_unused]] void DescribeRecord(engine::RecordFields<Row>& r) {
  r.Field("count", &Row::count).Field("label", &Row::label).Field("list", &Row::list);
}

struct Sound {
  static constexpr const char* kAssetKind = "sound";
};

struct Marker : engine::Component {
  int id = 0;
};
struct SpecialMarker : Marker {};

struct Probe : engine::Component {
  int i = 0;
  std::int64_t big = 0;
  unsigned u = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  std::string s;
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
};

}  // namespace

template <>
struct engine::Codec<Mode> : engine::EnumCodec<Mode> {
  static constexpr std::pair<Mode, const char*> kNames[] = {{Mode::Stop, "Stop"}, {Mode::Loop, "Loop"}, {Mode::Reverse, "Reverse"}};
};

namespace {

const auto regMarker = engine::Register<Marker>("Marker").Field("id", &Marker::id);
const auto regSpecial = engine::Register<SpecialMarker>("SpecialMarker").Field("id", &SpecialMarker::id);
const auto regProbe = engine::Register<Probe>("Probe")
                          .Field("i", &Probe::i)
                          .Field("big", &Probe::big)
                          .Field("u", &Probe::u)
                          .Field("f", &Probe::f)
                          .Field("d", &Probe::d)
                          .Field("b", &Probe::b)
                          .Field("s", &Probe::s)
                          .Field("v", &Probe::v)
                          .Field("q", &Probe::q)
                          .Field("c", &Probe::c)
                          .Field("ints", &Probe::ints)
                          .Field("strings", &Probe::strings)
                          .Field("arr", &Probe::arr)
                          .Field("points", &Probe::points)
                          .Field("flags", &Probe::flags)
                          .Field("mode", &Probe::mode)
                          .Field("target", &Probe::target)
                          .Field("marker", &Probe::marker)
                          .Field("targets", &Probe::targets)
                          .Field("tile", &Probe::tile)
                          .Field("asset", &Probe::asset)
                          .Field("sound", &Probe::sound)
                          .Field("row", &Probe::row)
                          .Field("rows", &Probe::rows);

void Check(bool ok, const char* what, const std::string& detail) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_scene_loader: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ToStdout(false);
  static engine::Engine engine;  // for code that reaches the running engine
  engine.RegisterScene("Fuzz", [](engine::Scene&) {});
  engine.LoadSceneNow("Fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Log::ClearCapture();
  for (engine::FileKind kind : {engine::FileKind::Scene, engine::FileKind::Template}) {
    const engine::ReadResult read = engine::ReadSceneText(text, "fuzz.json", kind);
    if (!read.Ok()) {
      Check(!read.error.empty() && read.error.find('\n') == std::string::npos, "error is not one line", read.error);
      continue;
    }
    engine::Scene scene("Fuzz");  // a scratch scene, built, written and discarded every run
    const std::vector<engine::Object*> tops = engine::BuildObjects(*read.description, scene);
    Check(tops.size() == read.description->TopLevelCount(), "built a different number of top-level objects", "");
    // Components may add objects when they are created (a level lays its track), so a build holds
    // at least the objects its file describes.
    Check(scene.ObjectCount() >= read.description->objects.size(), "built fewer objects than described", "");
    const engine::Json written = engine::WriteObjects(tops);
    const engine::ReadResult again = engine::ReadSceneText(written.dump(), "written.json", engine::FileKind::Scene);
    Check(again.Ok(), "a file that read could not be written and read again", again.error);
    Check(again.description->objects.size() >= read.description->objects.size(), "written file lost objects", "");
  }
  return 0;
}
