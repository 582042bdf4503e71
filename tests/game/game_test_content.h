// The game tests' own content (tests/game/data): tiny level templates "test/level_0" to
// "test/level_9" whose roots are named "Level 0" to "Level 9", a level carrying a Bezier path,
// and effect templates. Points the content folder there for the holder's lifetime.
#pragma once
#include <string>

#include "engine/runtime/content.h"
#include "engine/serialize/catalogue.h"

namespace game_test {

struct ScopedGameContent {
  std::string saved = engine::ContentRoot();
  ScopedGameContent() {
    engine::SetContentRoot(engine::SourceDir() + "/tests/game/data");
    engine::Catalogue::Reload();
  }
  ~ScopedGameContent() {
    engine::SetContentRoot(saved);
    engine::Catalogue::Reload();
  }
  ScopedGameContent(const ScopedGameContent&) = delete;
  ScopedGameContent& operator=(const ScopedGameContent&) = delete;
};

}  // namespace game_test
