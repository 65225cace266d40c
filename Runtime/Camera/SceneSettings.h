// SceneSettings: the level's manager of precomputed occlusion data (the baked block with the lists
// mapping its static objects and gates back to renderers and portals). There is no occlusion kit
// here, so cameras cull by planes only; the data is kept byte for byte so that it is written back
// unchanged. Its class creates and destroys the renderer scene.
#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>
#include <vector>

class Renderer;

// Portal components are not built without an occlusion kit; their references are kept as read.
struct OcclusionPortalReference
{
    static const char* GetClassStringStatic() { return "OcclusionPortal"; }
};

class SceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager, 29, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    SceneSettings(MemoryLabel label, ObjectCreationMode mode);

    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const std::vector<uint8_t>& GetPVSData() const { return m_PVSData; }
    uint32_t GetQueryMode() const { return m_QueryMode; }
    const std::vector<PPtr<Renderer>>& GetPVSObjects() const { return m_PVSObjectsArray; }
    const std::vector<PPtr<OcclusionPortalReference>>& GetPVSPortals() const { return m_PVSPortalsArray; }

private:
    std::vector<uint8_t> m_PVSData; // the baked block as read, never interpreted
    uint32_t m_QueryMode;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortalReference>> m_PVSPortalsArray;
};

// The level's scene settings (game-manager slot 17), or null.
SceneSettings* GetSceneSettings();

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PVSData, "m_PVSData");
    transfer.Align();
    transfer.Transfer(m_QueryMode, "m_QueryMode");
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}
