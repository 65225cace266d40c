/*
 * Runs the crowd simulation for one navigation mesh and answers height queries on it.
 * InitializeNavMeshManager routes Detour's allocations to the engine and publishes the single
 * manager; LoadNavMesh sets up the crowd, the height query, the off-mesh link flags and the
 * avoidance presets; Update steps the crowd and then lets the agents' owners follow. Crowd and
 * owners point at each other, the crowd through user data and the NavAgent through manager and
 * slot index, so agents are detached before the crowd is set up again or freed. The height query
 * only borrows the crowd's query and the mesh data's entries.
 */
#include "Runtime/NavMesh/NavMeshManager.h"

#include <cmath>
#include <limits>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/NavMesh/NavAgent.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
NavMeshManager* s_Manager = nullptr;
IHeightSource* s_HeightSource = nullptr;

// Detour's memory comes from the engine's manager under the navigation label. Detour keeps
// pointers in what it allocates, so blocks are aligned for them (16), not to 4 bytes.
void* NavigationAllocate(size_t size, dtAllocHint)
{
    // Blocks must go back under the same label, as NavigationFree does.
    return MIREL_MALLOC_ALIGNED(kMemNavigation, size, 16);
}

void NavigationFree(void* block)
{
    if (block)
        MIREL_FREE(kMemNavigation, block);
}

// Looks at tile 0 alone and gives null when that slot is empty. The mesh is taken as const because
// Detour's public getTile is the const overload.
const dtMeshTile* FirstTileWithHeader(const dtNavMesh& mesh)
{
    const dtMeshTile* tile = mesh.getMaxTiles() > 0 ? mesh.getTile(0) : nullptr;
    return tile && tile->header ? tile : nullptr;
}
} // namespace

IHeightSource* GetHeightSource()
{
    return s_HeightSource;
}

void SetHeightSource(IHeightSource* source)
{
    // Only the pointer is kept, so the source must stay alive until another one or null is set.
    s_HeightSource = source;
}

// -------------------------------------------------------------------------------------------------
// HeightMeshQuery

void HeightMeshQuery::Init(const dtNavMeshQuery* query, const std::vector<HeightMeshEntry>* entries, float verticalOffset)
{
    m_Query = query;
    m_Entries = entries;
    m_VerticalOffset = verticalOffset;
}

bool HeightMeshQuery::GetDetailHeight(dtPolyRef polygon, const float* raised, float& height) const
{
    const dtNavMesh* mesh = m_Query ? m_Query->getAttachedNavMesh() : nullptr;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!mesh || dtStatusFailed(mesh->getTileAndPolyByRef(polygon, &tile, &poly)))
        return false;
    // Off-mesh links have no detail mesh, so they must be handled before the detail lookup below.
    if (poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        // Between the two end points, by the distances of the point to them.
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        // With end heights 2 and 6 and distances 1 and 3, the result is 2 + 1/4 * 4 = 3. A total
        // of 0 means both ends lie on the point, and the first end's height serves without a
        // division.
        const float d0 = dtVdist(raised, v0), d1 = dtVdist(raised, v1);
        const float total = d0 + d1;
        height = total > 0.0f ? v0[1] + d0 / total * (v1[1] - v0[1]) : v0[1];
        return true;
    }
    const unsigned int index = unsigned(poly - tile->polys);
    const dtPolyDetail& detail = tile->detailMeshes[index];
    bool found = false;
    for (int t = 0; t < detail.triCount; ++t)
    {
        // Each detail triangle takes four bytes, three corner indices and a flag byte. An index
        // below vertCount names a polygon vertex, a higher one a detail vertex: with 6 polygon
        // vertices and vertBase 40, index 8 is detail vertex 42.
        const unsigned char* triangle = &tile->detailTris[(detail.triBase + unsigned(t)) * 4];
        const float* corners[3];
        for (int k = 0; k < 3; ++k)
            corners[k] = triangle[k] < poly->vertCount ? &tile->verts[poly->verts[triangle[k]] * 3]
                                                       : &tile->detailVerts[(detail.vertBase + triangle[k] - poly->vertCount) * 3];
        float h = 0.0f;
        // Fails when the point lies outside the triangle seen from above, so usually only one
        // triangle, or those sharing an edge under the point, gives a height.
        if (!dtClosestHeightPointTriangle(raised, corners[0], corners[1], corners[2], h))
            continue;
        // A strictly closer height replaces the kept one.
        if (!found || std::fabs(h - raised[1]) < std::fabs(height - raised[1]))
        {
            height = h;
            found = true;
        }
    }
    return found;
}

