// Blob shadows: a soft dark ellipse on the ground under each thing that moves, so that bodies in
// the air read as in the air and bodies on the road as standing on it. Every blob of a frame goes
// into one batch, drawn in one call over the opaque meshes.
//
// Two kinds of object cast one:
// - an object with a BlobShadow (the bull), or one carrying a tag that a BlobShadow names in
//   `alsoTagged` (people, vehicles), always, at rest too;
// - a dynamic body (a non-kinematic Rigidbody) with no BlobShadow on it or above it, while it
//   moves: a prop thrown through the air, a piece of one, a pushed barrel. At rest it casts none.
// The blob covers the caster's drawn meshes as seen from above, measured along the caster's own
// heading, so that a car's or the bull's is a long ellipse turned as the body is turned; it lies
// on the static ground below their centre (tilted with it), and fades out and widens with the
// height of their lowest point.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "engine/render/bitmap.h"
#include "engine/render/ground_cache.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/tag.h"

namespace engine {

class Scene;
class Object;
class MeshRenderer;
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
  glm::vec3 axis;        // level, unit: the caster's right as seen from above
  glm::vec2 radii;       // along `axis` and across it, before tilting onto the ground
  float alpha;
};

// What the blob gatherer keeps between frames, so that a frame's blobs cost little more than
// adding them up: where each dynamic body was (to tell one that moves), the drawn parts of each
// caster, the objects of each casting tag and the ground under them (by cells). All of it by handle:
// what is destroyed between frames simply reads as gone.
struct BlobShadowMemory {
  // A dynamic body keeps casting for this many gathers after it last moved: a frame that runs no
  // physics step (they run at their own rate) does not make a flying body's blob blink.
  static constexpr std::uint64_t kStillFor = 4;
  // What a caster was found to have is kept this many gathers after it was last seen, so that one
  // out of view or still for a moment is not walked and probed anew.
  static constexpr std::uint64_t kForget = 30;
  struct Seen {
    glm::vec3 position;
    std::uint32_t generation = 0;       // the body's handle's
    std::uint32_t frame = 0, moved = 0; // the gathers that last saw it and saw it move
    std::uint32_t checked = 0;          // the gather that last looked whether it is part of a caster
    bool underCaster = false;
  };
  std::vector<Seen> bodies;  // by the Rigidbody's handle index
  // The mesh renderers drawing on a caster and below it, by the caster object's handle, walked
  // again every few frames and whenever one of them is gone or hidden.
  struct Parts {
    std::vector<Ref<MeshRenderer>> renderers;
    std::uint64_t walkAgain = 0, frame = 0;  // the gather of the next walk, and the last to see it
  };
  std::unordered_map<std::uint64_t, Parts> parts;
  // The objects of each tag that casts, listed again when objects came or went since and every
  // few frames (a tag set on an object that was there already).
  struct Tagged {
    Tag tag;
    std::vector<Ref<Object>> objects;
    std::uint64_t listed = 0;
  };
  std::vector<Tagged> tagged;
  std::vector<Tag> castingTags;  // this frame's
  std::size_t objectCount = 0;   // the scene's, when the tags were last listed
  std::uint64_t releases = 0;    // handles released by then
  GroundCache ground;
  std::uint64_t frame = 0;       // gathers so far
  std::vector<Blob> blobs;       // the last gather's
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
