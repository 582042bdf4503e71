/*
 * Records where the object has been as a queue of timed points, oldest at the front.
 */
#include "engine/render/trail.h"

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto regTrail = Register<Trail>("Trail")
                                 .Field("time", &Trail::time)
                                 .Field("startWidth", &Trail::startWidth)
                                 .Field("endWidth", &Trail::endWidth)
                                 .Field("startColor", &Trail::startColor)
                                 .Field("endColor", &Trail::endColor)
                                 .Field("minVertexDistance", &Trail::minVertexDistance)
                                 .Field("emitting", &Trail::emitting);

namespace {
constexpr std::size_t kMaxPoints = 4096;  // a long trail on a slow frame rate stays bounded
}

void Trail::OnLateFrame() {
  const double now = Time::time;
  while (!points_.empty() && now - points_.front().time > time) points_.pop_front();
  // Checked after the expiry above, so a trail that stops emitting still runs out.
  if (!emitting) return;
  const Vec3 here = GetObject().Position();
  // Measured from the last recorded point, so slow movement adds up: at 0.04 a frame and a minimum
  // of 0.1, every third frame records.
  if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance) {
    points_.push_back({here, now});
    if (points_.size() > kMaxPoints) points_.pop_front();
  }
}

}  // namespace engine
