/*
 * Keeps one frame's guide lines and spheres in file-level lists. Drawing calls pass through
 * Accepting, which empties the lists on the first call of a new frame, so no per-frame reset is
 * needed. The readers compare frame numbers and return an empty list when what is stored is old.
 */
#include "engine/render/guides.h"

#include <cmath>

#include "engine/runtime/engine.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

constexpr std::size_t kMaxLines = 200000;  // a runaway loop of guides cannot eat the memory
std::vector<Guides::Line> g_lines;
std::vector<Guides::Sphere> g_spheres;
std::uint64_t g_frame = 0;
Color g_color = Color::White();

// Lives as long as the engine the guides were drawn under: frame numbers start again with each
// engine, so a later engine must not see an earlier one's last frame as its own.
class GuideOwner final : public System {
 public:
  ~GuideOwner() override;
};
GuideOwner* g_owner = nullptr;
GuideOwner::~GuideOwner() {
  g_owner = nullptr;
  g_lines.clear();
  g_spheres.clear();
}

bool Accepting() {
  Engine* e = Engine::TryGet();
  if (!e || !e->AuthoringView()) return false;
  if (!g_owner) {
    g_owner = &e->AddSystem<GuideOwner>();
    // Any number but the current one makes the check below empty the lists for the new owner.
    g_frame = Time::frameCount - 1;
  }
  if (g_frame != Time::frameCount) {
    g_lines.clear();
    g_spheres.clear();
    g_frame = Time::frameCount;
  }
  return g_lines.size() < kMaxLines;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void Guides::DrawLine(const Vec3& from, const Vec3& to, const Color& color) {
  if (!Finite(from) || !Finite(to) || !Accepting()) return;
  g_lines.push_back({from, to, color});
}

void Guides::DrawRay(const Vec3& from, const Vec3& direction, const Color& color) { DrawLine(from, from + direction, color); }

void Guides::DrawSphere(const Vec3& centre, float radius, const Color& color) {
  // The sphere is recorded once as a whole and again as 3 x 24 = 72 lines, which count towards the
  // line limit.
  if (!Finite(centre) || !std::isfinite(radius) || !Accepting()) return;
  g_spheres.push_back({centre, radius, color});
  constexpr int kSegments = 24;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < kSegments; ++i) {
      const float a0 = 6.2831853f * i / kSegments, a1 = 6.2831853f * (i + 1) / kSegments;
      // The circle's own axis stays zero and the next two, wrapping round, carry it: axis 0 draws
      // in y and z, axis 2 in x and y.
      Vec3 p0(0.0f), p1(0.0f);
      p0[(axis + 1) % 3] = std::cos(a0) * radius;
      p0[(axis + 2) % 3] = std::sin(a0) * radius;
      p1[(axis + 1) % 3] = std::cos(a1) * radius;
      p1[(axis + 2) % 3] = std::sin(a1) * radius;
      DrawLine(centre + p0, centre + p1, color);
    }
}

const std::vector<Guides::Line>& Guides::Lines() {
  static const std::vector<Line> none;
  // In a frame without drawing calls nothing has emptied the list, so the frame test hides the old
  // lines.
  return g_owner && g_frame == Time::frameCount ? g_lines : none;
}

const std::vector<Guides::Sphere>& Guides::Spheres() {
  static const std::vector<Sphere> none;
  return g_owner && g_frame == Time::frameCount ? g_spheres : none;
}

void Guides::SetColor(const Color& color) { g_color = color; }
Color Guides::CurrentColor() { return g_color; }

void Guides::Clear() {
  g_lines.clear();
  g_spheres.clear();
}

}  // namespace engine
