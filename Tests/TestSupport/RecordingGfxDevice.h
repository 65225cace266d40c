// Test helper: a graphics device without GL that records what texture and render-target code
// asks of it (uploads, sampling parameters, deletions, surfaces, targets), so that tests and the
// fuzz targets can check those requests on any machine. Install it with ScopedRecordingGfxDevice.
#pragma once

#include <algorithm>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <memory>
#include <vector>

// Stands in for a real device by appending requests to public lists and counters, which tests read
// directly. Texture calls copy their data, surface calls make plain objects that hold only a
// description, and the set matrices, viewport and targets are kept so that the getters can return
// them. Geometry takes two paths: dynamic chunks go through GetChunk, ReleaseChunk and DrawChunk
// in that order, and immediate vertices join the draw opened by the latest ImmediateBegin. Much of
// the remaining state setting is accepted and dropped. The lists are not emptied by the device, so
// a test that wants only later requests must clear them or compare counts.
class RecordingGfxDevice : public GfxDevice
{
public:
    struct Upload
    {
        TextureID texture;
        int dimension;
        std::vector<uint8_t> bytes; // every level handed over
        int width, height;
        TextureFormat format;
        int mipCount;
        int levelsToSkip;
        int colorSpace;
        bool cube;
    };
    struct Params
    {
        TextureID texture;
        int dimension, filter, wrap, aniso;
        bool mipMaps;
    };
    // Adds the creation arguments that the base has no field for, so a test can check them on the
    // entries in surfaces.
    struct Surface : RenderSurfaceBase
    {
        int dimension = 2;
        int format = 0;
    };

    // Dynamic geometry: every chunk that was released and drawn, with the bytes written into it.
    // Refuses chunks (as a device out of memory does) while refuseChunks is set.
    struct RecordingDynamicVBO : DynamicVBO
    {
        struct Chunk
        {
            uint32_t channelMask;
            int renderMode;
            uint32_t vertexCount;
            std::vector<uint8_t> bytes;
            Matrix4x4f worldMatrix; // the device's world matrix at the draw
            std::vector<uint16_t> indices; // the indices released with the chunk (indexed modes)
            Matrix4x4f viewMatrix;       // the device's view and projection matrices at the draw
            Matrix4x4f projectionMatrix;
        };
        explicit RecordingDynamicVBO(RecordingGfxDevice& device) : m_Device(device) {}
        bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode, void** outVertices,
                      void** outIndices) override
        {
            ++requests;
            if (refuseChunks)
                return false;
            // The matrices are placeholders here; DrawChunk fills in the real ones.
            m_Pending = Chunk{channelMask, renderMode, 0, {}, Matrix4x4f::identity, {}, Matrix4x4f::identity,
                              Matrix4x4f::identity};
            // Room is 64 bytes a vertex whatever the channel mask, and a request for 0 vertices
            // gets room for 8: 10 vertices give 640 bytes, 0 gives 512. Refilling everything with
            // chunkFill lets a test tell bytes the caller left unwritten. The storage is reused,
            // so pointers from an earlier GetChunk must not be used after this.
            m_Storage.assign(size_t(maxVertices == 0 ? 8 : maxVertices) * 64, chunkFill);
            m_IndexStorage.assign(maxIndices, 0);
            *outVertices = m_Storage.data();
            // A caller without indices may pass null for outIndices; one that passes it but asks
            // for 0 indices gets a null pointer back.
            if (outIndices)
                *outIndices = maxIndices != 0 ? m_IndexStorage.data() : nullptr;
            return true;
        }
        void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override
        {
            m_Pending.vertexCount = vertexCount;
            // The whole storage is copied, not just the released vertices, so bytes can be longer
            // than the geometry. Use vertexCount and the caller's own stride to find where the
            // valid part ends.
            m_Pending.bytes = m_Storage;
            // The count is clamped to what GetChunk reserved, so releasing 12 indices after asking
            // for 6 records 6 instead of reading past the end.
            m_Pending.indices.assign(m_IndexStorage.begin(),
                                     m_IndexStorage.begin() + std::min<size_t>(indexCount, m_IndexStorage.size()));
        }
        void DrawChunk(const ChannelAssigns&) override
        {
            // The matrices are read at the draw, so a change made between GetChunk and DrawChunk
            // counts. The pending chunk is kept afterwards: drawing it again adds another entry
            // with the matrices of that moment.
            m_Pending.worldMatrix = m_Device.worldMatrix;
            m_Pending.viewMatrix = m_Device.viewMatrix;
            m_Pending.projectionMatrix = m_Device.projectionMatrix;
            drawn.push_back(m_Pending);
        }
        bool refuseChunks = false;
        int requests = 0; // GetChunk calls, refused ones too
        uint8_t chunkFill = 0; // what a new chunk holds before the caller writes it
        std::vector<Chunk> drawn;

