#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/guides.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail.h"
#include "engine/runtime/engine.h"
#include "engine/scene/lanes.h"
#include "engine/scene/scene.h"

namespace engine {

void DrawList::Clear() {
  hasCamera = false;
  sky = false;
  fog = false;
  for (auto* batches : {&opaque, &blended})
    for (MeshBatch& b : *batches) {
      b.instances.clear();
      spareInstances.push_back(std::move(b.instances));
    }
  opaque.clear();
  blended.clear();
  for (WorldBatch& b : world) {
    b.vertices.clear();
    spareVertices.push_back(std::move(b.vertices));
  }
  world.clear();
  guides.clear();
  overlay.Clear();
  stats = {};
}

namespace {

// A soft round spot for particles.
std::shared_ptr<const Bitmap> ParticleTexture() {
  static const std::shared_ptr<const Bitmap> tex = [] {
    auto b = std::make_shared<Bitmap>(32, 32, Color{1, 1, 1, 0});
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f) / 16.0f;
        // Solid out to 0.6 of the radius, then a smooth fall to nothing at 1: at d = 0.8, a is 0.5
        // and the smoothstep below gives 0.25 * 2 = 0.5.
        const float a = std::clamp((1.0f - d) * 2.5f, 0.0f, 1.0f);
        b->Set(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
      }
    return b;
  }();
  return tex;
}

// x - x is 0 for a finite x and NaN for an infinite or NaN one, and a NaN stays NaN through a sum:
// the columns' differences add up to zeros only when all sixteen elements are finite.
bool FiniteColumns(const Lanes (&m)[4]) {
  // This relies on strict IEEE arithmetic: under fast-math options a compiler may fold x - x to 0,
  // and every matrix would pass.
  const Lanes a = m[0] - m[0], b = m[1] - m[1], c = m[2] - m[2], d = m[3] - m[3];
  const Lanes ab = a + b, cd = c + d;
  const Lanes all = ab + cd;
  return all[0] + all[1] + all[2] + all[3] == 0.0f;
}
bool FiniteMatrix(const glm::mat4& m) {
  const Lanes columns[4] = {Load(m[0]), Load(m[1]), Load(m[2]), Load(m[3])};
  return FiniteColumns(columns);
}

struct Frustum {
  // The six planes by component (x, y, z, w of each) in two groups of four, the last two lanes
  // planes that see everything, so that a sphere is tested against all six at once.
  Lanes x[2], y[2], z[2], w[2];
  explicit Frustum(const glm::mat4& vp) {
    // glm stores columns, so the transpose makes t[i] row i of the matrix. A point is inside while
    // x, y and z each lie between -w and w in clip space, which gives row 3 plus or minus each
    // other row.
    const glm::mat4 t = glm::transpose(vp);
    const glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (int i = 0; i < 8; ++i) {
      // The two padding lanes have a zero normal and an infinite offset, so their distance is
      // never below -r. The real planes are divided by their normal's length, which makes
      // distances comparable with a radius in world units.
      glm::vec4 p(0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity());
      if (i < 6) p = planes[i] / glm::length(glm::vec3(planes[i]));
      x[i / 4][i % 4] = p.x, y[i / 4][i % 4] = p.y, z[i / 4][i % 4] = p.z, w[i / 4][i % 4] = p.w;
    }
  }
  // glm::dot(plane, c) + plane.w < -r for any plane: outside.
  bool Sees(const glm::vec3& c, float r) const { return Sees(Lanes{c.x, c.y, c.z, 0.0f}, r); }
  // A sphere beyond a corner may pass although it is out of view, as it can lie outside no single
  // plane. A NaN centre compares false and counts as seen, so AddMesh and TrailsAndText must test
  // their matrices first.
  bool Sees(Lanes c, float r) const {
    const Lanes cx = {c[0], c[0], c[0], c[0]}, cy = {c[1], c[1], c[1], c[1]}, cz = {c[2], c[2], c[2], c[2]}, nr = {-r, -r, -r, -r};
    const Lanes x0 = x[0] * cx, x1 = x[1] * cx, y0 = y[0] * cy, y1 = y[1] * cy, z0 = z[0] * cz, z1 = z[1] * cz;
    const Lanes xy0 = x0 + y0, xy1 = x1 + y1;
    const Lanes d0 = xy0 + z0, d1 = xy1 + z1;
    const Lanes s0 = d0 + w[0], s1 = d1 + w[1];
    const auto outside = (s0 < nr) | (s1 < nr);
    return (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
  }
};

struct Collector {
  DrawList& out;
  Scene* scene;
  const Font* font;
  Frustum frustum;
  Lanes eye;  // out.eye, its last lane 0
  // Batches by mesh and shading; most renderers share the last one's, so that is tried first.
  using BatchKey = DrawList::BatchKey;
  BatchKey lastKey{nullptr, false, false};
  std::size_t lastBatch = 0;
  std::vector<std::pair<const ParticleSystem*, glm::mat4>> particleSystems;
  std::vector<const Trail*> trails;
  std::vector<std::pair<const TextMesh*, glm::mat4>> texts;
  // What a renderer without a material draws with (the library keeps it), looked up once.
  const Material* defaultMaterial = nullptr;
  bool defaultLooked = false;
  const Material* DefaultMaterial() {
    if (!defaultLooked) defaultMaterial = MaterialKey::Named("Default").Get();  // as SharedMaterial() gives it
    defaultLooked = true;
    return defaultMaterial;
  }

