// The graphics device on OpenGL ES 1.1: fixed-function state handed straight to the GL (lights,
// material, fog, alpha test, texture matrices, client arrays) behind a shadow copy of GL state,
// so that a GL call is made only when a value changes.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <map>

struct DeviceStateGLES
{
    enum
    {
        kMaxTextureUnits = 8,
        kMaxLights = 8
    };
    static constexpr float kUnknownBias = 1.0e6f;

    struct TextureUnit
    {
        int texGen = kTexGenNone;
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        bool identityMatrix = true;
        bool identityLoaded = false;
        bool textureEnabled = false;
        bool posForTexGen = false;
        bool nrmForTexGen = false;
        int textureID = -1;
        float bias = kUnknownBias;
        int combColor = -1;
        int combAlpha = -1;
    };
    struct Light
    {
        bool enabled = false;
        float quadAtten = -1.0f;
        float spotAngle = -2.0f;
    };

    // The fog cache is the base's fog parameters.
    int blending = -1;
    int srcBlend = -1, dstBlend = -1, srcBlendAlpha = -1, dstBlendAlpha = -1;
    int alphaFunc = -1;
    float alphaValue = -1.0f;
    int colorWriteMask = -1;
    int culling = -1;
    float offsetFactor = -1000.0f, offsetUnits = -1000.0f;
    int depthFunc = -1; // GL value; 0 while the test is off
    int depthWrite = -1;

    int lighting = -1;
    int colorMaterial = -1;
    float matAmbient[4] = {-1, -1, -1, -1};
    float matDiffuse[4] = {-1, -1, -1, -1};
    float matSpecular[4] = {-1, -1, -1, -1};
    float matEmissive[4] = {-1, -1, -1, -1};
    float matShininess = -1.0f;
    float ambient[4] = {-1, -1, -1, -1};
    Light lights[kMaxLights];

    int normalization = -1;
    bool userBackface = false;
    bool normalizationBackface = false;

    TextureUnit textures[kMaxTextureUnits];
    uint32_t positionTexGen = 0; // bit per unit
    uint32_t normalTexGen = 0;
    int activeTextureUnit = -1;

    float color[4] = {-1, -1, -1, -1};
};

class DynamicGLESVBO;