    private:
        // The owning device, whose current matrices each draw copies.
        RecordingGfxDevice& m_Device;
        Chunk m_Pending{};
        std::vector<uint8_t> m_Storage;
        std::vector<uint16_t> m_IndexStorage;
    };
    struct ImmediateVertexRecord
    {
        Vector3f position;
        Vector2f uv;
    };
    struct ImmediateDraw
    {
        int primitive;
        std::vector<ImmediateVertexRecord> vertices;
    };

    // Only the reference to the device is stored during construction, so it does not matter that
    // the matrices declared below do not exist yet.
    RecordingDynamicVBO dynamicVBO{*this};
    std::vector<ImmediateDraw> immediateDraws;
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Matrix4x4f projectionMatrix = Matrix4x4f::identity;
    std::vector<Upload> uploads;
    std::vector<Params> params;
    std::vector<TextureID> deleted;
    // Handles are raw pointers to these objects. Holding each through a unique_ptr keeps its
    // address fixed while the vector grows, and keeping destroyed ones lets a test inspect them
    // later.
    std::vector<std::unique_ptr<Surface>> surfaces; // every surface made, destroyed ones too
    // Surfaces made less surfaces destroyed; a test can expect it to return to its earlier value
    // to show that nothing leaked.
    int liveSurfaces = 0;
    int grabs = 0;
    int viewport[4] = {0, 0, 0, 0};
    bool refuseSurfaces = false; // when set, surface creation gives null

    // Searches from the newest entry back and gives null when the texture had no upload. The
    // pointer goes into the vector, so the next upload may invalidate it.
    const Upload* LastUploadOf(TextureID texture) const
    {
        for (auto it = uploads.rbegin(); it != uploads.rend(); ++it)
            if (it->texture == texture)
                return &*it;
        return nullptr;
    }
    int UploadCount(TextureID texture) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Upload& u : uploads)
            n += u.texture == texture;
        return n;
    }
    // As with LastUploadOf, the newest entry wins and the pointer lasts only until the next
    // SetTextureParams.
    const Params* LastParamsOf(TextureID texture) const
    {
        for (auto it = params.rbegin(); it != params.rend(); ++it)
            if (it->texture == texture)
                return &*it;
        return nullptr;
    }

    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap) override
    {
        params.push_back({texture, dimension, filter, wrap, anisoLevel, hasMipMap});
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, int levelsToSkip, int colorSpace) override
    {
        // Adds up the mip chain, halving each side down to no less than 1: an 8x2 texture with 4
        // levels counts 8x2, 4x1, 2x1 and 1x1. The data must hold all of these, since that many
        // bytes are copied. levelsToSkip is recorded but does not shorten the copy, and a mipCount
        // of 0 copies nothing.
        size_t size = 0;
        for (int i = 0, w = width, h = height; i < mipCount; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
            size += CalculateImageSize(w, h, format);
        uploads.push_back({texture, dimension, std::vector<uint8_t>(data, data + size), width, height, format,
                           mipCount, levelsToSkip, colorSpace, false});
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                           int mipCount, int colorSpace) override
    {
        // Takes the six faces as one contiguous block of faceDataSize bytes each. The size is
        // widened before multiplying so that large faces do not overflow an int. Width and height
        // are both recorded as the face size, and no levels are skipped.
        uploads.push_back({texture, 4, std::vector<uint8_t>(data, data + size_t(faceDataSize) * 6), size, size, format,
                           mipCount, 0, colorSpace, true});
    }
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, TextureFormat, int) override {}
    void UploadTexture3D() override {}
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int /*samples*/,
                                                 int dimension, int format, uint32_t createFlags) override
    {
        return MakeSurface(textureID, width, height, dimension, format, createFlags, true);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int /*samples*/,
                                                 int depthFormat, uint32_t createFlags) override
    {
        // Depth surfaces have no dimension argument and are recorded with 2; their depth format
        // goes into the same format field that colour surfaces use.
        return MakeSurface(textureID, width, height, 2, depthFormat, createFlags, false);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // Only the count drops; the object stays in surfaces, so other copies of the handle still
        // point at valid memory. The caller's handle is set to null, so destroying it again
        // through the same variable does not count twice. The active targets are left as they are.
        if (surface)
            --liveSurfaces;
        surface = nullptr;
    }
    void SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int, int) override
    {
        // Only the first colour target is remembered. A count of 0 or a null array leaves no
        // active colour surface, while the depth surface is taken as given, null included.
        m_ActiveColor = count > 0 && colorSurfaces ? colorSurfaces[0] : nullptr;
        m_ActiveDepth = depthSurface;
    }
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        // Leaves a mark on the surface for tests to check; a null handle is ignored.
        if (surface)
            surface->shouldDiscard = true;
    }
    // The index is ignored because SetRenderTargets keeps a single colour surface.
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return m_ActiveColor; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    // A null surface reports 0 by 0; both output pointers must be valid.
    void GetRenderSurfaceSize(RenderSurfaceHandle surface, int* outWidth, int* outHeight) override
    {
        *outWidth = surface ? surface->width : 0;
        *outHeight = surface ? surface->height : 0;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override { ++grabs; }
    void SetViewport(int x, int y, int width, int height) override
    {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = width;
        viewport[3] = height;
    }
    void GetViewport(int* values) const override
    {
        for (int i = 0; i < 4; ++i)
            values[i] = viewport[i];
    }
    const Matrix4x4f& GetWorldMatrix() const override { return worldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override { return viewMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return projectionMatrix; }
    DynamicVBO& GetDynamicVBO() override { return dynamicVBO; }
    // There are no pixels to read, so every readback reports failure and leaves the image alone.
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    // State objects are not modelled: the four creators give null, and the matching setters ignore
    // what they receive.
    DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return nullptr; }
    DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return nullptr; }
    DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return nullptr; }
    DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return nullptr; }
    void ReloadResources() override {}

    void InvalidateState() override {}
    struct ClearCall
    {
        uint32_t flags;
        float color[4];
    };
    std::vector<ClearCall> clears;
    int scissorRects = 0;
    void Clear(uint32_t clearFlags, const float color[4], float /*depth*/, int /*stencil*/) override
    {
        // An array parameter is really a pointer, so the four components are copied one by one to
        // outlast the caller's array. Depth and stencil values are not kept.
        clears.push_back({clearFlags, {color[0], color[1], color[2], color[3]}});
    }
    void SetInvertProjectionMatrix(bool /*enable*/) override {}
    bool GetInvertProjectionMatrix() const override { return false; }
    void SetBlendState(const DeviceBlendState* /*state*/, float /*alphaRef*/) override {}
    void SetRasterState(const DeviceRasterState* /*state*/) override {}
    void SetDepthState(const DeviceDepthState* /*state*/) override {}
    void SetStencilState(const DeviceStencilState* /*state*/, int /*stencilRef*/) override {}
    void SetSRGBWrite(bool /*enable*/) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool /*enable*/) override {}
    void SetDeviceRenderFlag(bool /*enable*/) override {}
    bool GetDeviceRenderFlag() const override { return false; }
    void SetWorldMatrix(const float matrix[16]) override { worldMatrix = Matrix4x4f(matrix); }
    void SetViewMatrix(const float matrix[16]) override
    {
        viewMatrix = Matrix4x4f(matrix);
        // Setting the view resets the world matrix, so callers must set the view first and the
        // world after it. A chunk drawn right after SetViewMatrix records an identity world
        // matrix.
        worldMatrix = Matrix4x4f::identity;
    }
    void SetProjectionMatrix(const float matrix[16]) override { projectionMatrix = Matrix4x4f(matrix); }
    void GetWorldViewMatrix(float /*matrix*/[16]) const override {}
    void SetFFLighting(bool /*on*/, bool /*separateSpecular*/, int /*colorMaterial*/) override {}
    void SetMaterial(const float /*ambient*/[4], const float /*diffuse*/[4], const float /*specular*/[4], const float /*emissive*/[4], float /*shininess*/) override {}
    void SetColor(const float /*color*/[4]) override {}
    void SetAmbient(const float /*ambient*/[4]) override {}
    void SetLight(int /*light*/, const GfxVertexLight& /*data*/) override {}
    void DisableLights(int /*startLight*/) override {}
    // Fixed-function passes get a setup of their stages, so that shaders build without GL.
    TextureCombinersSetup* CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages, const Prismal::PropertySheet* /*sheet*/) override
    {
        // The setup belongs to the caller until it is passed to DeleteTextureCombiners. It borrows
        // the stages array instead of copying it, so the array must live at least as long.
        TextureCombinersSetup* setup = new TextureCombinersSetup();
        setup->stageCount = count;
        setup->stages = stages;
        return setup;
    }
    void DeleteTextureCombiners(TextureCombinersSetup*& setup) override
    {
        // Deleting null is harmless, and clearing the caller's pointer makes a second call do
        // nothing.
        delete setup;
        setup = nullptr;
    }
    void SetTextureCombiners(TextureCombinersSetup* /*setup*/, Prismal::PropertySheet* /*sheet*/) override {}
    void SetTextureTransform(int /*unit*/, int /*dimension*/, int /*texGen*/, bool /*identity*/, const float /*matrix*/[16]) override {}
    bool IsPositionRequiredForTexGen(int /*unit*/) const override { return false; }
    bool IsNormalRequiredForTexGen(int /*unit*/) const override { return false; }
    bool IsPositionRequiredForTexGenAny() const override { return false; }
    bool IsNormalRequiredForTexGenAny() const override { return false; }
    void SetMaterialProperties(const CustomPropertyBlock& /*block*/) override {}
    void SetShaders(GpuProgram* const /*programs*/[kShaderTypeCount], Prismal::PropertySheet* /*sheet*/) override {}
    bool IsShaderActive() const override { return false; }
    void BeforeDrawCall(bool /*immediate*/) override {}
    // Each begin opens a new record, even if no vertex follows. ImmediateEnd closes nothing, so a
    // draw's vertices run until the next begin.
    void ImmediateBegin(int primitive) override { immediateDraws.push_back(ImmediateDraw{primitive, {}}); }
    void ImmediateVertex(float x, float y, float z) override
    {
        // A vertex sent before the first ImmediateBegin has no draw to join and is dropped. Each
        // vertex takes the texture coordinate current at that moment, so the coordinate must be
        // set before its vertex.
        if (!immediateDraws.empty())
            immediateDraws.back().vertices.push_back(ImmediateVertexRecord{Vector3f(x, y, z), m_ImmediateUV});
    }
    void ImmediateNormal(float /*x*/, float /*y*/, float /*z*/) override {}
    void ImmediateColor(float /*r*/, float /*g*/, float /*b*/, float /*a*/) override {}
    // The coordinate stays current until it is replaced, across vertices and across draws; its
    // third component is dropped.
    void ImmediateTexCoordAll(float s, float t, float /*r*/) override { m_ImmediateUV = Vector2f(s, t); }
    void ImmediateTexCoord(int unit, float s, float t, float /*r*/) override
    {
        // Records hold one coordinate pair, that of unit 0; setting another unit leaves it
        // unchanged.
        if (unit == 0)
            m_ImmediateUV = Vector2f(s, t);
    }
    void ImmediateEnd() override {}
    bool CaptureScreenshot(int /*x*/, int /*y*/, int /*width*/, int /*height*/, uint8_t* /*rgba32*/) override { return false; }
    VBO* CreateVBO() override { return nullptr; }
    void SetNormalizationBackface(int /*mode*/, bool /*backface*/) override {}
    // Only the number of calls is kept, not the rectangle.
    void SetScissorRect(int /*x*/, int /*y*/, int /*width*/, int /*height*/) override { ++scissorRects; }
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int /*values*/[4]) const override {}
    void SetTexture(int /*shaderType*/, int /*unit*/, int /*samplerUnit*/, TextureID /*texture*/, int /*dimension*/, float /*bias*/) override {}
    void EnableFog(const GfxFogParams& /*fog*/) override {}
    void DisableFog() override {}
    void SetRenderSurfaceFlags(RenderSurfaceHandle /*surface*/, uint32_t /*setFlags*/, uint32_t /*keptMask*/) override {}
    bool IsValidState() override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override {}
    // Code that asks before drawing is always told to go ahead, so its requests reach the
    // recorder.
    bool IsReadyToRender() const override { return true; }
    void FinishRendering() override {}

