// The one door through which every drawing subsystem reaches the GPU: an abstract device with one
// global instance, plus what the base class keeps for every device (built-in shader values,
// frame statistics, texture IDs, render-target bookkeeping).
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndex.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>
#include <string>

class ChannelAssigns;
class CustomPropertyBlock;
class DynamicVBO;
class ImageReference;
class GpuProgram;
class VBO;
struct SkinJob;
struct VertexBufferData;
namespace Prismal
{
class ParserErrors;
class PropertySheet;
class SubProgram;
struct PropertyRefValue;
struct VectorRefValue;
} // namespace Prismal
class RenderTexture;
typedef int32_t TextureID;

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets every cached GL state so that the next state calls reach the driver.
    virtual void InvalidateState() = 0;
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable) = 0;
    virtual bool GetInvertProjectionMatrix() const = 0;

    // State objects: equal descriptions give the same pointer, valid for the device's life.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;

    // Resolves the alpha reference against the sheet (a literal, or a float property; a null sheet
    // reads properties as 0), then SetBlendState.
    void SetBlendStateFromSheet(const DeviceBlendState* state, const Prismal::PropertyRefValue& alphaRef,
                                const Prismal::PropertySheet* sheet);
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetDeviceRenderFlag(bool enable) = 0;
    virtual bool GetDeviceRenderFlag() const = 0;

    // SetWorldMatrix, then the normalization mode (type bits 0-1) and backface flip (bit 2).
    void SetWorldMatrixAndType(const float matrix[16], int transformType);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    // Also resets the world matrix to identity.
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    virtual void GetWorldViewMatrix(float matrix[16]) const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    // Both OpenGL ES devices draw with the projection as given.
    const Matrix4x4f& GetDeviceProjectionMatrix() const { return GetProjectionMatrix(); }

    // colorMaterial: 0 none, 1 emission, 2 ambient and diffuse.
    virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    void SetMaterialFromSheet(const Prismal::VectorRefValue& ambient, const Prismal::VectorRefValue& diffuse,
                              const Prismal::VectorRefValue& specular, const Prismal::VectorRefValue& emissive,
                              const Prismal::PropertyRefValue& shininess, const Prismal::PropertySheet* sheet);
    // shininess 0-1 (stored scaled to 0-128).
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    void SetColorFromSheet(const Prismal::VectorRefValue& color, const Prismal::PropertySheet* sheet);
    virtual void SetColor(const float color[4]) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void DisableLights(int startLight) = 0;

    // The pass's texture stages as a device setup, or null when the device cannot combine them
    // (the caller falls back to another pass). The stages must outlive the setup.
    virtual TextureCombinersSetup* CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages,
                                                          const Prismal::PropertySheet* sheet) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersSetup*& setup) = 0;
    // Binds each stage's texture from the sheet and sets its combiners; fixed-function drawing follows.
    virtual void SetTextureCombiners(TextureCombinersSetup* setup, Prismal::PropertySheet* sheet) = 0;
    // texGen: TexGenMode; a null matrix or the identity flag means identity.
    virtual void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) = 0;
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
    virtual bool IsPositionRequiredForTexGenAny() const = 0;
    virtual bool IsNormalRequiredForTexGenAny() const = 0;

    // Per-renderer overrides for the next draw's GLSL program.
    virtual void SetMaterialProperties(const CustomPropertyBlock& block) = 0;
    // programs indexed by ShaderType; a GLSL program comes in the vertex slot.
    virtual void SetShaders(GpuProgram* const programs[kShaderTypeCount], Prismal::PropertySheet* sheet) = 0;
    virtual bool IsShaderActive() const = 0;
    virtual void DestroySubProgram(GpuProgram*& program);
    // Applies pending state (programs, matrices, uniforms) right before a GL draw.
    virtual void BeforeDrawCall(bool immediate) = 0;

    // Immediate mode: primitive 0 triangles, 1 triangle strip, 2 quads, 3 lines.
    virtual void ImmediateBegin(int primitive) = 0;
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    // Components clamp to 0-1 and pack to bytes (red lowest).
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float s, float t, float r) = 0;
    virtual void ImmediateTexCoord(int unit, float s, float t, float r = 0.0f) = 0;
    virtual void ImmediateEnd() = 0;
    // Reads RGBA bytes of the bound framebuffer.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;

    // Vertex buffers: created and deleted through the device, which keeps them in its list.
    virtual VBO* CreateVBO() = 0;
    void DeleteVBO(VBO* vbo);
    virtual DynamicVBO& GetDynamicVBO() = 0;
    void RegisterVBO(VBO& vbo);
    void UnregisterVBO(VBO& vbo);
    // Every vertex buffer drops its GL objects, then the dynamic buffer does.
    void ReleaseVBOResources();
    // Drops and rebuilds what the device holds in GL (after the context went away).
    virtual void ReloadResources() = 0;

    // CPU skinning on the job scheduler: Begin, any number of SkinMesh, End (which waits).
    void BeginSkinning(int jobCount);
    // False when the destination cannot be mapped: the job is dropped and its bone matrices freed.
    bool SkinMesh(const SkinJob& job, VBO* destination);
    void EndSkinning();

    // Static batching: meshes sharing one vertex buffer drawn with their index ranges concatenated.
    bool BeginStaticBatching(const ChannelAssigns& channels, int topology);
    int StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t firstIndexByte,
                        uint32_t indexCount);
    void EndStaticBatching(VBO& vbo, const float worldMatrix[16], int transformType);
    // Dynamic batching: small meshes transformed on the CPU into one chunk of the dynamic buffer.
    bool BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, int topology);
    int DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                         uint32_t vertexCount, const uint16_t* indices, uint32_t firstIndexByte, uint32_t indexCount);
    void EndDynamicBatching(int transformType);
    // Indices one static batch holds.
    static int GetMaxStaticBatchIndices() { return kStaticBatchIndexCapacity; }

    // Per-draw vector "mirel_Scale" := (0, 0, 0, inverse scale).
    virtual void SetInverseScale(float invScale);
    // mode: 0 none, 1 rescale by the inverse scale, 2 normalize.
    virtual void SetNormalizationBackface(int mode, bool backface) = 0;

    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int* values) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int values[4]) const = 0;

    // dimension: 2 = 2D, 4 = cube; bias +infinity leaves the mip bias unchanged.
    virtual void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float bias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap) = 0;

    // Resolves mode, start, end, density and colour against the sheet, then EnableFog.
    void ApplyFogFromSheet(const Prismal::PropertyRefValue& mode, const Prismal::PropertyRefValue& start,
                           const Prismal::PropertyRefValue& end, const Prismal::PropertyRefValue& density,
                           const Prismal::VectorRefValue& color, const Prismal::PropertySheet* sheet);
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // The device program for one of a subprogram's texts, or null (see CreateGpuProgramFromText).
    virtual GpuProgram* CreateGpuProgram(Prismal::SubProgram& subProgram, const std::string& text,
                                         Prismal::ParserErrors& errors);

    void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);

    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                         int dimension, int format, uint32_t createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                         int depthFormat, uint32_t createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                  int mipLevel, int face) = 0;
    void SetRenderTarget(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel,
                         int face)
    {
        SetRenderTargets(count, colorSurfaces, depthSurface, mipLevel, face);
    }
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    virtual void GetRenderSurfaceSize(RenderSurfaceHandle surface, int* outWidth, int* outHeight) = 0;
    bool CheckRenderTextureSize(int width, int height) const;
    // Copies a rectangle of the current target into the colour surface's texture.
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                                       int width, int height) = 0;
    virtual void SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setFlags, uint32_t keptMask) = 0;

    // IDs come from a process-wide counter starting at 10 (so the first is 11) and never return.
    static TextureID CreateTextureID();
    static void FreeTextureID(TextureID) {}

    // Levels largest first in the source format; colorSpace 1 or 2 selects sRGB formats.
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                 TextureFormat format, int mipCount, int levelsToSkip, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                        int height, TextureFormat format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                   TextureFormat format, int mipCount, int colorSpace) = 0;
    virtual void UploadTexture3D() = 0;
    virtual void DeleteTexture(TextureID texture) = 0;

    virtual bool IsValidState() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual bool IsReadyToRender() const = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void FinishRendering() = 0;
    // Reads the bound framebuffer into the image; the rectangle is clipped to the image.
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual uint32_t InsertFence() { return 0; }
    virtual uint32_t GetNextFence() { return 0; }
    virtual void WaitOnFence(uint32_t) {}

    // The counters and the time of the frame just presented; the next frame counts from zero.
    void ResetFrameStats() { m_Stats.ResetFrame(); }
    void BeginFrameStats() { m_Stats.BeginFrameStats(); }
    void EndFrameStats() { m_Stats.EndFrameStats(); }
    void SaveDrawStats() { m_SavedStats.CopyDrawStatsFrom(m_Stats); }
    void RestoreDrawStats() { m_Stats.CopyDrawStatsFrom(m_SavedStats); }

    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }
    virtual void ResetTextureCombinerCache() {}

    // Base records.
    // The process-wide built-in values that property lookups read; the device writes them.
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    void SetBuiltinVector(int index, float x, float y, float z, float w);
    Vector4f GetBuiltinVector(int index) const;
    // "mirel_Scale": (0, 0, LOD fade, inverse scale).
    const Vector4f& GetInstanceVectorParam() const { return m_InstanceScale; }
    Vector4f& GetWritableInstanceVectorParam() { return m_InstanceScale; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    const BuiltinShaderParamIndices& GetBuiltinParamIndices(int program) const { return *m_BuiltinParamIndices[program]; }

protected:
    enum
    {
        kStaticBatchIndexCapacity = 0xC000
    };
    void ResetDeviceRecords();
    // Binds a combiner stage's texture environment from the sheet (the default 2D one when it has
    // none) on the unit, with the environment's texture matrix and texgen mode.
    void ApplyTextureStage(int unit, const Prismal::ParserTextureStage& stage, Prismal::PropertySheet* sheet);
    static Vector4f ResolveVectorFromSheet(const Prismal::VectorRefValue& value, const Prismal::PropertySheet* sheet);

    BuiltinShaderParamValues& m_BuiltinParamValues; // first member; the storage is process-wide
    Vector4f m_InstanceScale;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    RenderTexture* m_ActiveRenderTexture = nullptr; // not owned; null for the back buffer
    enum
    {
        kProgramCount = 6
    };
    BuiltinShaderParamIndices* m_BuiltinParamIndices[kProgramCount]; // point at m_NullParamIndices or a program's
    BuiltinShaderParamIndices m_NullParamIndices;
    GfxDeviceRenderer m_Renderer = kGfxRendererOpenGLES20;
    bool m_UsesOpenGLTextureCoords = true; // render textures keep the screen's orientation
    bool m_UsesHalfTexelOffset = false;
    List<VBO> m_VBOList; // live vertex buffers, not owned

private:
    struct StaticBatchState
    {
        ChannelAssigns* channels = nullptr; // copy, owned
        uint32_t indexCount = 0;
        uint32_t vertexSum = 0;
        uint32_t meshCount = 0;
        int topology = 0;
        uint32_t lowestVertex = ~0u;
        uint32_t highestVertex = 0;
        uint16_t* indices = nullptr; // kStaticBatchIndexCapacity entries, 32-byte aligned, freed with the device
        int64_t startTime = 0;
        bool insideBatch = false;
    };
    struct DynamicBatchState
    {
        ChannelAssigns* channels = nullptr; // copy, owned
        uint32_t channelMask = 0;
        uint32_t maxVertices = 0;
        uint32_t maxIndices = 0;
        uint32_t vertices = 0;
        uint32_t indices = 0;
        uint32_t meshCount = 0;
        int topology = 0;
        uint32_t stride = 0;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        bool chunkOpen = false;
        int64_t startTime = 0;
    };
    struct QueuedSkin
    {
        SkinJob* job;       // owned copy of the record
        VBO* destination;   // may be null
    };
    StaticBatchState m_StaticBatch;
    DynamicBatchState m_DynamicBatch;
    dynamic_array<QueuedSkin> m_SkinJobs{kMemDynamicArray};
    int m_SkinJobGroup = -1;
};

