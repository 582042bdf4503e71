// Navigation meshes: the walkable surface of a scene's static geometry, built at run time with
// Recast, and path queries on it with Detour. Nothing outside engine/nav sees either library.
//
// A NavMesh is built from world-space triangles (NavMeshSurface gathers them from the scene's
// static colliders). Agents are upright cylinders of agentRadius and agentHeight that climb steps
// up to agentClimb and slopes up to agentMaxSlope. An off-mesh link joins two points the mesh
// does not join by walking (a gap, a wall to jump); it is built into the mesh, on or off, and can
// be switched at any time: paths use only the links that are on.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/object.h"

namespace engine {

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;     // units; the mesh keeps this far from walls
  float agentHeight = 2.0f;     // units; lower clearances are not walkable
  float agentClimb = 0.4f;      // units; the highest step walked over
  float agentMaxSlope = 45.0f;  // degrees
  float cellSize = 0.3f;        // units; the voxel grid's width (smaller is finer and slower)
  float cellHeight = 0.2f;      // units; the voxel grid's height
  float minRegionArea = 8.0f;   // cells; smaller islands are dropped
};

struct NavMeshLinkSpec {
  Vec3 start{0.0f};
  Vec3 end{0.0f};
  float radius = 0.5f;        // how near an end point the mesh must be for the link to attach
  bool bidirectional = true;
  bool enabled = false;
};

struct NavMeshInput {
  std::vector<Vec3> vertices;            // world space
  std::vector<std::uint32_t> triangles;  // three per triangle, counter-clockwise seen from above (the walkable side)
  std::vector<NavMeshLinkSpec> links;
};

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Builds a mesh, or returns nullptr with `error` saying why (no triangles, nothing walkable,
  // a library failure).
  static std::unique_ptr<NavMesh> Build(const NavMeshInput& input, const NavMeshBuildSettings& settings, std::string& error);

  // The corners of the shortest path from the mesh point nearest `from` to the one nearest `to`,
  // both ends included; nullopt when either end is farther than `searchExtent` from the mesh or no
  // path joins them. A path that cannot reach `to` ends at the nearest reachable point.
  std::optional<std::vector<Vec3>> FindPath(const Vec3& from, const Vec3& to, const Vec3& searchExtent = {2.0f, 4.0f, 2.0f}) const;
  // The mesh point nearest `point` within `searchExtent`, or nullopt.
  std::optional<Vec3> NearestPoint(const Vec3& point, const Vec3& searchExtent = {2.0f, 4.0f, 2.0f}) const;

  std::size_t LinkCount() const;
  bool LinkEnabled(std::size_t index) const;
  // False when the index is out of range or the link did not attach to the mesh at both ends.
  bool SetLinkEnabled(std::size_t index, bool enabled);

  int PolygonCount() const;  // walkable polygons, links not counted
  // The polygons' outlines as world-space segments (for guides), and each link as one segment.
  void Edges(std::vector<std::pair<Vec3, Vec3>>& polygonEdges, std::vector<std::pair<Vec3, Vec3>>& linkSegments) const;
  float BuildMilliseconds() const { return buildMs_; }

 private:
  struct Detail;
  NavMesh();
  std::unique_ptr<Detail> d_;
  float buildMs_ = 0.0f;
};

}  // namespace engine
