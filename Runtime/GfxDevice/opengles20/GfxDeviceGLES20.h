// The graphics device on OpenGL ES 2.0: creation and capability probe, and the shadow copy of GL
// state through which every state call is filtered (a GL call only when the value changes).
#pragma once

#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <map>

// The cache of GL state. "Unknown" values (after invalidation) equal no real value.
struct DeviceStateGLES20
{
    enum
    {
        kMaxTextureUnits = 8,
        kMaxLights = 8,
        kMaxVertexAttributes = 16
    };
    // Cached depth function while the depth test is off (engine compare "disabled").
    static constexpr int kDepthTestOff = 0;

    struct TextureUnit
    {
        int textureID = -1;
        int dimension = 0;
        int combColor = -1;
        int combAlpha = -1;
        float combConstant[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        int texGen = -1;
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float bias = 1.0e6f;
        bool identityMatrix = true;
        bool posForTexGen = false;
        bool nrmForTexGen = false;
    };

    uint32_t scratchFramebuffer = 0; // 0 until first needed
    int depthFunc = -1;
    int depthWrite = -1;
    int blending = -1;
    int srcBlend = -1, destBlend = -1, srcBlendAlpha = -1, destBlendAlpha = -1;
    int blendOp = -1, blendOpAlpha = -1;
    int alphaTest = -1;
    float alphaValue = -1.0f;
    int culling = -1;
    bool appBackfaceMode = false;
    bool userBackfaceMode = false;
    int normalization = 0;
    bool lighting = false;
    bool separateSpecular = false;
    float matAmbient[4] = {-1, -1, -1, -1};
    float matDiffuse[4] = {-1, -1, -1, -1};
    float matSpecular[4] = {-1, -1, -1, -1};
    float matEmissive[4] = {-1, -1, -1, -1};
    float matShininess = -1.0f;
    float ambient[4] = {0, 0, 0, 0};
    int colorMaterial = -1;
    float offsetFactor = -1000.0f;
    float offsetUnits = -1000.0f;
    int colorWriteMask = -1;
    float color[4] = {-1, -1, -1, -1};
    TextureUnit textures[kMaxTextureUnits];
    int activeTextureUnit = -1;
    int textureCount = 0;
    uint32_t positionTexGen = 0;
    uint32_t normalTexGen = 0;
    int vertexLightCount = 0;
    int vertexLightTypes[kMaxLights] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool vertexColorBound = true;
    bool vertexAttributeEnabled[kMaxVertexAttributes] = {};
    int activeProgram = -1;

