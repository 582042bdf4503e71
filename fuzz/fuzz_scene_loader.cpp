// Feeds arbitrary bytes to the scene and template reader. Whatever the bytes, reading must end in
// a description or in one error line; a description must build, write back out and read again.
// The probe components the serialization tests use carry every field kind, under the names the
// test data uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/scene_file.h"
#include "tests/serialize/probe_components.h"

namespace {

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
  probe::Created().clear();  // the probes note every object made; keep that from growing run to run
  probe::Destroyed().clear();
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
