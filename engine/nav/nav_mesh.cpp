// The navigation mesh on Recast (voxelise, regions, polygons) and Detour (mesh and queries).
#include "engine/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// The query filter includes kWalk and excludes kDisabled, so swapping these flags on a link's
// polygon opens or closes it without a rebuild.
constexpr unsigned short kWalk = 1;      // ground, and links that are on
constexpr unsigned short kDisabled = 2;  // links that are off
constexpr unsigned char kLinkArea = 1;
// Bounds both the polygons and the corners of one path. A longer route is cut at its far end
// rather than refused.
constexpr int kMaxPathPolys = 512;
// Size of the search's node pool. A search that runs out of nodes yields the best partial path it
// has.
constexpr int kMaxNodes = 4096;

// Memory from the rcAlloc functions must go back through the matching rcFree function, not delete.
// One overload per type lets a single deleter serve every RecastPtr, so early returns in Build
// release what was made so far.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// NaN, infinity, zero and negative values all give the fallback, so cell sizes can be divided by
// later.
float Positive(float v, float fallback) { return std::isfinite(v) && v > 0.0f ? v : fallback; }
float NonNegative(float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; }

// The off-mesh links as the parallel arrays Detour reads them from.
struct LinkArrays {
  // verts holds six floats per link, start then end; the other arrays hold one entry per link. All
  // must grow together, since Detour matches them by position.
  std::vector<float> verts, radii;
  std::vector<unsigned char> directions, areas;
  std::vector<unsigned short> flags;
  std::vector<unsigned int> ids;

  template <class T>
  static const T* OrNull(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
  }
  // Hands over pointers into the vectors, so this object must stay alive and unchanged until
  // dtCreateNavMeshData has run.
  void PassTo(dtNavMeshCreateParams& params) const {
    params.offMeshConVerts = OrNull(verts);
    params.offMeshConRad = OrNull(radii);
    params.offMeshConDir = OrNull(directions);
    params.offMeshConAreas = OrNull(areas);
    params.offMeshConFlags = OrNull(flags);
    params.offMeshConUserID = OrNull(ids);
    params.offMeshConCount = static_cast<int>(ids.size());
  }
};

}  // namespace

struct NavMesh::Detail {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  std::vector<NavMeshLinkSpec> links;
  // Runs parallel to links, by the same index.
  std::vector<dtPolyRef> linkPolys;  // 0: the link did not attach
  int polygons = 0;

