#include "Runtime/GfxDevice/GfxDevice.h"

#include "Platform/EAGL/MirelRenderingSurface.h"
#include "External/prismal/Library/PropertyRefValue.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <atomic>

namespace
{
GfxDevice* g_GfxDevice = nullptr;
std::atomic<TextureID> g_TextureIDCounter{10};
float ResolveFloat(const Prismal::PropertyRefValue& value, const Prismal::PropertySheet* sheet)
{
    if (value.IsLiteral())
        return value.value;
    return sheet != nullptr ? sheet->GetFloat(value.property) : 0.0f;
}

Vector4f ResolveVector(const Prismal::VectorRefValue& value, const Prismal::PropertySheet* sheet)
{
    if (value.vectorProperty != -1)
        return sheet != nullptr ? sheet->GetVector(value.vectorProperty) : Vector4f();
    return Vector4f(ResolveFloat(value.x, sheet), ResolveFloat(value.y, sheet), ResolveFloat(value.z, sheet),
                    ResolveFloat(value.w, sheet));
}
} // namespace

GfxDevice::GfxDevice() : m_BuiltinParamValues(GetBuiltinShaderParamValues())
{
    for (BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;
    ResetDeviceRecords();
}

GfxDevice::~GfxDevice() = default;

void GfxDevice::ResetDeviceRecords()
{
    m_Stats.ResetDrawStats();
    m_SavedStats.ResetDrawStats();
    m_ActiveRenderTexture = nullptr;
    m_InsideFrame = false;
    for (BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;
}

void GfxDevice::SetInverseScale(float invScale)
{
    m_InstanceScale = Vector4f(0.0f, 0.0f, 0.0f, invScale);
}

void GfxDevice::SetBuiltinVector(int index, float x, float y, float z, float w)
{
    MIREL_ASSERT(index >= 0 && index < kShaderVecCount);
    float* vector = m_BuiltinParamValues.vectors[index];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

Vector4f GfxDevice::GetBuiltinVector(int index) const
{
    MIREL_ASSERT(index >= 0 && index < kShaderVecCount);
    const float* vector = m_BuiltinParamValues.vectors[index];
    return Vector4f(vector[0], vector[1], vector[2], vector[3]);
}

void GfxDevice::SetBlendStateFromSheet(const DeviceBlendState* state, const Prismal::PropertyRefValue& alphaRef,
                                       const Prismal::PropertySheet* sheet)
{
    SetBlendState(state, ResolveFloat(alphaRef, sheet));
}

void GfxDevice::ApplyFogFromSheet(const Prismal::PropertyRefValue& mode, const Prismal::PropertyRefValue& start,
                                  const Prismal::PropertyRefValue& end, const Prismal::PropertyRefValue& density,
                                  const Prismal::VectorRefValue& color, const Prismal::PropertySheet* sheet)
{
    GfxFogParams fog;
    fog.mode = static_cast<int32_t>(ResolveFloat(mode, sheet));
    fog.start = ResolveFloat(start, sheet);
    fog.end = ResolveFloat(end, sheet);
    fog.density = ResolveFloat(density, sheet);
    const Vector4f resolved = ResolveVector(color, sheet);
    fog.color[0] = resolved.x;
    fog.color[1] = resolved.y;
    fog.color[2] = resolved.z;
    fog.color[3] = resolved.w;
    EnableFog(fog);
}

void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDraw();
    ++stats.batches;
    stats.batchedDrawCalls += batchedCalls;
    stats.batchedTriangles += batchedTris;
    stats.batchedVertices += batchedVerts;
}

bool GfxDevice::CheckRenderTextureSize(int width, int height) const
{
    const int maximum = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maximum && height <= maximum;
}

TextureID GfxDevice::CreateTextureID()
{
    return g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

GfxDevice& GetGfxDevice()
{
    MIREL_ASSERT(g_GfxDevice != nullptr);
    return *g_GfxDevice;
}

GfxDevice& GetGfxDeviceDirect()
{
    return GetGfxDevice();
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
}

bool IsGfxDeviceValid()
{
    return g_GfxDevice != nullptr;
}

bool InitializeGfxDevice()
{
    GfxDevice* device = CreatePlatformGfxDevice();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    // The active colour space follows the player settings once those exist; until then gamma.
    return true;
}

void CleanupGfxDevice()
{
    GfxDevice* device = g_GfxDevice;
    SetGfxDevice(nullptr);
    DestroyPlatformGfxDevice(device);
}

GpuProgram* GfxDevice::CreateGpuProgram(Prismal::SubProgram& subProgram, const std::string& text,
                                        Prismal::ParserErrors& errors)
{
    return CreateGpuProgramFromText(subProgram, text, errors, GetRenderer());
}
