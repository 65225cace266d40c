// NavMeshSettings: the per-scene manager that names the scene's navigation mesh; loading it hands
// the mesh (or none) to the navigation manager.
#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

// The reference type of the scene's mesh. No class of this name is registered, so a reference
// never resolves to a mesh here.
struct NavMesh
{
    static const char* GetClassStringStatic() { return "NavMesh"; }
};

class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode);

    // Creates the navigation manager at start-up and destroys it at shut-down.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int GetNavMeshInstanceID() const { return m_NavMesh.GetInstanceID(); }
    void SetNavMeshInstanceID(int instanceID) { m_NavMesh = PPtr<NavMesh>(instanceID); }

private:
    PPtr<NavMesh> m_NavMesh;  // none at construction; a reset leaves it
};

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}