// Works from the point raised by the vertical offset, so that a surface slightly above the given
// position is still found. Of the detail height and the height-mesh answer, the one nearer the
// raised point wins, and a tie goes to the height mesh: raised to 2.0, with detail 1.5 and height
// mesh 1.8, the result is 1.8.
dtStatus HeightMeshQuery::GetHeight(dtPolyRef polygon, const float* position, float* height) const
{
    const float raised[3] = {position[0], position[1] + m_VerticalOffset, position[2]};
    float detailHeight = 0.0f;
    const bool haveDetail = GetDetailHeight(polygon, raised, detailHeight);

    bool haveMesh = false;
    float meshHeight = -std::numeric_limits<float>::infinity();
    if (m_Entries && !m_Entries->empty() && GetHeightSource())
        for (const HeightMeshEntry& entry : *m_Entries)
        {
            float h = 0.0f;
            // Keeps the highest answer strictly below the raised point; starting from minus
            // infinity lets any finite height be the first.
            if (GetHeightSource()->GetHeight(entry, raised, raised[1], h) && h < raised[1] && h > meshHeight)
            {
                meshHeight = h;
                haveMesh = true;
            }
        }

    if (haveDetail && haveMesh)
        *height = std::fabs(detailHeight - raised[1]) < std::fabs(meshHeight - raised[1]) ? detailHeight : meshHeight;
    else if (haveDetail)
        *height = detailHeight;
    else if (haveMesh)
        *height = meshHeight;
    else
    {
        *height = position[1];
        return kFailure;
    }
    return kSuccess;
}

// -------------------------------------------------------------------------------------------------
// NavMeshManager

NavMeshManager::NavMeshManager() : m_Profiler(new CrowdProfiler())
{
}

NavMeshManager::~NavMeshManager()
{
    // Must come while the crowd still exists, since the owners call back into it to free their
    // slots.
    RemoveAllAgents();
    m_Debug = nullptr;
    if (m_Crowd)
        dtFreeCrowd(m_Crowd);
    m_Crowd = nullptr;
    m_HeightQuery.reset();
    m_Profiler.reset();
}

// Acts only when the crowd's query is attached to this very mesh. The agents leave, but the crowd
// itself stays allocated for a later LoadNavMesh.
void NavMeshManager::CleanupForNavMesh(const dtNavMesh* mesh)
{
    if (!m_Crowd || !m_Crowd->getNavMeshQuery() || m_Crowd->getNavMeshQuery()->getAttachedNavMesh() != mesh)
        return;
    RemoveAllAgents();
    m_LoadedMesh = nullptr;
}

void NavMeshManager::RemoveAllAgents()
{
    // Every active agent's owner takes itself out; agents nobody owns go directly.
    if (!m_Crowd)
        return;
    // The agent count is the size of the table, free slots included, hence the test for active
    // ones. Removal only frees a slot and shifts no others, so the loop may go on while agents
    // leave.
    for (int i = 0; i < m_Crowd->getAgentCount(); ++i)
    {
        const dtCrowdAgent* agent = m_Crowd->getAgent(i);
        if (!agent || !agent->active)
            continue;
        if (NavAgent* owner = static_cast<NavAgent*>(agent->params.userData))
            owner->RemoveFromCrowd();
        else
            m_Crowd->removeAgent(i);
    }
}

