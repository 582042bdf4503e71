// The level's look: one of eight themes (a fog colour, a skybox and the vertical fog's normal
// colour), drawn from the seeded random source before the first frame, and the rage theme that
// rage mode switches to and back from. The background cubes hear "Rage" and "Relax".
#pragma once
#include <vector>

#include "engine/anim/animator.h"
#include "engine/render/material.h"
#include "engine/scene/color.h"
#include "game/core/mono_singleton.h"

namespace game {

class BackgroundManager : public MonoSingletonGeneric<BackgroundManager> {
 public:
  int colorID = 0;                          // the theme of this scene, 0 to 7, drawn before the first frame
  engine::MaterialKey cubeMaterial;         // the background cubes' material
  engine::MaterialKey verticalFogColor;     // the vertical-fog material, coloured through "_Color"
  std::vector<engine::MaterialKey> skyboxes;  // per theme
  std::vector<engine::Color> fogColors;       // per theme
  engine::Ref<engine::Animator> backgroundCubes;  // answers "Rage" and "Relax"
  engine::Color rageFog;
  engine::Color vertiNormalFog;
  engine::Color verticalRageFog;
  engine::MaterialKey rageSkyMaterial;

  static constexpr int kThemeCount = 8;

  void OnStart() override;  // draws colorID, then applies its theme

  void SetRandomBackground();
  void SetRageMode();
  void SetRelaxMode();
};

}  // namespace game
