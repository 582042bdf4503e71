// Where the floating "+$" texts show on screen. Their objects stay where the smash put them; this
// paints each over the 3D view at its object's place on screen, sized by its distance within a
// readable range, kept inside the screen, and moved clear of the ones shown before it: a burst of
// smashes stacks into a column of numbers instead of a blot. The texts' own components are not
// drawn in the world (the template switches them off); their text and colour are read from them.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/color.h"
#include "engine/scene/component.h"

namespace engine {
class Overlay;
class Scene;
}  // namespace engine

namespace game {

struct PopupBox {
  glm::vec2 centre{0.0f};  // where it would show, screen pixels (origin bottom-left)
  glm::vec2 size{0.0f};    // its text block
};

// The centres the boxes show at, in their order: each lies inside `screen` less `margin` on the
// sides and bottom and `top` at the top (a box larger than that room is centred in it), and
// overlaps none placed before it when there is room: it moves up by its own height, step by step,
// then down, and takes the nearest free place.
std::vector<glm::vec2> StackPopups(const std::vector<PopupBox>& wanted, glm::vec2 screen, float margin, float top);

class PopupStack : public engine::Component {
 public:
  float smallest = 0.026f;   // a text's line height on screen, of the screen's height, far away
  float largest = 0.055f;    // and near
  float margin = 0.03f;      // kept clear at the sides and bottom, of the screen's width
  float top = 0.14f;         // kept clear at the top (the progress bar), of the screen's height
  float rise = 0.05f;        // how far a text drifts up over its life, of the screen's height
  int mostShown = 10;        // the newest ones; older ones give way
  engine::Color outlineColor{0.0f, 0.0f, 0.0f, 0.9f};
  float outline = 0.09f;     // of the line height

  void OnCreate() override;
  void OnDestroy() override;
  void Paint(engine::Scene& scene, engine::Overlay& overlay);

  int MostAtOnce() const { return mostAtOnce_; }  // the most texts one drawn frame showed
  int MostMoved() const { return mostMoved_; }    // the most one drawn frame moved clear of others

 private:
  int painter_ = 0;
  int mostAtOnce_ = 0;
  int mostMoved_ = 0;
};

}  // namespace game