  // The query refers to the mesh, so it goes first. Both calls accept null, which lets a
  // half-built NavMesh be destroyed after a failed Build.
  ~Detail() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

NavMesh::NavMesh() : d_(std::make_unique<Detail>()) {}
NavMesh::~NavMesh() = default;

// Checks the input, runs Recast from voxels to polygons, then packs the result and the links into
// a single Detour tile. Each failure sets error and returns nullptr.
std::unique_ptr<NavMesh> NavMesh::Build(const NavMeshInput& input, const NavMeshBuildSettings& s, std::string& error) {
  const auto started = std::chrono::steady_clock::now();
  const std::size_t vertexCount = input.vertices.size();
  if (input.triangles.empty() || input.triangles.size() % 3 != 0) {
    error = "there are no triangles to build a navigation mesh from";
    return nullptr;
  }
  for (const Vec3& v : input.vertices)
    if (!Finite(v)) {
      error = "a vertex is not finite";
      return nullptr;
    }
  for (std::uint32_t i : input.triangles)
    if (i >= vertexCount) {
      error = "a triangle names vertex " + std::to_string(i) + " of " + std::to_string(vertexCount);
      return nullptr;
    }
  std::vector<float> verts(vertexCount * 3);
  // Copies by byte count, so Vec3 must stay exactly three packed floats. The pointers to x passed
  // to Detour in the queries rely on the same layout.
  std::memcpy(verts.data(), input.vertices.data(), verts.size() * sizeof(float));
  std::vector<int> tris(input.triangles.begin(), input.triangles.end());
  const int nverts = static_cast<int>(vertexCount), ntris = static_cast<int>(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = Positive(s.cellSize, 0.3f);
  cfg.ch = Positive(s.cellHeight, 0.2f);
  cfg.walkableSlopeAngle = std::clamp(std::isfinite(s.agentMaxSlope) ? s.agentMaxSlope : 45.0f, 0.0f, 89.0f);
  // Recast wants whole cells, so sizes round to the cautious side: height and radius up, climb
  // down. With cells 0.3 wide and 0.2 high, radius 0.5 becomes 2 cells, climb 0.5 becomes 2 and
  // height 1.5 becomes 8. Recast needs a height of at least 3 cells.
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(Positive(s.agentHeight, 2.0f) / cfg.ch)));
  cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(NonNegative(s.agentClimb) / cfg.ch)));
  cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(NonNegative(s.agentRadius) / cfg.cs)));
  // Twelve world units expressed in cells, for example 24 when cellSize is 0.5.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = std::max(0, static_cast<int>(std::isfinite(s.minRegionArea) ? s.minRegionArea : 8.0f));
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  // Unlike the cell counts above, the two detail settings are world distances: a sample every six
  // cells, and a height error of at most one cell height.
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Widened before multiplying so that a huge grid cannot overflow int. A grid of 4000 x 4000 just
  // passes; 5000 x 4000 is refused.
  if (cfg.width <= 0 || cfg.height <= 0 || static_cast<long long>(cfg.width) * cfg.height > 16'000'000LL) {
    error = "the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
            " cells; make cellSize larger";
    return nullptr;
  }

  rcContext ctx(false);
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "the voxel grid could not be made";
    return nullptr;
  }
  // Zero is Recast's unwalkable area. The marking step changes only triangles within the slope
  // limit; steeper ones stay zero but are still voxelised, so they act as obstacles.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb)) {
    error = "the triangles could not be voxelised";
    return nullptr;
  }
  // This pass makes low obstacles such as kerbs walkable, while the next two take walkability away
  // at ledges and under low ceilings. It must run first, or it could bring back spans they had
  // removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  // The chain stops at its first failure and its order matters: the area is shrunk by the agent's
  // radius before regions are cut, so a path for the agent's centre keeps clear of walls. The
  // border size is 0 because the mesh is one tile.
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
      !rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "the walkable regions could not be found";
    return nullptr;
  }
  // The compact field replaces the voxel grid from here on, so its memory is released before the
  // later stages allocate theirs.
  solid.reset();
  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    error = "the regions' outlines could not be traced";
    return nullptr;
  }
  RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    error = "the polygons could not be made";
    return nullptr;
  }
  RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "the polygons' heights could not be sampled";
    return nullptr;
  }
  // The earlier stages can succeed with nothing walkable, so the empty result needs its own check
  // and message.
  if (pmesh->npolys == 0) {
    error = "nothing is walkable for an agent of radius " + std::to_string(s.agentRadius) + " and height " +
            std::to_string(s.agentHeight);
    return nullptr;
  }
  // A polygon left with flags 0 never matches the filter, so queries pass it by.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalk : 0;

  // Off-mesh links: every one is built in; its polygon's flags say whether it is on.
  LinkArrays links;
  // Detour keeps only links whose ends lie within the mesh's height range; an end placed on the
  // ground a little under the voxelised surface would be dropped, so it is lifted into the range.
  float hmin = pmesh->bmax[1], hmax = pmesh->bmin[1];
  // The range starts inverted, low at the top bound and high at the bottom one, so the first
  // vertex sets both.
  for (int i = 0; i < dmesh->nverts; ++i) {
    hmin = std::min(hmin, dmesh->verts[i * 3 + 1]);
    hmax = std::max(hmax, dmesh->verts[i * 3 + 1]);
  }
  for (std::size_t i = 0; i < input.links.size(); ++i) {
    const NavMeshLinkSpec& l = input.links[i];
    if (!Finite(l.start) || !Finite(l.end)) continue;
    const float y0 = std::clamp(l.start.y, hmin, hmax), y1 = std::clamp(l.end.y, hmin, hmax);
    links.verts.insert(links.verts.end(), {l.start.x, y0, l.start.z, l.end.x, y1, l.end.z});
    links.radii.push_back(Positive(l.radius, 0.5f));
    links.directions.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    links.areas.push_back(kLinkArea);
    links.flags.push_back(l.enabled ? kWalk : kDisabled);
    // The id is the index in input.links, not the position in these arrays. If link 1 of three is
    // skipped as not finite, the ids are 0 and 2, and state still lands on the right link.
    links.ids.push_back(static_cast<unsigned int>(i));
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  links.PassTo(params);
  // Detour takes these three in world units, so they come from the settings again and not from the
  // cell counts in cfg.
  params.walkableHeight = Positive(s.agentHeight, 2.0f);
  params.walkableRadius = NonNegative(s.agentRadius);
  params.walkableClimb = NonNegative(s.agentClimb);
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  // Vertex indices are 16 bits wide, so one tile fails at 65,535 vertices or more.
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    error = "the mesh data could not be made (too many vertices for one tile?)";
    return nullptr;
  }
  std::unique_ptr<NavMesh> out(new NavMesh());
  Detail& d = *out->d_;
  d.mesh = dtAllocNavMesh();
  // DT_TILE_FREE_DATA makes the mesh own the data once init succeeds, so it is freed by hand only
  // on failure. Later failures leave the cleanup to Detail's destructor.
  if (!d.mesh || dtStatusFailed(d.mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    error = "the mesh could not be set up";
    return nullptr;
  }
  d.query = dtAllocNavMeshQuery();
  if (!d.query || dtStatusFailed(d.query->init(d.mesh, kMaxNodes))) {
    error = "the path search could not be set up";
    return nullptr;
  }
  d.filter.setIncludeFlags(kWalk);
  d.filter.setExcludeFlags(kDisabled);
  d.polygons = pmesh->npolys;
  d.links = input.links;
  d.linkPolys.assign(input.links.size(), 0);
  // The cast selects the const getTile overload, which is the public one.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(d.mesh)->getTile(0);
  if (tile && tile->header) {
    const dtPolyRef base = d.mesh->getPolyRefBase(tile);
    // Detour stores only links that start inside the tile, so this count can be below
    // input.links.size(); userId leads back to the input index. A polygon reference is the tile's
    // base with the polygon index in its low bits.
    for (int i = 0; i < tile->header->offMeshConCount; ++i) {
      const dtOffMeshConnection& con = tile->offMeshCons[i];
      const dtPoly& poly = tile->polys[con.poly];
      if (poly.firstLink == DT_NULL_LINK) continue;  // neither end reached the mesh
      if (con.userId < d.linkPolys.size()) d.linkPolys[con.userId] = base | static_cast<dtPolyRef>(con.poly);
    }
  }
  out->buildMs_ = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
  return out;
}

