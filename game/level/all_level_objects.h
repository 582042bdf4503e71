// The level's catalogue of spawnable templates. The track generator draws the ramp vehicle from
// `rampVehicles`; the other catalogues feed the population routines of LevelDifficulty.
#pragma once
#include <vector>

#include "engine/scene/object.h"
#include "game/level/template_slot.h"

namespace game {

// A catalogue record: one list of templates.
struct TemplateSet {
  std::vector<TemplateSlot> set1;
};
using RampVehicles = TemplateSet;

struct LevelEffects {
  TemplateSlot fire;
};

class AllLevelObjects : public engine::Component {
 public:
  // The catalogue created last; the last one wins: the level template placed last is the level
  // being played, and its catalogue is the one to draw from.
  static inline engine::Ref<AllLevelObjects> instance;

  RampVehicles rampVehicles;
  TemplateSet humans;
  TemplateSet horns;
  TemplateSet destructableObjects;  // not read from scene data: stays empty
  TemplateSet vehicles;
  TemplateSet spectators;
  TemplateSet destructables;
  LevelEffects effects;

  void OnCreate() override;

  // The catalogue to use from `user`'s point of view: the registered one while it lives, else the
  // one in the same copied tree as `user`, else any in the scene; nullptr when there is none.
  // Asking at use means the catalogue's place in a template never decides whether it is found.
  static AllLevelObjects* ForUse(engine::Object& user);
};

}  // namespace game

namespace engine {

template <>
struct Codec<game::TemplateSet> {
  static void Read(game::TemplateSet& v, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail("a catalogue record {\"set1\": [...]}");
    v.set1.clear();
    if (auto it = j.find("set1"); it != j.end()) {
      PathScope scope(ctx, ".set1");
      Codec<std::vector<game::TemplateSlot>>::Read(v.set1, *it, ctx);
    }
  }
  static Json Write(const game::TemplateSet& v, WriteContext& ctx) {
    return Json{{"set1", Codec<std::vector<game::TemplateSlot>>::Write(v.set1, ctx)}};
  }
};

template <>
struct Codec<game::LevelEffects> {
  static void Read(game::LevelEffects& v, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail("an effects record {\"fire\": ...}");
    v.fire = {};
    if (auto it = j.find("fire"); it != j.end()) {
      PathScope scope(ctx, ".fire");
      Codec<game::TemplateSlot>::Read(v.fire, *it, ctx);
    }
  }
  static Json Write(const game::LevelEffects& v, WriteContext& ctx) {
    return Json{{"fire", Codec<game::TemplateSlot>::Write(v.fire, ctx)}};
  }
};

}  // namespace engine
