#include "engine/render/blob_shadow.h"

#include <algorithm>
#include <cmath>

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
// A caster's parts are walked again after this many frames, the casting tags listed again too.
constexpr std::uint64_t kWalkEvery = 10;
constexpr std::uint64_t kListEvery = 30;

std::uint64_t KeyOf(const Identity& x) {
  const HandleId h = x.Handle();
  return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}

// A box in a caster's own level frame: x along its right, z along its forward, y up.
struct Box {
  glm::vec3 min{std::numeric_limits<float>::infinity()};
  glm::vec3 max{-std::numeric_limits<float>::infinity()};
  bool Empty() const { return !(min.x <= max.x); }
};

// The caster's heading seen from above: its right and forward laid level.
struct Heading {
  glm::vec3 right{1, 0, 0}, forward{0, 0, 1};
  explicit Heading(const glm::mat4& m) {
    glm::vec2 f(m[2].x, m[2].z);
    if (glm::dot(f, f) < 1e-8f) f = glm::vec2(-m[0].z, m[0].x);  // facing straight up or down: its right
    if (!(glm::dot(f, f) >= 1e-8f)) return;                       // nothing level to go by: the world's axes
    f = glm::normalize(f);
    forward = {f.x, 0.0f, f.y};
    right = {f.y, 0.0f, -f.x};
  }
};

// Whether `r` draws now.
bool Drawing(const MeshRenderer& r) {
  const Object& o = r.GetObject();
  return r.IsCreated() && !r.IsDestroying() && r.Enabled() && o.ActiveInHierarchy() && !o.IsDestroying();
}

// The mesh renderers that draw on `o` and below it.
void Walk(const Object& o, std::vector<Ref<MeshRenderer>>& out) {
  if (!o.ActiveInHierarchy() || o.IsDestroying()) return;
  if (MeshRenderer* r = o.GetComponent<MeshRenderer>(); r && Drawing(*r)) out.emplace_back(r);
  for (const Object* child : o.Children()) Walk(*child, out);
}

// Adds what `r` draws to `box`, measured from `origin` along `h`; false when `r` is gone or no
// longer draws (a person's body hidden as its ragdoll is shown, say).
bool AddDrawn(const Ref<MeshRenderer>& ref, const glm::vec3& origin, const Heading& h, Box& box) {
  const MeshRenderer* r = ref.Get();
  if (!r || !Drawing(*r)) return false;
  if (!r->mesh.mesh) return true;
  const Mesh& mesh = *r->mesh.mesh;
  if (mesh.Indices().empty()) return true;
  const glm::mat4& m = r->GetObject().WorldMatrix();
  const glm::vec3 centre = glm::vec3(m * glm::vec4(mesh.BoundsCentre(), 1.0f)) - origin;
  const glm::vec3 half = (mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f;
  const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
  const glm::vec3 at(glm::dot(centre, h.right), centre.y, glm::dot(centre, h.forward));
  const glm::vec3 extent(std::abs(glm::dot(x, h.right)) * half.x + std::abs(glm::dot(y, h.right)) * half.y + std::abs(glm::dot(z, h.right)) * half.z,
                         std::abs(x.y) * half.x + std::abs(y.y) * half.y + std::abs(z.y) * half.z,
                         std::abs(glm::dot(x, h.forward)) * half.x + std::abs(glm::dot(y, h.forward)) * half.y + std::abs(glm::dot(z, h.forward)) * half.z);
  if (std::isfinite(at.x + at.y + at.z + extent.x + extent.y + extent.z)) {
    box.min = glm::min(box.min, at - extent);
    box.max = glm::max(box.max, at + extent);
  }
  return true;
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

  // The drawn box of `caster` in its heading's frame, from the parts found drawing under it. One
  // that starts to draw is found at the next walk.
  Box Measure(const Object& caster, const glm::vec3& origin, const Heading& h) {
    const std::uint64_t key = KeyOf(caster);
    auto [it, fresh] = memory.parts.try_emplace(key);
    BlobShadowMemory::Parts& parts = it->second;
    parts.frame = memory.frame;
    // Casters first seen together are walked again on different frames.
    const std::uint64_t stagger = (key * 0x9E3779B97F4A7C15ull >> 59) % kWalkEvery;
    const auto walk = [&] {
      parts.renderers.clear();
      Walk(caster, parts.renderers);
    };
    const auto add = [&](Box& box) {
      bool whole = true;
      for (const Ref<MeshRenderer>& r : parts.renderers) whole = AddDrawn(r, origin, h, box) && whole;
      return whole;
    };
    const bool due = fresh || memory.frame >= parts.walkAgain;
    if (due) {
      walk();
      parts.walkAgain = memory.frame + kWalkEvery + (fresh ? stagger : 0);
    }
    Box box;
    if (!add(box) && !due) {  // a part is gone or hidden: walk again
      walk();
      parts.walkAgain = memory.frame + kWalkEvery;
      box = {};
      add(box);
    }
    return box;
  }

  void Cast(const Object& caster, const BlobShadow& look) {
    const float fade = std::max(look.fadeHeight, 0.01f);
    const glm::mat4& world = caster.WorldMatrix();
    const glm::vec3 origin(world[3]);
    if (glm::distance(origin, eye) > kFarthest + kReach || !sees(origin, kReach + fade)) return;
    const Heading h(world);
    const Box box = Measure(caster, origin, h);
    if (box.Empty()) return;
    const glm::vec3 mid = (box.min + box.max) * 0.5f;
    const glm::vec3 centre = origin + h.right * mid.x + h.forward * mid.z + glm::vec3(0.0f, mid.y, 0.0f);
    const auto ground = memory.ground.Below(centre, mid.y - box.min.y + fade);
    if (!ground.found) return;
    const float height = std::max(0.0f, origin.y + box.min.y - ground.point.y);
    const float keep = 1.0f - height / fade;
    if (keep <= 0.0f) return;
    const float widen = 1.0f + 0.5f * (1.0f - keep);
    const glm::vec2 radii = glm::vec2(box.max.x - box.min.x, box.max.z - box.min.z) * 0.5f * look.scale * widen;
    const float alpha = std::clamp(look.opacity, 0.0f, 1.0f) * keep;
    if (!(radii.x > 0.0f && radii.y > 0.0f) || alpha <= 0.0f) return;
    memory.blobs.push_back({ground.point + ground.normal * kLift, ground.normal, h.right, radii, alpha});
  }
};

// The objects of `tag` as last listed, listed again when `relist`.
const std::vector<Ref<Object>>& Tagged(Scene& scene, BlobShadowMemory& memory, Tag tag, bool relist) {
  auto it = std::find_if(memory.tagged.begin(), memory.tagged.end(), [&](const auto& t) { return t.tag == tag; });
  if (it == memory.tagged.end()) it = memory.tagged.insert(it, {tag, {}, 0});
  if (relist || it->listed == 0) {
    it->objects.clear();
    for (Object* o : scene.FindAllWithTag(tag)) it->objects.emplace_back(o);
    it->listed = memory.frame;
  }
  return it->objects;
}

}  // namespace