// Nanoseconds of a monotonic clock: the tick unit of the draw and batching timers.
int64_t GetGfxTicks();
// Appends `count` indices rebased by (verticesWritten - firstVertex); a strip joins the previous
// one with two degenerate triangles and is padded to even length. Returns the indices written.
int AppendRebasedIndices(uint16_t* destination, const uint16_t* source, int count, int firstVertex,
                         int verticesWritten, bool strip);

GfxDevice& GetGfxDevice();
// Raised while the vertex-lit render loop draws objects: the OpenGL ES 1.1 device then keeps an
// unchanged texture-combiner setup bound instead of sending it again.
void SetRenderingVertexLit(bool rendering);
bool IsRenderingVertexLit();
GfxDevice& GetGfxDeviceDirect();
// Installs the global device (null uninstalls it); the caller keeps ownership.
void SetGfxDevice(GfxDevice* device);
bool IsGfxDeviceValid();
// Called by both devices' ReloadResources once their own GL objects are rebuilt, so that the
// shader system recompiles every program (installed by the shader system; null: nothing).
typedef void (*ReloadShadersFunction)();
void SetReloadShadersFunction(ReloadShadersFunction function);
ReloadShadersFunction GetReloadShadersFunction();
void ReloadShadersAfterDeviceReset();
// Called by both devices' ReloadResources before the shaders: the textures release their render
// surfaces and upload again (installed by the texture classes; null: nothing).
typedef void (*ReloadTexturesFunction)();
void SetReloadTexturesFunction(ReloadTexturesFunction function);
// The installed function, so that a later subsystem can run its own rebuild after it.
ReloadTexturesFunction GetReloadTexturesFunction();
void ReloadTexturesAfterDeviceReset();
// Creates the device through the platform layer and installs it; false when none was created.
bool InitializeGfxDevice();
// Uninstalls and destroys the device InitializeGfxDevice created.
void CleanupGfxDevice();
