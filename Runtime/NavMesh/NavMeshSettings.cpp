/*
 * Ties the scene's navigation mesh to the navigation manager, which lives from class start-up to
 * class clean-up and is handed the mesh after a load.
 */
#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/NavMesh/NavMeshManager.h"

NavMeshSettings::NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

void NavMeshSettings::InitializeClass()
{
    InitializeNavMeshManager();
}

void NavMeshSettings::CleanupClass()
{
    CleanupNavMeshManager();
}

void NavMeshSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In a playing world a default-mode load stops here and leaves the manager's current mesh
    // alone.
    if (mode == kDefaultAwakeFromLoad && IsWorldPlaying())
        return;
    NavMeshManager* manager = GetNavMeshManagerIfExists();
    if (!manager)
        return;
    // No registered class provides navigation-mesh data, so the reference gives none here.
    const NavMeshData* mesh = dynamic_cast<const NavMeshData*>(ResolveInstanceID(m_NavMesh.GetInstanceID()));
    manager->LoadNavMesh(mesh);
}
