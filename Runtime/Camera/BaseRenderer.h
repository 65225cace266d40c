// What culling and the render loops see of every renderer: material slots, lightmap data, shadow
// flags and the cached world transform and bounds. Scene components (Renderer) and one-frame
// renderers derive from it; the renderer scene and render loops hold pointers to this part only.
#pragma once

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <memory>

class CustomPropertyBlock;
class Material;
class Shader;
class GfxDevice;

// The world placement of a renderer, as culling snapshots it into every visible record.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale;      // 1 / uniform scale; 1 unscaled and for non-uniformly scaled objects
    int32_t transformType; // bit 0 uniform scale, bit 1 non-uniform scale, bit 2 negative determinant
};

enum RendererKind : uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererKind kind);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws one material's subset; the caller has set up the object's matrix.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // Puts the renderer's own property overrides on the device before its draws with this
    // material; true when there were any (the caller's batch cannot go on across them).
    virtual bool ApplyCustomProperties(Material& material, Shader* shader, int subShaderIndex);
    // Refreshes the TransformInfo from the object's transform and local bounds.
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    // Subtracted from the object's camera sort distance.
    virtual float GetSortDepthOffset() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual int32_t GetMaterialPPtr(int slot) const = 0; // instance ID, 0 = none
    virtual int GetSubsetIndex(int slot) const { return slot; }
    // Non-zero when drawing ranges of a combined static-batch mesh.
    virtual int GetStaticBatchHandle() const { return 0; }
    // The renderer scene moved this renderer's node.
    virtual void SetSceneHandle(int) {}
    // Culling found the object visible and its GameObject wants OnWillRenderObject.
    virtual void SendWillRenderObject() {}

    RendererKind GetRendererKind() const { return m_RendererKind; }
    // Recomputes the transform data first when either dirty flag is set.
    const AABB& GetWorldAABB();
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    // Runs UpdateTransformInfo when the transform or bounds changed since the last time.
    void UpdateTransformInfoIfDirty();

    // 255 ("none") reads as -1.
    int GetLightmapIndexInt() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    // -1 stores 255; 0..255 are stored; anything else stores 255 and logs an error.
    void SetLightmapIndexInt(int index);
    bool IsLightmapped() const { return m_LightmapIndex < 254; }
    bool HasLightmapIndex() const { return m_LightmapIndex != 255; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& value) { m_LightmapTilingOffset = value; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

    // Per-renderer shader property overrides; null until something sets one.
    CustomPropertyBlock* GetCustomProperties() const { return m_CustomProperties.get(); }
    CustomPropertyBlock& GetOrCreateCustomProperties();

protected:
    Vector4f m_LightmapTilingOffset; // scale x, scale y, offset x, offset y
    RendererKind m_RendererKind;
    uint8_t m_LightmapIndex;         // 255 = none; below 254 lightmapped
    bool m_CastShadows;
    bool m_ReceiveShadows;
    bool m_IsVisibleInScene;         // between OnBecameVisible and OnBecameInvisible
    bool m_TransformDirty;
    bool m_BoundsDirty;
    TransformInfo m_TransformInfo;
    std::unique_ptr<CustomPropertyBlock> m_CustomProperties; // owned, may be null
};

// Before each object's draw: the inverse scale and LOD fade in "mirel_Scale", and the
// "ENABLE_LOD_FADE" keyword on unless the fade is exactly 0.999 (no cross-fade).
void ApplyObjectScaleAndLODFade(GfxDevice& device, float lodFade, float invScale);
