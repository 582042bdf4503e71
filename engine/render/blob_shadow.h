// Blob shadows: a soft dark ellipse on the ground under each thing that moves, so that bodies in
// the air read as in the air and bodies on the road as standing on it. Every blob of a frame goes
// into one batch, drawn in one call over the opaque meshes.
//
// Two kinds of object cast one:
// - an object with a BlobShadow (the bull), or one carrying a tag that a BlobShadow names in
//   `alsoTagged` (people, vehicles), always, at rest too;
// - a dynamic body (a non-kinematic Rigidbody) with no BlobShadow on it or above it, while it
//   moves: a prop thrown through the air, a piece of one, a pushed barrel. At rest it casts none.
// The blob covers the caster's drawn meshes as seen from above, lies on the static ground below
// their centre (tilted with it), and fades out and widens with the height of their lowest point.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "engine/render/bitmap.h"
#include "engine/scene/component.h"

namespace engine {

class Scene;
struct WorldBatch;

class BlobShadow : public Component {
 public:
  float opacity = 0.45f;   // darkness of the blob's centre with the caster on the ground, 0 to 1
  float fadeHeight = 8.0f; // height above the ground, world units, at which the blob is gone
  float scale = 1.1f;      // the blob's size as a multiple of the caster's drawn extent
  // Objects with any of these tags cast a blob of this look as well, wherever they are in the
  // scene: one component in the scene covers every person and vehicle the level spawns.
  std::vector<std::string> alsoTagged;
};

// One blob of a frame, as gathered (for tests and the renderer's batch).
struct Blob {
  glm::vec3 centre;      // on the ground, lifted a little off it
  glm::vec3 normal;      // the ground's
  glm::vec2 radii;       // along world x and z, before tilting onto the ground
  float alpha;
};

// What the blob gatherer keeps between frames: where each dynamic body was, to tell one that moves.
struct BlobShadowMemory {
  struct Seen {
    glm::vec3 position;
    std::uint64_t frame;
  };
  std::unordered_map<std::uint64_t, Seen> bodies;  // by the Rigidbody's handle
  // The ground last found under each caster, by the caster object's handle: one standing still
  // is not probed again.
  struct Ground {
    glm::vec3 probedAt, point, normal;
    std::uint64_t frame;
  };
  std::unordered_map<std::uint64_t, Ground> grounds;
  std::uint64_t frame = 0;                          // gathers so far
  std::vector<Blob> blobs;                          // the last gather's
};

// Gathers this frame's blobs of `scene` into memory.blobs; `sees(centre, radius)` says whether a
// sphere can show, so that casters out of view cost no ground probe.
// Casters far from `eye` cast none.
void GatherBlobShadows(Scene& scene, BlobShadowMemory& memory, const glm::vec3& eye,
                       const std::function<bool(const glm::vec3&, float)>& sees);
// The blobs as triangles of one batch, textured with BlobTexture.
void AddBlobTriangles(const std::vector<Blob>& blobs, WorldBatch& batch);
std::shared_ptr<const Bitmap> BlobTexture();

}  // namespace engine
