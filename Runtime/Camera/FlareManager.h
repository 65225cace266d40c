// FlareManager: the lens flares of lights, one entry per flaring light, and per camera with an
// enabled FlareLayer one brightness per entry that fades towards 1 while the light is in view and
// not hidden behind a collider, and towards 0 otherwise. After a camera's render loop the visible
// flares are drawn as screen-aligned quads, one per flare element. Process-wide.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <map>
#include <memory>
#include <vector>

class Camera;
class ChannelAssigns;
class Material;
class Object;

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f}; // the light's final colour
        Vector3f position{0.0f, 0.0f, 0.0f};      // world position, or a directional light's direction
        int flare = 0;                            // instance ID of the flare's description
        uint32_t layerBit = 0;                    // 1 << the light's layer
        uint32_t ignoredLayers = 0;               // layers that neither show nor hide flares
        float brightness = 0.0f;                  // the render settings' flare strength
        bool directional = false;
        bool used = false;
    };
    // One flare's elements go into one chunk of quads; the devices' quad index table holds this many.
    enum { kMaxElementQuads = 16380 };

    int AddFlare();
    void UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, uint32_t layerBit, uint32_t ignoredLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades each flare's brightness for the current camera towards its visibility.
    void UpdateVisibility(Camera& camera);
    // Visibility, then every flare with brightness above 0, for the render manager's current camera.
    void RenderFlares();

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The current camera's brightness of an entry; -1 when the camera has no array.
    float GetBrightness(const Camera& camera, int handle) const;

    // The flare of a description asset (a TextAsset), read on first use; null when it cannot be read
    // (logged once per asset).
    Flare* ResolveFlare(int instanceID);
    // Writes the quads of one flare (4 per element, at most kMaxElementQuads); returns the vertex count.
    struct Vertex
    {
        Vector3f position;
        ColorRGBA32 color;
        float u, v;
    };
    static int BuildFlareVertices(Flare& flare, const Vector3f& viewPosition, float intensity, const FlareEntry& entry,
                                  float fogFactor, Vertex* out);

    Material* GetFlareMaterial();
    void SetFlareMaterial(Material* material);

private:
    std::vector<FlareEntry> m_Entries;
    std::map<int, std::vector<float>> m_CameraBrightness; // camera instance ID -> one value per entry
    std::map<int, std::unique_ptr<Flare>> m_Flares;       // by description instance ID; null: unreadable
    PPtr<Material> m_Material; // made from the built-in flare shader on first use
};

FlareManager& GetFlareManager();
// Installs the flare calls of lights (LightEffectsCalls) and removes them again.
void InstallFlareLightCalls();
void RemoveFlareLightCalls();
