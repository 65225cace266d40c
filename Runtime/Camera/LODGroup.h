// LODGroup: up to eight levels of detail, each a list of renderers and the screen-relative height
// below which the next level takes over. It registers a compact record with the LOD group manager
// and ties its renderers' scene nodes to it, so that culling draws only the selected levels.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    float screenRelativeHeight = 0.0f; // the level is used while the group's height is above it
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Component, public LODGroupManager::Client
{
    DECLARE_OBJECT_CLASS(LODGroup, Component, 205, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(DeactivateOperation mode) override;

    void RegisterWithManager();
    void UnregisterFromManager();
    void RegisterRenderers();
    // The group's manager index and the levels that list the renderer.
    void GetLODInfo(const Renderer& renderer, int& index, uint32_t& mask) const;
    // The renderer is going away.
    void RemoveRenderer(Renderer& renderer);
    // Scale changes recompute the record; moves only move its reference point.
    void TransformChanged(int changeMask);

    // The manager moved this group's record; rewrites the scene nodes of its renderers.
    void SetManagerIndex(int index) override;
    int GetManagerIndex() const { return m_ManagerIndex; }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const std::vector<LOD>& lods);
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    void SetSize(float size) { m_Size = size; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    // The largest absolute axis of the Transform's lossy scale.
    float GetWorldSpaceScale() const;

private:
    void ClearRenderers();
    Vector3f GetWorldReferencePoint() const;
    LODGroupDescription Describe(std::vector<float>& heights) const;

    Vector3f m_LocalReferencePoint;
    float m_Size;
    std::vector<LOD> m_LODs;
    int m_ManagerIndex; // -1 unregistered, 0 registered while disabled, else the record index
    bool m_Enabled;
    float m_ScreenRelativeTransitionHeight;
    std::vector<Renderer*> m_RegisteredRenderers; // not owned; each points back at this group
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint", kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
}