void GatherBlobShadows(Scene& scene, BlobShadowMemory& memory, const glm::vec3& eye,
                       const std::function<bool(const glm::vec3&, float)>& sees) {
  memory.blobs.clear();
  const std::uint64_t frame = ++memory.frame;
  Caster caster{sees, eye, memory};
  // Objects come and go every frame of a busy moment and hardly at all in a quiet one: a new one
  // changes the count, a destroyed one the handles released.
  const bool relist = scene.ObjectCount() != memory.objectCount || Handles::Releases() != memory.releases || frame % kListEvery == 0;
  memory.objectCount = scene.ObjectCount();
  memory.releases = Handles::Releases();
  std::vector<Tag>& castingTags = memory.castingTags;
  castingTags.clear();
  scene.ForEachTakingPart<BlobShadow>([&](BlobShadow& b) {
    caster.Cast(b.GetObject(), b);
    for (const std::string& text : b.alsoTagged) {
      const Tag tag(text);
      if (std::find(castingTags.begin(), castingTags.end(), tag) != castingTags.end()) continue;
      castingTags.push_back(tag);
      for (const Ref<Object>& ref : Tagged(scene, memory, tag, relist))
        if (const Object* o = ref.Get(); o && o->ActiveInHierarchy() && !o->IsDestroying() && o->GetTag() == tag) caster.Cast(*o, b);
    }
  });

  static const BlobShadow kThrown;
  const auto now = static_cast<std::uint32_t>(frame);
  scene.ForEachTakingPart<Rigidbody>([&](Rigidbody& rb) {
    if (rb.isKinematic) return;
    const Object& o = rb.GetObject();
    const glm::vec3 at(o.WorldMatrix()[3]);
    const HandleId id = rb.Handle();
    if (id.index >= memory.bodies.size()) memory.bodies.resize(id.index + 1 + id.index / 2);
    BlobShadowMemory::Seen& seen = memory.bodies[id.index];
    if (seen.generation != id.generation || seen.frame + 1 != now) {  // not seen in the last gather
      seen = {at, id.generation, now, 0, 0, false};
      return;
    }
    if (glm::distance(seen.position, at) > kAtRest) seen.moved = now;
    seen.position = at;
    seen.frame = now;
    if (seen.moved == 0 || now - seen.moved >= BlobShadowMemory::kStillFor) return;
    if (seen.checked == 0 || now - seen.checked >= kWalkEvery) {
      seen.underCaster = UnderCaster(o, castingTags);
      seen.checked = now;
    }
    if (!seen.underCaster) caster.Cast(o, kThrown);
  });
  std::erase_if(memory.parts, [&](const auto& entry) { return frame - entry.second.frame > BlobShadowMemory::kForget; });
  memory.ground.EndFrame();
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
    // The caster's level right laid onto the ground's plane.
    glm::vec3 ax = b.axis - b.normal * glm::dot(b.normal, b.axis);
    if (glm::dot(ax, ax) < 1e-6f) ax = glm::vec3(b.axis.z, 0, -b.axis.x);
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
