#include "engine/render/blob_shadow.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto regBlobShadow = Register<BlobShadow>("BlobShadow")
                                      .Field("opacity", &BlobShadow::opacity)
                                      .Field("fadeHeight", &BlobShadow::fadeHeight)
                                      .Field("scale", &BlobShadow::scale)
                                      .Field("alsoTagged", &BlobShadow::alsoTagged);

namespace {

// A body that moved less than this since the last gather is at rest (world units).
constexpr float kAtRest = 0.005f;
// The blob floats this far over the ground so that the road's own faces never cover it.
constexpr float kLift = 0.05f;
// What a caster may reach from its object's origin, for culling before its meshes are looked at.
constexpr float kReach = 12.0f;
// Casters further from the eye than this cast nothing: their blob would be a few pixels.
constexpr float kFarthest = 90.0f;
// A caster that moved less than this since its last probe keeps the ground found then: the road
// is flat over such a step, and a probe is the dearest part of a blob.
constexpr float kSameGround = 1.0f;

std::uint64_t KeyOf(const Identity& x) {
  const HandleId h = x.Handle();
  return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}

struct Box {
  glm::vec3 min{std::numeric_limits<float>::infinity()};
  glm::vec3 max{-std::numeric_limits<float>::infinity()};
  bool Empty() const { return !(min.x <= max.x); }
};

// The world box of the meshes drawn on `o` and below it.
void AddDrawn(const Object& o, Box& box) {
  if (!o.ActiveInHierarchy() || o.IsDestroying()) return;
  if (const MeshRenderer* r = o.GetComponent<MeshRenderer>(); r && r->Enabled() && r->mesh.mesh) {
    const Mesh& mesh = *r->mesh.mesh;
    const glm::mat4& m = o.WorldMatrix();
    const glm::vec3 centre = glm::vec3(m * glm::vec4(mesh.BoundsCentre(), 1.0f));
    const glm::vec3 half = (mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f;
    const glm::vec3 extent = glm::abs(glm::vec3(m[0])) * half.x + glm::abs(glm::vec3(m[1])) * half.y + glm::abs(glm::vec3(m[2])) * half.z;
    if (!mesh.Indices().empty() && std::isfinite(centre.x + centre.y + centre.z + extent.x + extent.y + extent.z)) {
      box.min = glm::min(box.min, centre - extent);
      box.max = glm::max(box.max, centre + extent);
    }
  }
  for (const Object* child : o.Children()) AddDrawn(*child, box);
}

// Whether `o` is part of something that casts a blob of its own (a ragdoll's bone, say).
bool UnderCaster(const Object& o, const std::vector<Tag>& castingTags) {
  // Tags first: a ragdoll's bones meet their person's tag a few steps up, for an integer compare.
  for (const Object* p = &o; p; p = p->Parent())
    if (std::find(castingTags.begin(), castingTags.end(), p->GetTag()) != castingTags.end()) return true;
  for (const Object* p = &o; p; p = p->Parent())
    if (const auto* b = p->GetComponent<BlobShadow>(); b && b->IsActiveAndEnabled()) return true;
  return false;
}

struct Caster {
  const std::function<bool(const glm::vec3&, float)>& sees;
  const glm::vec3& eye;
  BlobShadowMemory& memory;

  void Cast(const Object& caster, const BlobShadow& look) {
    const float fade = std::max(look.fadeHeight, 0.01f);
    const glm::vec3 origin(caster.WorldMatrix()[3]);
    if (glm::distance(origin, eye) > kFarthest + kReach || !sees(origin, kReach + fade)) return;
    Box box;
    AddDrawn(caster, box);
    if (box.Empty()) return;
    const glm::vec3 centre = (box.min + box.max) * 0.5f;
    const std::uint64_t key = KeyOf(caster);
    auto it = memory.grounds.find(key);
    if (it == memory.grounds.end() || glm::distance(it->second.probedAt, centre) > kSameGround) {
      const auto hit = Physics::StaticGroundBelow(centre, centre.y - box.min.y + fade);
      if (!hit) {
        if (it != memory.grounds.end()) memory.grounds.erase(it);
        return;
      }
      it = memory.grounds.insert_or_assign(key, BlobShadowMemory::Ground{centre, hit->point, hit->normal, 0}).first;
    }
    it->second.frame = memory.frame;
    Add(box, it->second.point, it->second.normal, look, fade);
  }

  void Add(const Box& box, const glm::vec3& groundPoint, const glm::vec3& normal, const BlobShadow& look, float fade) {
    std::vector<Blob>& out = memory.blobs;
    const float height = std::max(0.0f, box.min.y - groundPoint.y);
  const float keep = 1.0f - height / fade;
  if (keep <= 0.0f) return;
  const float widen = 1.0f + 0.5f * (1.0f - keep);
  const glm::vec2 radii = glm::vec2(box.max.x - box.min.x, box.max.z - box.min.z) * 0.5f * look.scale * widen;
  const float alpha = std::clamp(look.opacity, 0.0f, 1.0f) * keep;
  if (!(radii.x > 0.0f && radii.y > 0.0f) || alpha <= 0.0f) return;
  out.push_back({groundPoint + normal * kLift, normal, radii, alpha});
  }
};

}  // namespace

void GatherBlobShadows(Scene& scene, BlobShadowMemory& memory, const glm::vec3& eye,
                       const std::function<bool(const glm::vec3&, float)>& sees) {
  memory.blobs.clear();
  const std::uint64_t frame = ++memory.frame;
  Caster caster{sees, eye, memory};
  std::vector<Tag> castingTags;
  scene.ForEachTakingPart<BlobShadow>([&](BlobShadow& b) {
    caster.Cast(b.GetObject(), b);
    for (const std::string& text : b.alsoTagged) {
      const Tag tag(text);
      if (std::find(castingTags.begin(), castingTags.end(), tag) != castingTags.end()) continue;
      castingTags.push_back(tag);
      for (const Object* o : scene.FindAllWithTag(tag)) caster.Cast(*o, b);
    }
  });

  static const BlobShadow kThrown;
  scene.ForEachTakingPart<Rigidbody>([&](Rigidbody& rb) {
    if (rb.isKinematic) return;
    const Object& o = rb.GetObject();
    const glm::vec3 at(o.WorldMatrix()[3]);
    auto [it, fresh] = memory.bodies.try_emplace(KeyOf(rb), BlobShadowMemory::Seen{at, frame});
    const bool moved = !fresh && glm::distance(it->second.position, at) > kAtRest;
    it->second = {at, frame};
    if (moved && !UnderCaster(o, castingTags)) caster.Cast(o, kThrown);
  });
  std::erase_if(memory.bodies, [&](const auto& entry) { return entry.second.frame != frame; });
  std::erase_if(memory.grounds, [&](const auto& entry) { return entry.second.frame != frame; });
}

std::shared_ptr<const Bitmap> BlobTexture() {
  static const std::shared_ptr<const Bitmap> tex = [] {
    constexpr int n = 32;
    auto b = std::make_shared<Bitmap>(n, n, Color{0, 0, 0, 0});
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) / (n / 2.0f);
        const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        b->Set(x, y, {0, 0, 0, a * a * (3 - 2 * a)});  // dark in the middle, nothing at the rim
      }
    return b;
  }();
  return tex;
}

void AddBlobTriangles(const std::vector<Blob>& blobs, WorldBatch& batch) {
  for (const Blob& b : blobs) {
    // World x and z laid onto the ground's plane.
    glm::vec3 ax = glm::vec3(1, 0, 0) - b.normal * b.normal.x;
    if (glm::dot(ax, ax) < 1e-6f) ax = glm::vec3(0, 0, 1);
    ax = glm::normalize(ax);
    const glm::vec3 az = glm::normalize(glm::cross(ax, b.normal)) * -1.0f;
    const glm::vec3 rx = ax * b.radii.x, rz = az * b.radii.y;
    const Color c{0, 0, 0, b.alpha};
    const WorldVertex v0{b.centre - rx - rz, {0, 0}, c}, v1{b.centre + rx - rz, {1, 0}, c}, v2{b.centre + rx + rz, {1, 1}, c},
        v3{b.centre - rx + rz, {0, 1}, c};
    batch.vertices.insert(batch.vertices.end(), {v0, v1, v2, v0, v2, v3});
  }
}

}  // namespace engine
