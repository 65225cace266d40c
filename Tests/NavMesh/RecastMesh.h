// Test helper: navigation meshes baked with Recast for the navigation tests.
#pragma once

#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "Runtime/NavMesh/NavMeshData.h"

// A navigation mesh built with Recast, for agents of radius 0.3 and climb 0.4: from one quad of
// 10 x 10 metres whose height rises by slope per metre along x, or from any walkable triangles.
class RecastMesh : public NavMeshData
{
public:
    // Slope 0.2 puts the edge at x = 10 at a height of 2. Both triangles are wound so that their
    // normals point up.
    explicit RecastMesh(float slope)
    {
        const std::vector<float> verts = {0, 0, 0, 10, 10 * slope, 0, 10, 10 * slope, 10, 0, 0, 10};
        Build(verts, {0, 2, 1, 0, 3, 2});
    }
    RecastMesh(const std::vector<float>& verts, const std::vector<int>& tris) { Build(verts, tris); }
    // Also frees the tile data, which Build hands over to the mesh.
    ~RecastMesh() override { dtFreeNavMesh(m_Mesh); }

    dtNavMesh* GetDetourNavMesh() const override { return m_Mesh; }
    const std::vector<HeightMeshEntry>& GetHeightMeshEntries() const override { return m_Entries; }

    // True only once Detour has accepted the baked data and the mesh is initialised; tests assert
    // it before relying on the mesh.
    bool built = false;
    // Build leaves this empty. It is public so that tests can add entries, which
    // GetHeightMeshEntries then returns by reference.
    std::vector<HeightMeshEntry> m_Entries;

private:
    void Build(const std::vector<float>& vertices, const std::vector<int>& triangles)
    {
        const float* verts = vertices.data();
        const int* tris = triangles.data();
        const int vertCount = int(vertices.size() / 3), triCount = int(triangles.size() / 3);
        // Every triangle is marked walkable without a slope test, so callers must pass walkable
        // ground only.
        std::vector<unsigned char> walkable(size_t(triCount), RC_WALKABLE_AREA);
        unsigned char* areas = walkable.data();
        rcContext context(false);
        rcConfig config = {};
        config.cs = 0.2f;
        config.ch = 0.1f;
        config.walkableSlopeAngle = 45.0f;
        // Height and climb count cells of ch and radius counts cells of cs: 20 x 0.1 = 2 m and 4 x
        // 0.1 = 0.4 m, while 0.3 / 0.2 = 1.5 is rounded up to 2 cells. The values in metres given
        // to Detour below must be kept in step.
        config.walkableHeight = 20;
        config.walkableClimb = 4;
        config.walkableRadius = 2;
        config.maxEdgeLen = 60;
        config.maxSimplificationError = 1.3f;
        config.minRegionArea = 8;
        config.mergeRegionArea = 400;
        // Six is the most vertices Detour allows in a polygon.
        config.maxVertsPerPoly = 6;
        config.detailSampleDist = 1.2f;
        config.detailSampleMaxError = 0.02f;
        rcCalcBounds(verts, vertCount, config.bmin, config.bmax);
        // A flat quad has equal lowest and highest y, so the bounds are raised to give the grid
        // some height.
        config.bmax[1] += 1.0f;
        // The 10 m quad gives 10 / 0.2 = 50 cells each way.
        rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);

        rcHeightfield* solid = rcAllocHeightfield();
        rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax, config.cs, config.ch);
        rcRasterizeTriangles(&context, verts, vertCount, tris, areas, triCount, *solid, config.walkableClimb);
        rcCompactHeightfield* compact = rcAllocCompactHeightfield();
        rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact);
        // Takes 2 cells, 0.4 m, off the border, so the mesh is smaller than the quad and test
        // points must stay clear of its edges.
        rcErodeWalkableArea(&context, config.walkableRadius, *compact);
        // rcBuildRegions grows its regions from this distance field, so it has to come first.
        rcBuildDistanceField(&context, *compact);
        rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea);
        rcContourSet* contours = rcAllocContourSet();
        rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours);
        rcPolyMesh* polys = rcAllocPolyMesh();
        rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys);
        rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
        rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist, config.detailSampleMaxError, *detail);
        // Detour's default filter skips polygons without flags, so queries would find nothing if
        // these stayed 0.
        for (int i = 0; i < polys->npolys; ++i)
            polys->flags[i] = 1;

        dtNavMeshCreateParams params = {};
        params.verts = polys->verts;
        params.vertCount = polys->nverts;
        params.polys = polys->polys;
        params.polyAreas = polys->areas;
        params.polyFlags = polys->flags;
        params.polyCount = polys->npolys;
        params.nvp = polys->nvp;
        params.detailMeshes = detail->meshes;
        params.detailVerts = detail->verts;
        params.detailVertsCount = detail->nverts;
        params.detailTris = detail->tris;
        params.detailTriCount = detail->ntris;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.3f;
        params.walkableClimb = 0.4f;
        // The polygon vertices are stored in cells from these bounds, so bounds and cell sizes
        // must be the ones used for baking.
        rcVcopy(params.bmin, polys->bmin);
        rcVcopy(params.bmax, polys->bmax);
        params.cs = config.cs;
        params.ch = config.ch;
        params.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        built = dtCreateNavMeshData(&params, &data, &size);
        m_Mesh = dtAllocNavMesh();
        // The flag gives the data buffer to the mesh, which frees it. If no data was created, init
        // is not called.
        built = built && dtStatusSucceed(m_Mesh->init(data, size, DT_TILE_FREE_DATA));
        // The created data is a copy, so the intermediate results can go now, but not before
        // dtCreateNavMeshData has read them through params.
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }

    dtNavMesh* m_Mesh = nullptr;
};