  // The sphere around the mesh in the world, for the matrix `model`: kept on the renderer while
  // its object's world matrix and the mesh's bounds stay as they were.
  const MeshRenderer::Gathered& Measure(const MeshRenderer& r, const Mesh& mesh, const glm::mat4& model) {
    MeshRenderer::Gathered& g = r.gathered;
    const std::uint64_t build = r.GetObject().WorldBuilds();
    const glm::vec3 bc = mesh.BoundsCentre();
    const float radius = mesh.BoundsRadius();
    if (g.worldBuild == build && g.meshCentre == bc && g.meshRadius == radius) return g;
    ++out.stats.measured;
    g.worldBuild = build;
    g.meshCentre = bc;
    g.meshRadius = radius;
    g.drawable = false;
    const Lanes m[4] = {Load(model[0]), Load(model[1]), Load(model[2]), Load(model[3])};
    if (!FiniteColumns(m)) return g;  // nothing sane to draw
    // model * (bounds centre, 1) as glm works it out: (m0 x + m1 y) + (m2 z + m3 1); m3 times 1 is m3.
    const Lanes mx = m[0] * bc.x, my = m[1] * bc.y, mz = m[2] * bc.z;
    const Lanes xy = mx + my, zw = mz + m[3];
    const Lanes centre = xy + zw;
    // The longest axis: one root of the greatest squared length (the root keeps the order).
    const Lanes s0 = m[0] * m[0], s1 = m[1] * m[1], s2 = m[2] * m[2];
    const float scale = std::sqrt(std::max({s0[0] + s0[1] + s0[2], s1[0] + s1[1] + s1[2], s2[0] + s2[1] + s2[2]}));
    if (scale <= 0.0f) return g;  // nothing to see
    g.drawable = true;
    g.centre = Store(centre);
    g.radius = radius * scale;
    return g;
  }

  // The batch of `key` in `list`: the one this renderer joined last frame when it is still there,
  // else the one made for the key this frame, else a new one.
  std::size_t Batch(const MeshRenderer& r, const BatchKey& key, const std::shared_ptr<const Mesh>& mesh, std::vector<MeshBatch>& list) {
    const std::size_t last = r.gathered.batch;
    if (last < list.size() && list[last].mesh.get() == key.mesh && list[last].lit == key.lit) return last;
    DrawList::BatchSlot& slot = out.batchSlots[key];
    if (slot.gathering == out.gatherings) return slot.index;
    slot = {out.gatherings, list.size()};
    list.push_back({mesh, key.lit, key.blended, {}});
    if (!out.spareInstances.empty()) {
      list.back().instances = std::move(out.spareInstances.back());
      out.spareInstances.pop_back();
    }
    return slot.index;
  }