// extent is measured from the centre to each side, so 2 searches from 2 below to 2 above on that
// axis.
std::optional<Vec3> NavMesh::NearestPoint(const Vec3& point, const Vec3& extent) const {
  if (!Finite(point) || !Finite(extent)) return std::nullopt;
  dtPolyRef ref = 0;
  float nearest[3];
  // Finding nothing in the box still counts as success in Detour, so the zero reference must be
  // tested too.
  if (dtStatusFailed(d_->query->findNearestPoly(&point.x, &extent.x, &d_->filter, &ref, nearest)) || !ref)
    return std::nullopt;
  return Vec3(nearest[0], nearest[1], nearest[2]);
}

// Snaps both ends to the mesh, finds a corridor of polygons, then pulls it tight into corner
// points. An unreachable goal still gives a path, ending as near as the search got, so a caller
// that needs arrival must compare the last corner with its goal.
std::optional<std::vector<Vec3>> NavMesh::FindPath(const Vec3& from, const Vec3& to, const Vec3& extent) const {
  if (!Finite(from) || !Finite(to) || !Finite(extent)) return std::nullopt;
  dtNavMeshQuery& q = *d_->query;
  dtPolyRef startRef = 0, endRef = 0;
  float startPt[3], endPt[3];
  if (dtStatusFailed(q.findNearestPoly(&from.x, &extent.x, &d_->filter, &startRef, startPt)) || !startRef)
    return std::nullopt;
  if (dtStatusFailed(q.findNearestPoly(&to.x, &extent.x, &d_->filter, &endRef, endPt)) || !endRef) return std::nullopt;
  dtPolyRef polys[kMaxPathPolys];
  int polyCount = 0;
  if (dtStatusFailed(q.findPath(startRef, endRef, startPt, endPt, &d_->filter, polys, &polyCount, kMaxPathPolys)) ||
      polyCount == 0)
    return std::nullopt;
  float target[3] = {endPt[0], endPt[1], endPt[2]};
  if (polys[polyCount - 1] != endRef)  // a partial path: end at the nearest point of its last polygon
    q.closestPointOnPoly(polys[polyCount - 1], endPt, target, nullptr);
  float straight[kMaxPathPolys * 3];
  int straightCount = 0;
  if (dtStatusFailed(q.findStraightPath(startPt, target, polys, polyCount, straight, nullptr, nullptr, &straightCount,
                                        kMaxPathPolys)))
    return std::nullopt;
  std::vector<Vec3> corners;
  corners.reserve(static_cast<std::size_t>(straightCount));
  for (int i = 0; i < straightCount; ++i) corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  return corners;
}

