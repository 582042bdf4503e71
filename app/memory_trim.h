// Hands the memory a discarded scene freed back to the system once all of it is freed.
//
// A level's objects, meshes and bodies are freed after the scene goes (most in the next frame),
// but the allocator keeps the freed pages, and over hundreds of levels the scraps between live
// blocks add up: the process grew level after level with the memory in use flat. Trimming after each scene
// load, at the end of the first frame that finds nothing of the old scene left to free, keeps the
// resident memory at what is in use; it costs a fraction of a millisecond.
#pragma once
#include "engine/runtime/engine.h"

namespace app {

class MemoryTrim final : public engine::System {
 public:
  void SceneLoaded(engine::Scene&) override { due_ = true; }
  void FrameEnd(engine::Scene&) override;

 private:
  bool due_ = false;  // a scene was loaded since the last trim
};

}  // namespace app