private:
    // Common path of the colour and depth creators; the handle it returns points to an object the
    // device owns, so callers must not delete it.
    RenderSurfaceHandle MakeSurface(TextureID textureID, int width, int height, int dimension, int format,
                                    uint32_t flags, bool color)
    {
        // Refusing comes before anything is recorded, so a refused request changes neither
        // surfaces nor liveSurfaces.
        if (refuseSurfaces)
            return nullptr;
        surfaces.push_back(std::make_unique<Surface>());
        Surface& s = *surfaces.back();
        s.textureID = uint32_t(textureID);
        s.width = width;
        s.height = height;
        s.flags = flags;
        s.colorSurface = color;
        s.dimension = dimension;
        s.format = format;
        ++liveSurfaces;
        return &s;
    }
    // The active targets are borrowed from surfaces and own nothing.
    RenderSurfaceHandle m_ActiveColor = nullptr;
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    Vector2f m_ImmediateUV = Vector2f(0.0f, 0.0f);
};

// Installs a recording device over fresh capabilities for one scope, with the capabilities the
// texture code reads set as the OpenGL ES 2.0 device on Mesa reports them.
class ScopedRecordingGfxDevice
{
public:
    ScopedRecordingGfxDevice()
    {
        // Resetting comes first, because it would otherwise wipe the values set below; they are
        // all in place before the device is installed.
        InitializeGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        caps.maxRenderTextureSize = 4096;
        caps.maxAnisoLevel = 16;
        caps.npot = kNPOTFull;
        caps.npotRT = kNPOTFull;
        caps.hasCubemaps = true;
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.hasNativeDepthTexture = true;
        caps.hasStencil = true;
        caps.hasStencilInDepthTexture = true;
        // Every render-texture format is reported as supported; a test of a fallback must switch
        // its format off after making this object.
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        // The member is already constructed when the constructor body runs, so its address can be
        // handed out here.
        SetGfxDevice(&device);
    }
    ~ScopedRecordingGfxDevice()
    {
        // The device is uninstalled before the member is destroyed, since members go after the
        // destructor body. The slot is set to null, not to an earlier device, so these scopes must
        // not be nested: once the inner one ends, the outer one's device is no longer installed.
        SetGfxDevice(nullptr);
        InitializeGraphicsCaps();
    }
    // Public so that tests can read its records and set its refusal switches; pointers into it end
    // with this scope.
    RecordingGfxDevice device;
};