    void Invalidate()
    {
        const uint32_t framebuffer = scratchFramebuffer;
        *this = DeviceStateGLES20();
        scratchFramebuffer = framebuffer;
    }
};

class DynamicGLES2VBO;
class GpuProgramParameters;
class FixedFunctionProgramGLES20;
class GlslGpuProgramGLES20;

class GfxDeviceGLES20 : public GfxDeviceGLESBase
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    // Fills the global capabilities record from the current ES 2.0 context.
    static void ProbeCapabilities();

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;

    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetNormalizationBackface(int mode, bool backface) override;

    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float bias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override;

    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                 int dimension, int format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 int depthFormat, uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                          int mipLevel, int face) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceHandle surface, int* outWidth, int* outHeight) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                               int width, int height) override
    {
        GrabIntoRenderTextureGLES20(colorSurface, depthSurface, x, y, width, height);
    }

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, int levelsToSkip, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                           int mipCount, int colorSpace) override;
    void UploadTexture3D() override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void DeleteTexture(TextureID texture) override;

    void PresentFrame() override;
    void FinishRendering() override;

    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;

    // Transforms: the view lives in the built-in "mirel_MatrixV", the projection also in
    // "glstate_matrix_projection"; world-view is recomputed lazily (dirty bits 1 world, 2 view, 4 projection).
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float matrix[16]) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }

    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetAmbient(const float ambient[4]) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void DisableLights(int startLight) override;

    TextureCombinersSetup* CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages,
                                                  const Prismal::PropertySheet* sheet) override;
    void DeleteTextureCombiners(TextureCombinersSetup*& setup) override;
    void SetTextureCombiners(TextureCombinersSetup* setup, Prismal::PropertySheet* sheet) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;

    void SetMaterialProperties(const CustomPropertyBlock& block) override;
    void SetShaders(GpuProgram* const programs[kShaderTypeCount], Prismal::PropertySheet* sheet) override;
    bool IsShaderActive() const override { return m_ActiveProgram != nullptr; }
    void BeforeDrawCall(bool immediate) override;

    void ImmediateBegin(int primitive) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float s, float t, float r) override;
    void ImmediateTexCoord(int unit, float s, float t, float r = 0.0f) override;
    void ImmediateEnd() override;
    size_t GetImmediateVertexCount() const { return m_ImmVertices.size(); }

    VBO* CreateVBO() override;
    DynamicVBO& GetDynamicVBO() override;
    void ReloadResources() override;

    // Fixed-function key of the current state (what BeforeDrawCall looks programs up by).
    FixedFunctionStateGLES20 BuildFixedFunctionState() const;
    // Draws record whether the mesh's colour channel feeds the colour input.
    void SetVertexColorBound(bool bound) { m_State.vertexColorBound = bound; }
    // The attribute-array cache: glEnable/DisableVertexAttribArray only on change.
    void SetVertexAttributeEnabled(int location, bool enabled);
    bool IsVertexAttributeEnabled(int location) const
    {
        return location >= 0 && location < DeviceStateGLES20::kMaxVertexAttributes &&
               m_State.vertexAttributeEnabled[location];
    }
    // Unbinds any VAO and disables every attribute array the device may have enabled.
    void DisableVertexAttributes();
    void SpecifyImmediateArrays(const uint8_t* base, bool tracked);
    // Whatever points the default array object's arrays elsewhere says so here: the next immediate
    // draw from client memory points them again.
    void ForgetImmediateArrays() { m_ImmArraysLive = false; }
    // Forgets the attribute cache (a VAO was bound, whose arrays start disabled) and gives it back.
    void SaveVertexAttributeState(bool saved[DeviceStateGLES20::kMaxVertexAttributes]) const;
    void RestoreVertexAttributeState(const bool saved[DeviceStateGLES20::kMaxVertexAttributes]);
    void ForgetVertexAttributeState();

    const DeviceStateGLES20& GetState() const { return m_State; }
    // glUseProgram through the cache.
    void UseProgram(uint32_t program)
    {
        if (m_State.activeProgram == static_cast<int>(program))
            return;
        GLES2().glUseProgram(program);
        m_State.activeProgram = static_cast<int>(program);
    }
    // Generated programs for fixed-function state, kept for the device's life.
    FixedFunctionProgramCacheGLES20& GetFixedFunctionPrograms() { return m_FixedFunctionPrograms; }
    // The depth test was turned off behind the cache's back (DisableDepthTestGLES20).
    void InvalidateDepthFunc()
    {
        m_State.depthFunc = DeviceStateGLES20::kDepthTestOff;
        m_CurrDepthState = nullptr;
    }

private:
    void ApplyFrontFace();

    DeviceStateGLES20 m_State;
    std::map<GfxBlendState, DeviceBlendState, ByteLess> m_CachedBlendStates;
    FixedFunctionProgramCacheGLES20 m_FixedFunctionPrograms;

    // Draw path (GfxDeviceGLES20Draw.cpp).
    struct ImmediateVertexGLES20
    {
        float position[3];
        float normal[3];
        uint8_t color[4];
        float texCoords[DeviceStateGLES20::kMaxTextureUnits][3];
    };
    static_assert(sizeof(ImmediateVertexGLES20) == 124, "the immediate vertex stride is 124 bytes");
    enum
    {
        kImmediateQuads = 2048
    };
    void UploadPerDrawMatrices(BuiltinShaderParamIndices& indices);
    void UploadMaterialOverrides(GpuProgramParameters& parameters);

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_WorldViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_ViewMatrixCopy; // GetViewMatrix's answer, read from the built-in
    uint32_t m_MatrixDirty = 0;
    GlslGpuProgramGLES20* m_ActiveProgram = nullptr; // not owned
    Prismal::PropertySheet* m_ActiveSheet = nullptr; // not owned
    struct OverrideEntry
    {
        int32_t name;
        int32_t kind;
        int32_t offset;
    };
    dynamic_array<OverrideEntry> m_OverrideEntries{kMemGfxDevice};
    dynamic_array<float> m_OverrideValues{kMemGfxDevice};
    dynamic_array<ImmediateVertexGLES20> m_ImmVertices{kMemGfxDevice};
    ImmediateVertexGLES20 m_ImmCurrent = {};
    int m_ImmMode = 0;
    uint16_t m_ImmQuadIndices[kImmediateQuads * 6];
    uint32_t m_ImmQuadBuffer = 0;
    // The default array object's arrays point at m_ImmArraysBase in the immediate-mode layout.
    const uint8_t* m_ImmArraysBase = nullptr;
    bool m_ImmArraysLive = false;
    DynamicGLES2VBO* m_DynamicVBO = nullptr; // owned, created on first use
};

// Allocates the device after probing the capabilities of the current ES 2.0 context; null (logged)
// when the context reports a version below 2.0.
GfxDeviceGLES20* CreateGfxDeviceGLES20();
// Records the depth test as off and disables it (the shell's lower-resolution blit).
void DisableDepthTestGLES20();
