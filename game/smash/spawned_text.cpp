#include "game/smash/spawned_text.h"

#include <string>

#include "engine/runtime/engine.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredSpawnedText = engine::Register<SpawnedText>("SpawnedText")
                            .Field("realText", &SpawnedText::realText)
                            .Field("count", &SpawnedText::count);

namespace {
constexpr float kHolderLifetime = 0.5f;
}

void SpawnedText::OnStart() {
  realText->SetText(std::to_string(count));
  engine::Object* parent = GetObject().Parent();
  // An object at the root or one level below it has no holder; the fault then comes after the
  // label is written.
  engine::Object* holder = parent ? parent->Parent() : nullptr;
  if (!holder) throw engine::Fault("SpawnedText on " + GetObject().Name() + " has no holder two levels up");
  engine::Destroy(*holder, kHolderLifetime);
}

}  // namespace game
