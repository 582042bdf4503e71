#include "game/smash/damage_text_procedural.h"

#include "engine/runtime/engine.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredDamageTextProcedural = engine::Register<DamageTextProcedural>("DamageTextProcedural")
                            .Field("color_i", &DamageTextProcedural::color_i)
                            .Field("color_f", &DamageTextProcedural::color_f)
                            .Field("initialOffset", &DamageTextProcedural::initialOffset)
                            .Field("finalOffset", &DamageTextProcedural::finalOffset)
                            .Field("fadeDuration", &DamageTextProcedural::fadeDuration)
                            .Field("fadeStartTime", &DamageTextProcedural::fadeStartTime);

void DamageTextProcedural::OnStart() {
  fadeStartTime = static_cast<float>(engine::Time::time);
  initialOffset = GetObject().Position();
  finalOffset = initialOffset + engine::Vec3(0.0f, 3.0f, 0.0f);
}

void DamageTextProcedural::OnFrame() {
  // The share of the lifetime gone; a lifetime of 0 or less has no share left to show.
  const float elapsed = static_cast<float>(engine::Time::time) - fadeStartTime;
  // The duration is tested first so that 0 is never divided by. With a start of 10 and a duration
  // of 0.5, time 10.4 gives 0.8 and keeps the text; 10.6 gives 1.2 and removes it.
  if (fadeDuration > 0.0f && elapsed / fadeDuration <= 1.0f) {
    GetObject().SetLocalScale(engine::Vec3(1.0f));
    return;
  }
  engine::Destroy(GetObject());
}

}  // namespace game
