#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_settings.h"
#include "engine/runtime/engine.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto regCamera = Register<Camera>("Camera")
                                  .Field("fieldOfView", &Camera::fieldOfView)
                                  .Field("nearClipPlane", &Camera::nearClipPlane)
                                  .Field("farClipPlane", &Camera::farClipPlane)
                                  .Field("depth", &Camera::depth)
                                  .Field("backgroundColor", &Camera::backgroundColor);

namespace {
std::vector<Camera*> EnabledCameras() {
  Engine* e = Engine::TryGet();
  if (!e || !e->HasActiveScene()) return {};
  std::vector<Camera*> out;
  for (Camera* c : e->ActiveScene().FindComponents<Camera>())
    if (c->IsActiveAndEnabled()) out.push_back(c);
  return out;
}
}  // namespace

Camera* Camera::Main() {
  const auto cams = EnabledCameras();
  for (Camera* c : cams)
    if (c->GetObject().CompareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

Camera* Camera::Showing() {
  Camera* best = nullptr;
  for (Camera* c : EnabledCameras())
    if (!best || c->depth > best->depth) best = c;
  return best;
}

glm::mat4 Camera::View() const {
  const Object& o = GetObject();
  // The object's scale is left out, so a scaled object does not stretch the view.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), o.Position()) * glm::mat4_cast(o.Rotation());
  // Our axes are left-handed (z forward); OpenGL looks down -z, so mirror z.
  return glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, -1.0f}) * glm::inverse(world);
}

glm::mat4 Camera::DrawnView() const {
  if (drawnOffset == Vec3(0.0f) && drawnRoll == 0.0f) return View();
  const bool finite = std::isfinite(drawnOffset.x) && std::isfinite(drawnOffset.y) && std::isfinite(drawnOffset.z) && std::isfinite(drawnRoll);
  if (!finite) return View();
  // Our z axis is mirrored into OpenGL's, so the nudge is too.
  const glm::vec3 shift{drawnOffset.x, drawnOffset.y, -drawnOffset.z};
  return glm::rotate(glm::mat4(1.0f), glm::radians(drawnRoll), {0.0f, 0.0f, 1.0f}) * glm::translate(glm::mat4(1.0f), -shift) * View();
}

glm::mat4 Camera::Projection(float aspect) const {
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  const float nearPlane = std::max(nearClipPlane, 1e-3f);
  const float drawDistance = CurrentQuality().drawDistance;
  // A draw distance of 200 cuts a far plane of 1000 to 200; zero or less sets no limit. Far stays
  // beyond near, or the projection would divide by zero.
  const float farPlane = std::max(drawDistance > 0.0f ? std::min(farClipPlane, drawDistance) : farClipPlane, nearPlane * 1.01f);
  return glm::perspective(glm::radians(fov), aspect > 0 ? aspect : 1.0f, nearPlane, farPlane);
}

std::optional<glm::vec3> Camera::WorldToScreenPoint(const Vec3& world, glm::vec2 screenSize) const {
  const glm::vec4 clip = Projection(screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f) * View() * glm::vec4(world, 1.0f);
  // w is the distance ahead of the camera; at zero the division would blow up, and below it the
  // point would be mirrored. Points off the sides still return, with coordinates outside the
  // screen.
  if (clip.w <= 1e-6f) return std::nullopt;
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return glm::vec3((ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, clip.w);
}

}  // namespace engine
