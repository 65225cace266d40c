// NavMeshManager: owns the Detour crowd of the loaded navigation mesh and advances it once per
// frame, then lets every placed agent (NavAgent) follow its crowd agent; it also holds the height query that refines heights over the mesh's detail triangles.
// Installed as the engine's navigation interface from start-up to shut-down.
#pragma once

#include <memory>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourStatus.h>

#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/Utilities/GlobalServices.h"

class dtCrowd;
class dtNavMeshQuery;
struct dtCrowdAgentDebugInfo;

// Heights on the loaded mesh: the detail triangle of the polygon nearest in height to the point
// raised by the mesh's climb, or the height-mesh entries' answer, whichever is closer.
class HeightMeshQuery
{
public:
    enum : dtStatus { kSuccess = DT_SUCCESS, kFailure = DT_FAILURE };

    void Init(const dtNavMeshQuery* query, const std::vector<HeightMeshEntry>* entries, float verticalOffset);
    // The height at the position on the polygon; the position's own height with the failure
    // status when nothing gives one.
    dtStatus GetHeight(dtPolyRef polygon, const float* position, float* height) const;
    float GetVerticalOffset() const { return m_VerticalOffset; }

private:
    bool GetDetailHeight(dtPolyRef polygon, const float* raised, float& height) const;

    const dtNavMeshQuery* m_Query = nullptr;                 // the crowd's; borrowed
    const std::vector<HeightMeshEntry>* m_Entries = nullptr; // the loaded mesh's; borrowed
    float m_VerticalOffset = 0.0f;                           // walkable climb x 1.05
};

// The crowd's profiling context: every operation does nothing.
class CrowdProfiler
{
public:
    void Log(int) {}
    void StartTimer(int) {}
    void StopTimer(int) {}
    void ResetTimers(int) {}
    void ResetLog(int) {}
    int GetAccumulatedTime(int) const { return -1; }
    bool logEnabled = true;
    bool timerEnabled = true;
};

class NavMeshManager : public INavMeshManager
{
public:
    // The agent table's size and the agent limit stored beside the crowd.
    enum { kCrowdAgentTableSize = 4, kAgentLimit = 100 };

    NavMeshManager();
    ~NavMeshManager() override;

    void Update() override;
    // The mesh to use, or none (purges the crowd).
    void LoadNavMesh(const NavMeshData* mesh);
    void CleanupForNavMesh(const dtNavMesh* mesh);

    dtCrowd* GetCrowd() const { return m_Crowd; }
    // The query installed for the loaded mesh, or null.
    HeightMeshQuery* GetHeightQuery() const { return m_HeightQueryInstalled ? m_HeightQuery.get() : nullptr; }
    int GetAgentLimit() const { return m_AgentLimit; }
    // The steps the crowd was advanced by (frames with a zero delta time do not count).
    int GetUpdateCount() const { return m_UpdateCount; }

private:
    void RemoveAllAgents();

    dtCrowd* m_Crowd = nullptr;                    // owned (dtFreeCrowd)
    dtCrowdAgentDebugInfo* m_Debug = nullptr;      // never created here
    std::unique_ptr<HeightMeshQuery> m_HeightQuery;
    std::unique_ptr<CrowdProfiler> m_Profiler;
    const dtNavMesh* m_LoadedMesh = nullptr;       // the crowd's mesh; borrowed from its owner
    bool m_HeightQueryInstalled = false;
    int m_AgentLimit = 0;
    int m_UpdateCount = 0;
};

// Start-up and shut-down of the module (the NavMeshSettings class's callbacks).
void InitializeNavMeshManager();
void CleanupNavMeshManager();
NavMeshManager* GetNavMeshManagerIfExists();
