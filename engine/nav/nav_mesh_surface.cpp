/*
 * Turns the static colliders of a scene into one world-space triangle list, has NavMesh build a
 * mesh from it together with the scene's links, and answers path queries on the result.
 * BuildNavMesh drives this and enters the surface in a shared list of built surfaces. The static
 * FindPath and the links go through that list, so a surface takes no part in either before its
 * first successful build. A link is known to a mesh only by its index, which ties links_ to the
 * order in which the links were handed over.
 */
#include "engine/nav/nav_mesh_surface.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/guides.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"

namespace engine {
namespace {

const auto regSurface = Register<NavMeshSurface>("NavMeshSurface")
                            .Field("agentRadius", &NavMeshSurface::agentRadius)
                            .Field("agentHeight", &NavMeshSurface::agentHeight)
                            .Field("agentClimb", &NavMeshSurface::agentClimb)
                            .Field("agentMaxSlope", &NavMeshSurface::agentMaxSlope)
                            .Field("cellSize", &NavMeshSurface::cellSize)
                            .Field("cellHeight", &NavMeshSurface::cellHeight)
                            .Field("collectChildrenOnly", &NavMeshSurface::collectChildrenOnly)
                            .Field("layerMask", &NavMeshSurface::layerMask);
const auto regLink = Register<NavMeshLink>("NavMeshLink")
                         .Field("startPoint", &NavMeshLink::startPoint)
                         .Field("endPoint", &NavMeshLink::endPoint)
                         .Field("width", &NavMeshLink::width)
                         .Field("bidirectional", &NavMeshLink::bidirectional);

// Surfaces with a built mesh, so links and queries find them without walking the scene.
std::vector<Ref<NavMeshSurface>>& Built() {
  static std::vector<Ref<NavMeshSurface>> built;
  // Each call first drops references that have gone empty, so callers can use the entries without
  // a null check.
  std::erase_if(built, [](const Ref<NavMeshSurface>& s) { return !s; });
  return built;
}

// A collider belongs to a body when an enabled Rigidbody sits on its object or above it. Read
// from the components themselves: at a scene's creation the bodies may not be created yet.
bool OnABody(const Object& o) {
  for (const Object* p = &o; p; p = p->Parent())
    if (const Rigidbody* rb = p->GetComponent<Rigidbody>(); rb && rb->Enabled()) return true;
  return false;
}

// The collider's solid as a local-space mesh: its own, or a box for the other shapes.
std::shared_ptr<const MeshData> LocalShape(const Collider& c, glm::mat4& local) {
  const ColliderGeometry g = c.Geometry();
  local = glm::translate(glm::mat4(1.0f), g.center);
  switch (g.kind) {
    case ColliderKind::Mesh: return static_cast<const MeshCollider&>(c).Resolved();
    case ColliderKind::Box: local = glm::scale(local, g.size); break;
    case ColliderKind::Sphere: local = glm::scale(local, Vec3(2.0f * g.radius)); break;
    case ColliderKind::Capsule: {
      Vec3 size(2.0f * g.radius);
      // The box spans the whole capsule, caps included, and is never shorter than the diameter:
      // radius 0.5, height 2 and direction 1 give (1, 2, 1), while height 0.3 gives (1, 1, 1). The
      // clamp keeps the axis index inside the vector.
      size[std::clamp(g.direction, 0, 2)] = std::max(g.height, 2.0f * g.radius);
      local = glm::scale(local, size);
      break;
    }
    case ColliderKind::Controller: return nullptr;
  }
  return FindColliderMesh("box");
}

}  // namespace

NavMeshInput NavMeshSurface::CollectInput() const {
  NavMeshInput in;
  if (!Engine::TryGet() || !Engine::Get().HasActiveScene()) return in;
  Scene& scene = GetObject().GetScene();
  for (const Collider* c : scene.FindComponents<Collider>()) {
    const Object& o = c->GetObject();
    if (!c->Enabled() || c->isTrigger || c->Kind() == ColliderKind::Controller || OnABody(o)) continue;
    // The range test has to come before the shift, which is undefined for a negative count or one
    // of 32 and more. Layer 3 tests mask value 8.
    if (o.Layer() < 0 || o.Layer() > 31 || !(layerMask & (1u << o.Layer()))) continue;
    if (collectChildrenOnly && &o != &GetObject() && !o.IsDescendantOf(GetObject())) continue;
    glm::mat4 local;
    const auto shape = LocalShape(*c, local);
    if (!shape) continue;
    const glm::mat4 m = o.LocalToWorld() * local;
    // A mirroring transform reverses the winding, and the winding marks the walkable side.
    // Swapping the last two corners restores it: with base 8, triangle (0, 1, 2) becomes 8, 10, 9.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
    // Taken before this shape's vertices are appended, since its indices count from its own first
    // vertex.
    const auto base = static_cast<std::uint32_t>(in.vertices.size());
    for (const Vec3& v : shape->vertices) in.vertices.push_back(Vec3(m * glm::vec4(v, 1.0f)));
    for (std::size_t t = 0; t + 2 < shape->indices.size(); t += 3) {
      const std::uint32_t a = shape->indices[t], b = shape->indices[t + 1], d = shape->indices[t + 2];
      in.triangles.insert(in.triangles.end(), {base + a, base + (mirrored ? d : b), base + (mirrored ? b : d)});
    }
  }
  return in;
}

bool NavMeshSurface::BuildNavMesh() {
  NavMeshInput in = CollectInput();
  std::vector<Ref<NavMeshLink>> links;
  for (NavMeshLink* l : GetObject().GetScene().FindComponents<NavMeshLink>(true)) {
    // A link that is off goes in too, flagged as disabled, so it can be switched on later without
    // a rebuild. Both lists grow in step here, which keeps links_[i] the mesh's link i.
    in.links.push_back({l->WorldStart(), l->WorldEnd(), l->width, l->bidirectional,
                        l->Enabled() && l->GetObject().ActiveInHierarchy()});
    links.emplace_back(l);
  }
  // Filled by position, so the order must match the struct's fields; minRegionArea is left at its
  // default.
  const NavMeshBuildSettings settings{agentRadius, agentHeight, agentClimb, agentMaxSlope, cellSize, cellHeight};
  std::string error;
  std::unique_ptr<NavMesh> built = NavMesh::Build(in, settings, error);
  // Members are replaced only after this check, so a failed rebuild leaves the previous mesh,
  // links and guide lines in use.
  if (!built) {
    Log::Error(GetObject().Name() + ": the navigation mesh was not built: " + error);
    return false;
  }
  mesh_ = std::move(built);
  links_ = std::move(links);
  edges_.clear();
  linkSegments_.clear();
  mesh_->Edges(edges_, linkSegments_);
  auto& all = Built();
  // A rebuild finds the surface already listed and keeps its place, which is also its turn in
  // FindPath.
  if (std::find(all.begin(), all.end(), this) == all.end()) all.emplace_back(this);
  return true;
}

std::optional<std::vector<Vec3>> NavMeshSurface::FindPath(const Vec3& from, const Vec3& to) {
  for (const Ref<NavMeshSurface>& s : Built())
    if (s->IsActiveAndEnabled() && s->mesh_)
      if (auto path = s->mesh_->FindPath(from, to)) return path;
  return std::nullopt;
}

void NavMeshSurface::LinkSwitched(const NavMeshLink& link, bool on) {
  if (!mesh_) return;
  for (std::size_t i = 0; i < links_.size(); ++i)
    if (links_[i] == &link) mesh_->SetLinkEnabled(i, on);
}

void NavMeshSurface::OnDrawGuides() {
  for (const auto& [a, b] : edges_) Guides::DrawLine(a, b, Color{0.2f, 0.85f, 1.0f, 1.0f});
  for (std::size_t i = 0; i < linkSegments_.size(); ++i) {
    const bool on = mesh_ && mesh_->LinkEnabled(i);
    const Vec3 lift(0.0f, 0.6f, 0.0f);
    // Raising the midpoint draws the link as a tent: ends (0, 0, 0) and (4, 0, 0) meet at (2, 0.6,
    // 0).
    const Vec3 mid = (linkSegments_[i].first + linkSegments_[i].second) * 0.5f + lift;
    const Color c = on ? Color{1.0f, 0.85f, 0.1f, 1.0f} : Color{0.5f, 0.5f, 0.5f, 1.0f};
    Guides::DrawLine(linkSegments_[i].first, mid, c);
    Guides::DrawLine(mid, linkSegments_[i].second, c);
  }
}

void NavMeshSurface::OnDestroy() {
  std::erase_if(Built(), [this](const Ref<NavMeshSurface>& s) { return s == this; });
}

void NavMeshLink::Switched(bool on) {
  // Disabled surfaces are told as well, so their links are up to date when they are enabled again.
  for (const Ref<NavMeshSurface>& s : Built()) s->LinkSwitched(*this, on);
}

}  // namespace engine
