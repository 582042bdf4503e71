// NavMeshSurface: a component that builds a navigation mesh from the scene's static solid
// colliders (boxes, meshes; spheres and capsules by their boxes), with the off-mesh links of the
// scene's NavMeshLink components built in, and answers path queries on it. The mesh is built
// when BuildNavMesh is called and kept until the component goes; the authoring view draws it.
//
// NavMeshLink: an off-mesh link between two points given in its object's space. Enabling the
// component switches the link on in every mesh it was built into; disabling switches it off.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/nav/nav_mesh.h"
#include "engine/physics/layers.h"
#include "engine/scene/object.h"

namespace engine {

class NavMeshLink;

class NavMeshSurface : public Component {
 public:
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;
  float agentMaxSlope = 45.0f;    // degrees
  float cellSize = 0.3f;          // units
  float cellHeight = 0.2f;        // units
  bool collectChildrenOnly = false;  // only colliders on this object and below it
  LayerMask layerMask = kAllLayers;  // colliders whose object's layer is in the mask

  // Builds (or rebuilds) the mesh. False, with one logged error line, when nothing walkable is found.
  bool BuildNavMesh();
  const NavMesh* Mesh() const { return mesh_.get(); }
  // The triangles BuildNavMesh would use now.
  NavMeshInput CollectInput() const;

  // The first built, enabled surface of the active scene that joins both points: the corners of
  // the path, nullopt when none does.
  static std::optional<std::vector<Vec3>> FindPath(const Vec3& from, const Vec3& to);

  void OnDrawGuides() override;
  void OnDestroy() override;

 private:
  friend class NavMeshLink;
  void LinkSwitched(const NavMeshLink& link, bool on);

  std::unique_ptr<NavMesh> mesh_;
  std::vector<Ref<NavMeshLink>> links_;  // in the mesh's link order
  std::vector<std::pair<Vec3, Vec3>> edges_, linkSegments_;
};

class NavMeshLink : public Component {
 public:
  Vec3 startPoint{0.0f};  // in this object's space
  Vec3 endPoint{0.0f, 0.0f, 2.0f};
  float width = 1.0f;     // how near the mesh each end must be, in units
  bool bidirectional = true;

  Vec3 WorldStart() const { return GetObject().TransformPoint(startPoint); }
  Vec3 WorldEnd() const { return GetObject().TransformPoint(endPoint); }

  void OnEnable() override { Switched(true); }
  void OnDisable() override { Switched(false); }

 private:
  void Switched(bool on);
};

}  // namespace engine