std::size_t NavMesh::LinkCount() const { return d_->links.size(); }

bool NavMesh::LinkEnabled(std::size_t index) const { return index < d_->links.size() && d_->links[index].enabled; }

// The wanted state is recorded even for a link that never attached, and the result is then false.
// For an attached link the live mesh changes, so the next query sees it.
bool NavMesh::SetLinkEnabled(std::size_t index, bool enabled) {
  if (index >= d_->links.size()) return false;
  d_->links[index].enabled = enabled;
  const dtPolyRef ref = d_->linkPolys[index];
  if (!ref) return false;
  return dtStatusSucceed(d_->mesh->setPolyFlags(ref, enabled ? kWalk : kDisabled));
}

// Counts ground polygons only; Detour's tile also holds one polygon per stored link.
int NavMesh::PolygonCount() const { return d_->polygons; }

// Appends to both lists without clearing them, and includes links that are switched off.
void NavMesh::Edges(std::vector<std::pair<Vec3, Vec3>>& polygonEdges, std::vector<std::pair<Vec3, Vec3>>& linkSegments) const {
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(d_->mesh)->getTile(0);
  if (!tile || !tile->header) return;
  // Raised by 0.05 so the lines sit just above the surface.
  auto vertex = [&](int i) { return Vec3(tile->verts[i * 3], tile->verts[i * 3 + 1] + 0.05f, tile->verts[i * 3 + 2]); };
  for (int p = 0; p < tile->header->polyCount; ++p) {
    const dtPoly& poly = tile->polys[p];
    if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
      linkSegments.emplace_back(vertex(poly.verts[0]), vertex(poly.verts[1]));
      continue;
    }
    for (int e = 0; e < poly.vertCount; ++e) {
      // Each shared edge once: from the polygon with the lower index, or a border edge.
      const unsigned short nei = poly.neis[e];
      // Neighbour numbers are one-based, with 0 for a border. If polygons 3 and 5 share an edge,
      // polygon 5 sees 4, and 3 < 5 skips it; polygon 3 sees 6, and 5 < 3 fails, so it adds the
      // edge.
      if (nei != 0 && !(nei & DT_EXT_LINK) && static_cast<int>(nei - 1) < p) continue;
      // The remainder closes the outline: in a five-sided polygon the last edge runs from corner 4
      // to corner 0.
      polygonEdges.emplace_back(vertex(poly.verts[e]), vertex(poly.verts[(e + 1) % poly.vertCount]));
    }
  }
}

}  // namespace engine