  void AddMesh(const MeshRenderer& r) {
    ++out.stats.renderers;
    const auto& mesh = r.mesh.mesh;
    if (!mesh || mesh->Indices().empty()) return;  // nothing to draw: no matrix needed either
    const glm::mat4& model = r.GetObject().WorldMatrix();
    const MeshRenderer::Gathered& g = Measure(r, *mesh, model);
    if (!g.drawable) return;
    const Lanes centre = Load(g.centre);
    if (!frustum.Sees(centre, g.radius)) {
      ++out.stats.culled;
      return;
    }
    const Material* mat = r.material ? r.material.Get() : DefaultMaterial();
    const Color c = mat ? mat->MainColor() : Color::White();
    const bool lit = !mat || mat->GetShading() == Shading::Lit;
    const bool blended = c.a < 0.999f;
    if (c.a <= 0.0f) return;
    const BatchKey key{mesh.get(), lit, blended};
    auto& list = blended ? out.blended : out.opaque;
    if (!(key == lastKey) || list.empty()) {
      lastKey = key;
      lastBatch = Batch(r, key, mesh, list);
    }
    r.gathered.batch = lastBatch;
    // glm::distance(centre, eye): the root of the squared length of eye - centre.
    const Lanes toEye = eye - centre;
    const Lanes squaredToEye = toEye * toEye;
    list[lastBatch].instances.push_back({model, c, std::sqrt(squaredToEye[0] + squaredToEye[1] + squaredToEye[2])});
  }

};

// The drawing components from the scene's registries, in hierarchy order, on objects active in the
// hierarchy and enabled: the cost follows what draws, not what exists.
// Each object's world matrix is kept on the object from frame to frame and built again only when
// its pose or an ancestor's changed (the numbers match a walk down the tree bit for bit), and each
// renderer's sphere in the world on the renderer until that matrix is built again.
void CollectDrawn(Scene& scene, Collector& k) {
  scene.ForEachTakingPart<MeshRenderer>([&](MeshRenderer& r) { k.AddMesh(r); });
  scene.ForEachTakingPart<ParticleSystem>([&](ParticleSystem& p) { k.particleSystems.push_back({&p, p.GetObject().WorldMatrix()}); });
  scene.ForEachTakingPart<Trail>([&](Trail& t) { k.trails.push_back(&t); });
  scene.ForEachTakingPart<TextMesh>([&](TextMesh& tm) { k.texts.push_back({&tm, tm.GetObject().WorldMatrix()}); });
}

// A world batch of this frame, with the storage of one of the last frame's.
WorldBatch NewWorldBatch(DrawList& out, std::shared_ptr<const Bitmap> texture, bool additive) {
  WorldBatch b{std::move(texture), additive, {}};
  if (!out.spareVertices.empty()) {
    b.vertices = std::move(out.spareVertices.back());
    out.spareVertices.pop_back();
  }
  return b;
}

// Hands a batch to the frame when it holds anything, else its storage back to the spares.
void Keep(DrawList& out, WorldBatch&& b) {
  if (!b.vertices.empty()) out.world.push_back(std::move(b));
  else out.spareVertices.push_back(std::move(b.vertices));
}

void AddBillboard(WorldBatch& b, const glm::vec3& c, const glm::vec3& right, const glm::vec3& up, float half, const Color& col) {
  const glm::vec3 r = right * half, u = up * half;
  const WorldVertex bl{c - r - u, {0, 1}, col}, br{c + r - u, {1, 1}, col}, tr{c + r + u, {1, 0}, col}, tl{c - r + u, {0, 0}, col};
  b.vertices.insert(b.vertices.end(), {bl, br, tr, bl, tr, tl});
}

// Particles fade over this share of their size where they meet the ground.
constexpr float kSoftShare = 0.5f;

void Particles(Collector& k) {
  struct Item {
    glm::vec3 p;
    float half;
    Color c;
    bool additive;
    GroundCache::Plane ground;
  };
  // Sorted by depth alone, the keys move as the items would: the same comparisons give the same
  // order, and the items stay where they are.
  struct Key {
    float depth;
    std::uint32_t item;
  };
  // Kept from frame to frame (the main thread's alone): their storage is not made again each frame.
  static std::vector<Item> items;
  static std::vector<Key> keys;
  items.clear();
  keys.clear();
  for (auto [ps, world] : k.particleSystems) {
    if (ps->Particles().empty()) continue;
    // The ground plane under the system, as found from its object.
    const glm::vec3 at = glm::vec3(world[3]) + glm::vec3(0, 0.5f, 0);
    const GroundCache::Plane ground = k.out.particleGround.Below(at, 40.0f);
    for (const auto& p : ps->Particles()) {
      const glm::vec3 w = ps->WorldPosition(p);
      const float half = ps->SizeOf(p) * 0.5f;
      if (!(half > 0.0f) || !k.frustum.Sees(w, half * 1.5f)) continue;
      Color c = ps->ColorOf(p);
      if (c.a <= 0.0f) continue;
      keys.push_back({glm::dot(w - k.out.eye, k.out.forward), static_cast<std::uint32_t>(items.size())});
      items.push_back({w, half, c, ps->additive, ground});
    }
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.depth > b.depth; });
  WorldBatch alpha = NewWorldBatch(k.out, ParticleTexture(), false), add = NewWorldBatch(k.out, ParticleTexture(), true);
  for (const Key& key : keys) {
    const Item& i = items[key.item];
    WorldBatch& b = i.additive ? add : alpha;
    const std::size_t first = b.vertices.size();
    AddBillboard(b, i.p, k.out.right, k.out.up, i.half, i.c);
    if (!i.ground.found) continue;
    const float soft = 1.0f / (i.half * 2.0f * kSoftShare);
    for (std::size_t v = first; v < b.vertices.size(); ++v)
      b.vertices[v].clearance = glm::dot(b.vertices[v].position - i.ground.point, i.ground.normal) * soft;
  }
  k.out.particleGround.EndFrame();
  k.out.stats.particles = static_cast<int>(items.size());
  Keep(k.out, std::move(alpha));
  Keep(k.out, std::move(add));
}

void Shadows(Collector& k) {
  if (!k.out.blobShadows) return;
  GatherBlobShadows(*k.scene, k.out.shadows, k.out.eye, [&](const glm::vec3& c, float r) { return k.frustum.Sees(c, r); });
  if (k.out.shadows.blobs.empty()) return;
  WorldBatch batch = NewWorldBatch(k.out, BlobTexture(), false);
  batch.shadow = true;
  AddBlobTriangles(k.out.shadows.blobs, batch);
  k.out.world.push_back(std::move(batch));
}

void TrailsAndText(Collector& k) {
  if (!k.font) return;
  const auto& font = *k.font;
  const glm::vec2 solid = font.SolidUv();
  WorldBatch batch = NewWorldBatch(k.out, font.Atlas(), false);
  for (const Trail* t : k.trails) {
    const auto& pts = t->Points();
    if (pts.size() < 1) continue;
    // The live head follows the object between recorded points.
    static std::vector<glm::vec3> line;  // its storage kept (the main thread's alone)
    line.clear();
    for (const auto& p : pts) line.push_back(p.position);
    const glm::vec3 head = t->GetObject().Position();
    if (glm::distance(line.back(), head) > 1e-4f) line.push_back(head);
    if (line.size() < 2 || solid.x < 0) continue;
    const std::size_t n = line.size();
    auto edge = [&](std::size_t i, glm::vec3& a, glm::vec3& b, Color& c) {
      const float f = n > 1 ? static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : 0.0f;  // 0 at head, 1 at tail
      const glm::vec3 dir = line[std::min(i + 1, n - 1)] - line[i > 0 ? i - 1 : 0];
      glm::vec3 side = glm::cross(dir, line[i] - k.out.eye);
      const float len = glm::length(side);
      side = len > 1e-6f ? side / len : k.out.right;
      const float w = (t->startWidth + (t->endWidth - t->startWidth) * f) * 0.5f;
      a = line[i] - side * w;
      b = line[i] + side * w;
      c = {t->startColor.r + (t->endColor.r - t->startColor.r) * f, t->startColor.g + (t->endColor.g - t->startColor.g) * f,
           t->startColor.b + (t->endColor.b - t->startColor.b) * f, t->startColor.a + (t->endColor.a - t->startColor.a) * f};
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
      glm::vec3 a0, b0, a1, b1;
      Color c0, c1;
      edge(i, a0, b0, c0);
      edge(i + 1, a1, b1, c1);
      const WorldVertex v0{a0, solid, c0}, v1{b0, solid, c0}, v2{b1, solid, c1}, v3{a1, solid, c1};
      batch.vertices.insert(batch.vertices.end(), {v0, v1, v2, v0, v2, v3});
    }
  }
  static std::vector<Font::Quad> glyphs;  // its storage kept (the main thread's alone)
  for (auto [tm, world] : k.texts) {
    if (tm->text.empty() || !(tm->size > 0.0f) || tm->color.a <= 0.0f) continue;
    glyphs.clear();
    const glm::vec2 block = font.Layout(tm->text, tm->size, AnchorX(tm->anchor), &glyphs);
    const glm::vec2 offset{-block.x * AnchorX(tm->anchor), -block.y * AnchorY(tm->anchor)};
    glm::mat4 m = world;
    if (tm->faceCamera) {
      const glm::vec3 pos(world[3]);
      const float sx = glm::length(glm::vec3(world[0])), sy = glm::length(glm::vec3(world[1]));
      m = glm::mat4(glm::vec4(k.out.right * sx, 0), glm::vec4(k.out.up * sy, 0), glm::vec4(k.out.forward, 0), glm::vec4(pos, 1));
    }
    const glm::vec3 centre(m[3]);
    if (!FiniteMatrix(m) || !k.frustum.Sees(centre, std::max(block.x, block.y) * 2.0f * glm::length(glm::vec3(m[0])) + 1.0f)) continue;
    for (const Font::Quad& q : glyphs) {
      const auto at = [&](float x, float y) { return glm::vec3(m * glm::vec4(x + offset.x, y + offset.y, 0.0f, 1.0f)); };
      const WorldVertex bl{at(q.min.x, q.min.y), {q.uvMin.x, q.uvMax.y}, tm->color}, br{at(q.max.x, q.min.y), {q.uvMax.x, q.uvMax.y}, tm->color},
          tr{at(q.max.x, q.max.y), {q.uvMax.x, q.uvMin.y}, tm->color}, tl{at(q.min.x, q.max.y), {q.uvMin.x, q.uvMin.y}, tm->color};
      batch.vertices.insert(batch.vertices.end(), {bl, br, tr, bl, tr, tl});
      ++k.out.stats.glyphs;
    }
  }
  Keep(k.out, std::move(batch));
}

}  // namespace