class GfxDeviceGLES : public GfxDeviceGLESBase
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Fills the global capabilities record from the current ES 1.1 context.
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
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceHandle surface, int* outWidth, int* outHeight) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                               int width, int height) override;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, int levelsToSkip, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                           int mipCount, int colorSpace) override;
    void UploadTexture3D() override;
    void DeleteTexture(TextureID texture) override;

    void PresentFrame() override;
    void FinishRendering() override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;

    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void ResetTextureCombinerCache() override
    {
        m_CachedCombiners = nullptr;
        m_CachedCombinerSheet = nullptr;
    }

    // Fixed-function slots this device hands to the GL directly.
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    // Reads GL_MODELVIEW_MATRIX back from the GL.
    void GetWorldViewMatrix(float matrix[16]) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_ViewMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }

    // colorMaterial: 0 off, 2 ambient and diffuse (the only mode ES 1.1 has; others warn).
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void SetAmbient(const float ambient[4]) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void DisableLights(int startLight) override;
    // Null when the GL cannot combine the stages: more stages than units, a three-argument stage
    // other than lerp, or a cube map without cube-map support.
    TextureCombinersSetup* CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages,
                                                  const Prismal::PropertySheet* sheet) override;
    void DeleteTextureCombiners(TextureCombinersSetup*& setup) override;
    void SetTextureCombiners(TextureCombinersSetup* setup, Prismal::PropertySheet* sheet) override;
    // A pass's stage the GL cannot combine: a three-argument word with any function but lerp.
    static bool IsCombinerSupported(uint32_t colorWord);
    // One stage's colour and alpha combiner words (layout of the pass's texture stages) as GL_COMBINE
    // state of the unit, each sent only when it changed; constant: GL_TEXTURE_ENV_COLOR, or null.
    void SetTextureCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord, const float* constant);
    // Turns texturing off on the units from firstUnit on (the units a pass's stages leave unused).
    void DisableTextureUnits(int firstUnit);
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    // Loads the texture matrices of the enabled units, then returns to GL_MODELVIEW.
    void BeforeDrawCall(bool immediate) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override { return m_State.positionTexGen != 0; }
    bool IsNormalRequiredForTexGenAny() const override { return m_State.normalTexGen != 0; }
    // ES 1.1 has no programs: overrides have nothing to go to.
    void SetMaterialProperties(const CustomPropertyBlock&) override {}
    // ES 1.1 runs no GPU programs: any program given is refused with an error.
    void SetShaders(GpuProgram* const programs[kShaderTypeCount], Prismal::PropertySheet* sheet) override;
    bool IsShaderActive() const override { return false; }

    // Immediate mode: primitive 0 triangles, 1 triangle strip, 2 quads, 3 lines.
    void ImmediateBegin(int primitive) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float s, float t, float r) override;
    // r is dropped: this device's texture coordinates have two components.
    void ImmediateTexCoord(int unit, float s, float t, float r = 0.0f) override;
    void ImmediateEnd() override;
    size_t GetImmediateVertexCount() const { return m_ImmVertices.size(); }

    VBO* CreateVBO() override;
    DynamicVBO& GetDynamicVBO() override;
    void ReloadResources() override;
    // Client arrays: bit 1 vertex, 2 colour, 3 normal, 5-12 texture units 0-7.
    uint32_t GetClientArrayMask() const { return m_ClientArrayMask; }
    void SetClientArrayMask(uint32_t mask) { m_ClientArrayMask = mask; }
    // Disables every client array (and unbinds any VAO).
    void ResetClientArrays();

    const DeviceStateGLES& GetState() const { return m_State; }

private:
    struct ImmediateVertexGLES
    {
        float position[3];
        float normal[3];
        uint8_t color[4];
        float texCoords[DeviceStateGLES::kMaxTextureUnits][2];
    };
    static_assert(sizeof(ImmediateVertexGLES) == 92, "the immediate vertex stride is 92 bytes");
    struct DeviceBlendStateGLES : DeviceBlendState
    {
        int32_t glAlphaFunc;
    };

    enum
    {
        kQuadTableQuads = 256
    };

    void ResetState();
    void ApplyFrontFace();
    void ActivateTextureUnit(int unit);
    void ImmediateFlush();

    DeviceStateGLES m_State;
    // The last combiner setup and sheet sent while the vertex-lit loop draws (never dereferenced).
    const TextureCombinersSetup* m_CachedCombiners = nullptr;
    const Prismal::PropertySheet* m_CachedCombinerSheet = nullptr;
    std::map<GfxBlendState, DeviceBlendStateGLES, ByteLess> m_CachedBlendStates;

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;

    float m_ImmNormal[3] = {0, 0, 0};
    uint8_t m_ImmColor[4] = {255, 255, 255, 255};
    float m_ImmTexCoords[DeviceStateGLES::kMaxTextureUnits][2] = {};
    int m_ImmMode = 0;
    dynamic_array<ImmediateVertexGLES> m_ImmVertices;
    uint16_t m_QuadIndices[kQuadTableQuads * 6];
    uint32_t m_ClientArrayMask = 0; // bit 1 vertex, 2 colour, 3 normal, 5-12 texture units 0-7
    bool m_IsPowerVR = false;
    DynamicGLESVBO* m_DynamicVBO = nullptr; // owned, created on first use
};

// Probes the capabilities of the current ES 1.1 context and allocates the device; null (logged)
// when the context is not OpenGL ES 1.x or lacks ES 1.1 entry points.
GfxDeviceGLES* CreateGfxDeviceGLES();
