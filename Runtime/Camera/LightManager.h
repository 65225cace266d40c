// LightManager: the one owner of which lights exist and which of them light an object. Every
// enabled Light is linked into its list; per camera it culls the lights into ActiveLight records,
// then the forward loops ask it object by object for a ranked light list (a ForwardLightsBlock, or
// a plain vertex-lit list), and it writes the light values that shaders read.
#pragma once

#include "Runtime/Camera/Light.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

class GfxDevice;
struct ShadowCullData;
struct VisibleNode;
struct RectInt;

struct ActiveLight
{
    Light* light;
    uint8_t shadow;      // within the shadow distance and reaching the shadow-caster region
    uint8_t visible;     // inside the frustum and covering part of the screen
    float viewDistance;  // along the camera's view direction; -infinity for directional lights
    AABB bounds;         // infinite extents for directional lights
};

struct LightCandidate
{
    Light* light;
    float importance;
    uint8_t visible; // copied from the ActiveLight
};

enum { kSHCoefficientCount = 9, kSHFloatCount = 27, kMaxForwardVertexLights = 4, kMaxVertexLitLights = 8 };

// One object's lights for the forward path, appended to the loop's per-frame byte buffer; the
// pixel lights, then the vertex lights follow it as Light pointers.
struct ForwardLightsBlock
{
    // Y00, Y1-1 (y), Y10 (z), Y11 (x), Y2-2 (xy), Y2-1 (yz), Y20 (z^2), Y21 (xz), Y22 (x^2 - y^2),
    // each red, green, blue.
    float sh[kSHCoefficientCount][3];
    const Light* mainLight;
    int pixelLightCount;
    int vertexLightCount;        // 0..4
    float lastPixelLightFade;    // colour factor of the last pixel light's additional pass
    float lastVertexLightFade;

    const Light* const* GetLights() const { return reinterpret_cast<const Light* const*>(this + 1); }
    int GetLightCount() const { return pixelLightCount + vertexLightCount; }
    size_t GetSize() const { return sizeof(ForwardLightsBlock) + sizeof(Light*) * size_t(GetLightCount()); }
};

// The vertex-lit path's list, appended to the same kind of buffer: a count, then the lights.
struct alignas(alignof(void*)) VertexLightsBlock
{
    int lightCount;
    const Light* const* GetLights() const { return reinterpret_cast<const Light* const*>(this + 1); }
    size_t GetSize() const { return sizeof(VertexLightsBlock) + sizeof(Light*) * size_t(lightCount); }
};

// A growable per-frame byte buffer that blocks are appended to; it grows by doubling.
class LightsBlockBuffer
{
public:
    LightsBlockBuffer();
    ~LightsBlockBuffer();
    LightsBlockBuffer(const LightsBlockBuffer&) = delete;
    LightsBlockBuffer& operator=(const LightsBlockBuffer&) = delete;

    // Room for size more bytes at the end; returns the offset of the reserved bytes.
    size_t Grow(size_t size);
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    template<class T> T* At(size_t offset) { return reinterpret_cast<T*>(m_Data + offset); }
    template<class T> const T* At(size_t offset) const { return reinterpret_cast<const T*>(m_Data + offset); }
    size_t GetSize() const { return m_Size; }
    void Clear() { m_Size = 0; }
    // Gives back bytes reserved past size (size never grows here).
    void Shrink(size_t size) { m_Size = size < m_Size ? size : m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
    size_t m_Capacity;
};

typedef dynamic_array<LightCandidate> LightCandidateArray;

class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    static void StaticInitialize();
    static void StaticDestroy();

    // List maintenance, called by the lights. RemoveLight also drops the light's culled record,
    // so a light disabled or destroyed while a camera renders leaves nothing dangling.
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    void ConsiderMainLight(Light* light);
    void RecalculateMainLight();
    void LightTransformChanged(Light*) {}

    // Per camera: culls the lights against the camera's shadow cull data, then per-object queries.
    void BeginLightCulling(const ShadowCullData& cullData);
    void EndLightCulling();
    void CullLights(const ShadowCullData& cullData);

    // Ranked candidates of one object, appended to tempArray (highest importance first); returns
    // how many were appended.
    int FindLightsForObject(const VisibleNode& node, uint32_t layerMask, bool skipBakedAuto,
                            LightCandidateArray& tempArray) const;
    // Appends one ForwardLightsBlock for the object to outBuffer; returns its offset.
    size_t FindForwardLightsForObject(const VisibleNode& node, bool isLightmapped, bool dualLightmaps,
                                      bool vertexLitOnly, int pixelLightCount, bool noAdditionalPasses,
                                      const ColorRGBAf& ambientLinear, LightsBlockBuffer& outBuffer,
                                      LightCandidateArray& tempArray) const;
    // Appends one VertexLightsBlock (up to eight lights); returns its offset.
    size_t FindVertexLightsForObject(const VisibleNode& node, bool isLightmapped, LightsBlockBuffer& outBuffer,
                                     LightCandidateArray& tempArray) const;

    Light* GetMainLight() const { return m_MainLight; }
    float GetMainLightScore() const { return m_MainLightScore; }
    const dynamic_array<ActiveLight>& GetActiveLights() const { return m_ActiveLights; }
    bool IsCullingDone() const { return m_CullingDone; }
    List<ListNode<Light>>& GetAllLights() { return m_Lights; }

private:
    // What the per-object query reads of one culled light, packed side by side with the others and
    // taken when the camera culls, so that ranking an object touches no Light but a spot light's.
    struct RankedLight
    {
        AABB bounds;          // the ActiveLight's
        Vector3f position;    // the light's cached world position
        float range;
        float importance;     // luminance times intensity; a directional light's final importance
        uint32_t layers[2];   // the layers lit: of any object, of a lightmapped object
        uint8_t type;
        uint8_t renderMode;
        uint8_t visible;
        Light* light;
    };

    // Appends the culled light and its ranking record.
    void AppendActiveLight(const ActiveLight& active);

    List<ListNode<Light>> m_Lights;
    dynamic_array<ActiveLight> m_ActiveLights;
    dynamic_array<RankedLight> m_RankedLights; // one per active light, at the same index
    Light* m_MainLight;
    float m_MainLightScore;
    bool m_CullingStarted;
    bool m_CullingDone;
};

// The process's light manager (null before StaticInitialize and after StaticDestroy).
LightManager& GetLightManager();
LightManager* GetLightManagerPtr();

// Adds one light, seen from the object, to the block's spherical harmonics.
void AddLightToSH(const VisibleNode& node, const Light& light, ForwardLightsBlock& block, float weight);
// The nine coefficients of each channel to "mirel_SHAr" .. "mirel_SHC" (builtinVectors: the device's
// vector storage, indexed by built-in vector index).
void SetSHConstants(const float sh[kSHCoefficientCount][3], float builtinVectors[][4]);

// Shader values of the forward loop: before an object's base pass, before each additional pass.
void SetupForwardBaseLights(const ForwardLightsBlock& block);
void SetupForwardAddLight(const Light& light, float fade);
// Fixed-function lights for the vertex-lit path and fixed-function passes.
void SetupDeviceLights(int count, const Light* const* lights);

// Scissor around a light's screen rectangle for additional passes; viewport is (x, y, width,
// height) in pixels.
void SetLightScissorRect(const Rectf& lightScreenRect, const Rectf& viewport, bool viewportIsOrigin, GfxDevice& device);
void ClearLightScissorRect(int enable, const int rect[4], GfxDevice& device);