void BuildDrawList(Scene& scene, glm::vec2 size, const Font* font, DrawList& out) {
  out.Clear();
  out.size = glm::max(size, glm::vec2(1.0f));
  out.overlay.Reset(out.size);
  if (font && font->SolidUv().x >= 0) out.overlay.SetSolid(font->Atlas(), font->SolidUv());

  const EnvironmentValues env = RenderSettings::Get().values;
  out.ambient = env.ambientLight;
  out.fog = env.fog;
  out.fogColor = env.fogColor;
  out.fogStart = env.fogStart;
  out.fogEnd = std::max(env.fogEnd, env.fogStart + 1e-3f);

  Camera* cam = Camera::Showing();
  if (cam) {
    out.hasCamera = true;
    const Object& co = cam->GetObject();
    out.view = cam->DrawnView();
    out.projection = cam->Projection(out.size.x / out.size.y);
    out.viewProjection = out.projection * out.view;
    out.eye = co.Position();
    out.right = co.Right();
    out.up = co.Up();
    out.forward = co.Forward();
    out.clearColor = cam->backgroundColor;
    if (env.skybox && env.skybox->GetShading() == Shading::Sky) {
      const Material& sky = *env.skybox;
      const Color tint = sky.MainColor();
      const auto times = [&](Color c) { return Color{c.r * tint.r, c.g * tint.g, c.b * tint.b, 1.0f}; };
      out.sky = true;
      out.skyTop = times(sky.GetColor("_TopColor"));
      out.skyHorizon = times(sky.GetColor("_HorizonColor"));
      out.skyBottom = times(sky.GetColor("_BottomColor"));
      out.skyExponent = std::clamp(sky.GetFloat("_Exponent", 1.0f), 0.05f, 20.0f);
    } else if (env.skybox) {
      out.clearColor = env.skybox->MainColor();
    }
  }

  for (Light* l : scene.FindComponents<Light>()) {
    if (!l->IsActiveAndEnabled()) continue;
    out.towardSun = -l->GetObject().Forward();
    out.sunColor = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1.0f};
    break;
  }
  out.towardSun = glm::normalize(out.towardSun);

  if (out.hasCamera) {
    ++out.gatherings;
    Collector k{out, &scene, font, Frustum(out.viewProjection), Lanes{out.eye.x, out.eye.y, out.eye.z, 0.0f}, {nullptr, false, false}, 0, {}, {}, {}, nullptr, false};
    CollectDrawn(scene, k);
    // Meshes come and go with the levels: the entries of those no longer drawn are let go once
    // they outnumber the batches of a frame.
    if (out.batchSlots.size() > 4 * (out.opaque.size() + out.blended.size()) + 64)
      std::erase_if(out.batchSlots, [&](const auto& entry) { return entry.second.gathering != out.gatherings; });
    for (auto& b : out.blended)
      std::sort(b.instances.begin(), b.instances.end(), [](const MeshInstance& x, const MeshInstance& y) { return x.distance > y.distance; });
    std::sort(out.blended.begin(), out.blended.end(),
              [](const MeshBatch& x, const MeshBatch& y) { return x.instances.front().distance > y.instances.front().distance; });
    Shadows(k);
    Particles(k);
    TrailsAndText(k);
    Engine* e = Engine::TryGet();
    if (e && e->AuthoringView())
      for (const auto& line : Guides::Lines()) out.guides.insert(out.guides.end(), {{line.from, line.color}, {line.to, line.color}});
  }
  OverlayPainters::PaintAll(scene, out.overlay);
}

}  // namespace engine
