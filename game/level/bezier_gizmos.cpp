#include "game/level/bezier_gizmos.h"

#include "engine/render/guides.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredBezierGizmos = engine::Register<BezierGizmos>("BezierGizmos").Field("controlPoints", &BezierGizmos::controlPoints);

void BezierGizmos::OnDrawGuides() {
  if (controlPoints.size() < 4)
    throw engine::Fault(GetObject().Name() + ": BezierGizmos needs four control points, not " +
                        std::to_string(controlPoints.size()));
  const engine::Vec3 p0 = controlPoints[0]->Position(), p1 = controlPoints[1]->Position(),
                     p2 = controlPoints[2]->Position(), p3 = controlPoints[3]->Position();
  float t = 0.0f;
  while (t <= 1.0f) {
    const float u = 1.0f - t;
    // The four weights add up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    gizmosPos = u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
    engine::Guides::DrawSphere(gizmosPos, kSphereRadius);
    t += 0.05f;
  }
  engine::Guides::DrawLine(p0, p1);
  engine::Guides::DrawLine(p2, p3);
}

}  // namespace game
