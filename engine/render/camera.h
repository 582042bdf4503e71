// Cameras. The scene is seen through one camera at a time: of the enabled cameras on active
// objects, the one with the highest depth (the first of them on a tie). The main camera is the
// one tagged "MainCamera", else the first enabled one.
#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;     // vertical, in degrees; kept within 1 to 179 when drawn
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};  // seen where there is no skybox
  // A nudge of the drawn view only (a camera shake): in the camera's own axes, units, and a roll
  // in degrees. It is never part of the object's transform, so nothing the game reads moves.
  Vec3 drawnOffset{0.0f};
  float drawnRoll = 0.0f;

  static Camera* Main();         // in the active scene; nullptr when there is none
  static Camera* Showing();      // the camera the scene is drawn through, or nullptr

  // World to our view space (x right, y up, z forward) to OpenGL's clip space.
  glm::mat4 View() const;
  glm::mat4 DrawnView() const;  // View() with the drawn nudge; what the renderer draws through
  glm::mat4 Projection(float aspect) const;
  // A world point in screen pixels (origin bottom-left) and its distance along the view;
  // nullopt behind the camera.
  std::optional<glm::vec3> WorldToScreenPoint(const Vec3& world, glm::vec2 screenSize) const;
};

}  // namespace engine
