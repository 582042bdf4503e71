// What one frame draws, gathered from the scene without touching the GPU: the camera's view,
// lighting and fog, the sky, mesh batches (one per mesh and shading, every renderer of that pair
// an instance of one draw), blended world quads (particles, trails, 3D text), guide lines and the
// overlay. The renderer turns each batch into one draw call.
#pragma once
#include <glm/glm.hpp>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/bitmap.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/mesh.h"
#include "engine/render/overlay.h"
#include "engine/scene/color.h"

namespace engine {

class Scene;
class Font;

struct MeshInstance {
  glm::mat4 model;
  Color color;
  float distance;  // from the camera, for sorting blended ones
};

struct MeshBatch {
  std::shared_ptr<const Mesh> mesh;
  bool lit = true;
  bool blended = false;
  std::vector<MeshInstance> instances;
};

struct WorldVertex {
  glm::vec3 position;
  glm::vec2 uv;
  Color color;
  // Height over the ground, as a fraction of the fade distance: a particle fades where it
  // meets the road instead of being cut by it. Far above by default: no fade.
  float clearance = 1e6f;
};

struct WorldBatch {
  std::shared_ptr<const Bitmap> texture;
  bool additive = false;
  std::vector<WorldVertex> vertices;  // triangles
  bool shadow = false;  // darkens what is under it; fog thins it rather than tinting it
};

struct LineVertex {
  glm::vec3 position;
  Color color;
};

struct DrawList {
  bool hasCamera = false;
  glm::vec2 size{1.0f};
  glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
  glm::vec3 eye{0.0f}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  Color clearColor = Color::Black();

  // Lighting and fog.
  glm::vec3 towardSun{0.35f, 0.85f, -0.4f};
  Color sunColor{0.5f, 0.5f, 0.5f, 1.0f};
  Color ambient{0.55f, 0.55f, 0.58f, 1.0f};
  bool fog = false;
  Color fogColor = Color::Black();
  float fogStart = 0.0f, fogEnd = 1.0f;

  // The sky gradient, when the scene has a sky material.
  bool sky = false;
  Color skyTop, skyHorizon, skyBottom;
  float skyExponent = 1.0f;

  std::vector<MeshBatch> opaque;
  std::vector<MeshBatch> blended;  // drawn far to near after the opaque ones
  std::vector<WorldBatch> world;   // drawn in order after the blended meshes
  std::vector<LineVertex> guides;  // pairs; authoring view only
  Overlay overlay;

  struct Stats {
    int renderers = 0;  // mesh renderers considered
    int culled = 0;     // of those, outside the view
    int measured = 0;   // of those, whose sphere in the world was worked out again (their object moved)
    int particles = 0;
    int glyphs = 0;
  } stats;

  // The blob shadows under what moves (drawn as the first world batch) and what finding them keeps
  // from frame to frame; with blobShadows off the gather casts none (to weigh what they cost).
  bool blobShadows = true;
  BlobShadowMemory shadows;
  // The ground found under the particle systems, kept from frame to frame.
  GroundCache particleGround;

  // Storage of the last frame's instance lists, handed to this frame's batches so that a list kept
  // from frame to frame does not grow its batches from nothing each time.
  std::vector<std::vector<MeshInstance>> spareInstances;
  // The same for the world batches' vertices.
  std::vector<std::vector<WorldVertex>> spareVertices;

  // Where the batch of each mesh and shading is in `opaque` or `blended`, kept from frame to frame
  // (no table built again each frame): an entry of an earlier gathering reads as none.
  struct BatchKey {
    const Mesh* mesh;
    bool lit, blended;
    bool operator==(const BatchKey&) const = default;
  };
  struct BatchHash {
    std::size_t operator()(const BatchKey& k) const {
      return std::hash<const void*>()(k.mesh) ^ (static_cast<std::size_t>(k.lit) << 1) ^ static_cast<std::size_t>(k.blended);
    }
  };
  struct BatchSlot {
    std::uint64_t gathering = 0;
    std::size_t index = 0;
  };
  std::unordered_map<BatchKey, BatchSlot, BatchHash> batchSlots;
  std::uint64_t gatherings = 0;

  void Clear();
};

// Gathers the frame of `scene` for a target `size` pixels large. `font` may be null (no text).
void BuildDrawList(Scene& scene, glm::vec2 size, const Font* font, DrawList& out);

}  // namespace engine
