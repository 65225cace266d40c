// HaloManager: the soft glows around lights that have a halo. One record per such light (the Light
// keeps it current); once per camera all halos are drawn as one strip of camera-facing fans from the
// device's dynamic vertex buffer, among the camera's renderables at queue 3000.
#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class Material;
class Matrix4x4f;

class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct Halo
    {
        Vector3f position{0.0f, 0.0f, 0.0f}; // world space
        ColorRGBA32 color{0, 0, 0, 255};
        float size = 1.0f;                   // world units
        int handle = 0;                      // unique, increasing
        uint32_t layerMask = 1;              // 1 << the light's layer
    };
    // Halos beyond this many (in record order) are not drawn: 21 vertices each in one chunk.
    enum { kMaxHalos = 3120, kVerticesPerHalo = 21 };

    HaloManager(MemoryLabel label, ObjectCreationMode mode);
    ~HaloManager() override;

    // Installs the halo calls of lights (LightEffectsCalls) and removes them again.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The handle is the last record's handle + 1 (1 for the first).
    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask);
    void DeleteHalo(int handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // Draws every halo the current camera sees; nothing with a replacement shader.
    void RenderRenderable(bool replacementGiven) override;

    // The material halos draw with; by default one of the built-in halo shader, made on first use.
    void SetHaloMaterial(Material* material);
    Material* GetHaloMaterial();

    // The 21 camera-space vertices of one halo (position, colour, uv) written to `out`; false when
    // the halo is not drawn for a camera with this matrix and culling mask.
    struct Vertex
    {
        Vector3f position;
        ColorRGBA32 color;
        float u, v;
    };
    static bool BuildHaloVertices(const Halo& halo, const Matrix4x4f& worldToCamera, uint32_t cullingMask, Vertex* out);

private:
    std::vector<Halo> m_Halos;
    PPtr<Material> m_Material;
    bool m_Registered = false;
};

// The level's halo manager, or null.
HaloManager* GetHaloManagerPtr();

template<class TransferFunction>
void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