void NavMeshManager::LoadNavMesh(const NavMeshData* data)
{
    dtNavMesh* mesh = data ? data->GetDetourNavMesh() : nullptr;
    CleanupForNavMesh(mesh);
    if (!mesh)
    {
        // Without a mesh the crowd keeps nothing: its query no longer points anywhere.
        if (m_Crowd)
        {
            RemoveAllAgents();
            dtFreeCrowd(m_Crowd);
            m_Crowd = nullptr;
        }
        m_LoadedMesh = nullptr;
        return;
    }
    // This one tile's header supplies the walkable radius and climb for the whole crowd. A radius
    // of 0.5 makes the largest agent radius 5, from which Detour also derives the query extents
    // that SetDestination searches with.
    const dtMeshTile* first = FirstTileWithHeader(*mesh);
    if (!first)
        return;
    if (!m_Crowd)
        m_Crowd = dtAllocCrowd();
    // Setting the crowd up again forgets its agents: their owners hear of it first.
    RemoveAllAgents();
    // The published crowd has no agent limit of its own: it is kept beside it.
    if (!m_Crowd || !m_Crowd->init(kCrowdAgentTableSize, first->header->walkableRadius * 10.0f, mesh))
    {
        ErrorString("NavMeshManager::LoadNavMesh: the crowd could not be set up for the mesh");
        return;
    }
    m_AgentLimit = kAgentLimit;
    m_LoadedMesh = mesh;

    // The published tile header has no flag for height-mesh data: the entries alone decide.
    m_HeightQueryInstalled = !data->GetHeightMeshEntries().empty();
    if (m_HeightQueryInstalled)
    {
        if (!m_HeightQuery)
            m_HeightQuery.reset(new HeightMeshQuery());
        // Has to follow the crowd's init, which creates the query borrowed here. The entries are
        // borrowed as well, so the mesh data must outlive their use.
        m_HeightQuery->Init(m_Crowd->getNavMeshQuery(), &data->GetHeightMeshEntries(), first->header->walkableClimb * 1.05f);
    }

    // Off-mesh connections are walkable: flag 1.
    for (int t = 0; t < mesh->getMaxTiles(); ++t)
    {
        // The cast picks the const getTile; the non-const overload is private in Detour.
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(t);
        if (!tile || !tile->header)
            continue;
        const dtPolyRef base = mesh->getPolyRefBase(tile);
        for (int i = 0; i < tile->header->offMeshConCount; ++i)
        {
            // Off-mesh polygons follow one another from offMeshBase, so with base 40 the third
            // link is polygon 42. The tile's base reference has polygon index 0, so OR-ing the
            // index in gives the full reference. A polygon whose flags are 0 would pass no default
            // Detour filter.
            const int index = tile->header->offMeshBase + i;
            if (tile->polys[index].getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                mesh->setPolyFlags(base | dtPolyRef(index), 1);
        }
    }

    // Four finer obstacle-avoidance variants of set 0.
    const dtObstacleAvoidanceParams* defaults = m_Crowd->getObstacleAvoidanceParams(0);
    if (defaults)
    {
        // Columns are divisions, rings and depth. Row i goes to slot i + 1, so an agent with
        // avoidance type 2 samples with 5, 2, 2, while slot 0 keeps the defaults. Setting up the
        // crowd resets the slots, so they are filled on each load.
        static const unsigned char kVariants[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i)
        {
            dtObstacleAvoidanceParams params = *defaults;
            params.adaptiveDivs = kVariants[i][0];
            params.adaptiveRings = kVariants[i][1];
            params.adaptiveDepth = kVariants[i][2];
            m_Crowd->setObstacleAvoidanceParams(i + 1, &params);
        }
    }
}

void NavMeshManager::Update()
{
    if (!m_Crowd || !m_Crowd->getNavMeshQuery())
        return;
    TimeManager* time = GetTimeManagerPtrIfExists();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // Without a time manager, or while time stands still, neither the crowd nor the Transforms
    // move and the step is not counted.
    if (dt == 0.0f)
        return;
    // The crowd moves first, so that the owners below copy this frame's positions and velocities.
    m_Crowd->update(dt, m_Debug);
    ++m_UpdateCount;
    // Each active agent's owner follows its crowd agent. An owner may leave the crowd meanwhile,
    // which only clears its slot.
    for (int i = 0; i < m_Crowd->getAgentCount(); ++i)
    {
        const dtCrowdAgent* agent = m_Crowd->getAgent(i);
        if (agent && agent->active && agent->params.userData)
            static_cast<NavAgent*>(agent->params.userData)->UpdateAgent(dt);
    }
}

void InitializeNavMeshManager()
{
    if (s_Manager)
        return;
    // Comes before the manager takes any Detour memory: a block from the default allocator must
    // not end up in NavigationFree.
    dtAllocSetCustom(&NavigationAllocate, &NavigationFree);
    s_Manager = new NavMeshManager();
    SetNavMeshManager(s_Manager);
}

void CleanupNavMeshManager()
{
    if (!s_Manager)
        return;
    // Withdraws the published pointer before the delete, but only if it is still this manager, so
    // that another one installed meanwhile is left in place.
    if (GetNavMeshManager() == s_Manager)
        SetNavMeshManager(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}

NavMeshManager* GetNavMeshManagerIfExists()
{
    return s_Manager;
}
