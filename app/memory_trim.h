// Hands the memory a discarded scene freed back to the system once the next scene is built.
//
// A level's objects, meshes and bodies are freed when the scene goes, but the allocator keeps the
// freed pages, and over hundreds of levels the scraps between live blocks add up: the process
// grew level after level with the memory in use flat. Trimming at each scene load keeps the
// resident memory at what is in use; it costs a fraction of a millisecond in a load.
#pragma once
#include "engine/runtime/engine.h"

namespace app {

class MemoryTrim final : public engine::System {
 public:
  void SceneLoaded(engine::Scene&) override;
};

}  // namespace app
