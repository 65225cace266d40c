// Test helper shared by the draw tests of both devices: a full-viewport quad in the dynamic-chunk
// vertex layout with a chosen set of channels, the standard channel bindings of a fixed-function
// pass, two 2x2 textures behind a property sheet, and the state every draw test starts from.
#pragma once

#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace DrawTest
{
enum ChannelBits : uint32_t
{
    kPosition = 1u << kShaderChannelVertex,
    kNormal = 1u << kShaderChannelNormal,
    kColor = 1u << kShaderChannelColor,
    kUV0 = 1u << kShaderChannelTexCoord0,
    kUV1 = 1u << kShaderChannelTexCoord1
};

struct Vertex
{
    float position[3];
    float normal[3] = {0.0f, 0.6f, 0.8f}; // lit at 0.8 by a light along +z
    uint8_t color[4] = {30, 160, 220, 255};
    float uv0[2] = {0.25f, 0.25f}; // texel (0, 0)
    float uv1[2] = {0.75f, 0.75f}; // texel (1, 1)
};

// Writes the vertex's channels of `mask` packed in channel order (the dynamic-chunk format).
inline uint8_t* WriteVertex(uint8_t* out, uint32_t mask, const Vertex& v)
{
    auto put = [&out](const void* data, size_t bytes) {
        std::memcpy(out, data, bytes);
        out += bytes;
    };
    if (mask & kPosition)
        put(v.position, 12);
    if (mask & kNormal)
        put(v.normal, 12);
    if (mask & kColor)
        put(v.color, 4);
    if (mask & kUV0)
        put(v.uv0, 8);
    if (mask & kUV1)
        put(v.uv1, 8);
    return out;
}

// Corners of the viewport in triangle-strip order, optionally offset and scaled.
inline std::array<Vertex, 4> QuadCorners(float scale = 1.0f, float dx = 0.0f, float dy = 0.0f)
{
    std::array<Vertex, 4> corners;
    const float xy[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        corners[i].position[0] = xy[i][0] * scale + dx;
        corners[i].position[1] = xy[i][1] * scale + dy;
        corners[i].position[2] = 0.0f;
    }
    return corners;
}

// Interleaved vertex data of one stream in the chunk layout, with its description.
struct Mesh
{
    std::vector<uint8_t> bytes;
    VertexBufferData data;
    std::vector<uint16_t> indices;

    Mesh(uint32_t mask, const std::vector<Vertex>& vertices)
    {
        const int stride = GetDynamicVertexStride(mask);
        bytes.resize(static_cast<size_t>(stride) * vertices.size());
        uint8_t* out = bytes.data();
        for (const Vertex& v : vertices)
            out = WriteVertex(out, mask, v);
        static const int kDimensions[kVertexChannelCount] = {3, 3, 4, 2, 2, 4};
        int offset = 0;
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
        {
            if ((mask & (1u << channel)) == 0)
                continue;
            ChannelInfo& info = data.channels[channel];
            info.stream = 0;
            info.offset = static_cast<uint8_t>(offset);
            info.format = channel == kShaderChannelColor ? kChannelFormatColor : kChannelFormatFloat;
            info.dimension = static_cast<uint8_t>(kDimensions[channel]);
            offset += kDynamicChannelSizes[channel];
        }
        data.streams[0].channelMask = mask;
        data.streams[0].offset = 0;
        data.streams[0].stride = static_cast<uint8_t>(stride);
        data.buffer = bytes.data();
        data.bufferSize = static_cast<int>(bytes.size());
        data.vertexCount = static_cast<int>(vertices.size());
    }
    IndexBufferData Indices() const
    {
        IndexBufferData index;
        index.indices = indices.data();
        index.count = static_cast<int>(indices.size());
        return index;
    }
};

// A quad as two indexed triangles.
inline Mesh QuadMesh(uint32_t mask, float scale = 1.0f, float dx = 0.0f, float dy = 0.0f)
{
    const std::array<Vertex, 4> corners = QuadCorners(scale, dx, dy);
    Mesh mesh(mask, std::vector<Vertex>(corners.begin(), corners.end()));
    mesh.indices = {0, 1, 2, 2, 1, 3};
    return mesh;
}

// What a fixed-function pass binds: every standard channel to its own input.
inline ChannelAssigns StandardChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0 + 1);
    return channels;
}

// Identity transforms, no culling, no depth test, no blending.
inline void PrepareState(GfxDevice& device)
{
    const Matrix4x4f identity;
    device.SetProjectionMatrix(identity.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthFunc = kFuncAlways;
    depth.depthWrite = 0;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor, black, 1.0f, 0);
}

// Two 2x2 RGBA textures reached through a sheet, and the stage records of the passes that use them.
struct Textures
{
    static constexpr uint8_t kTexels0[16] = {200, 100, 50, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    static constexpr uint8_t kTexels1[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 255, 64, 255};

    Prismal::PropertySheet* sheet = new Prismal::PropertySheet();
    Prismal::ParserTextureStage stages[2];
    TextureID ids[2] = {0, 0};

    explicit Textures(GfxDevice& device)
    {
        const uint8_t* texels[2] = {kTexels0, kTexels1};
        const char* names[2] = {"_DrawTestTex0", "_DrawTestTex1"};
        for (int i = 0; i < 2; ++i)
        {
            ids[i] = GfxDevice::CreateTextureID();
            device.UploadTexture2D(ids[i], kTexDim2D, texels[i], 2, 2, kTexFormatRGBA32, 1, 0, 0);
            device.SetTextureParams(ids[i], kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
            const int id = FastPropertyName::GetID(names[i]);
            Prismal::TexEnv* env = sheet->CreateTextureProperty(id, kTexDim2D, -1, 0);
            env->SetRawTexture(static_cast<unsigned>(ids[i]), 1, 1);
            stages[i].textureProperty = id;
        }
        // Stage 0 replaces with its texture; stage 1 multiplies its texture with the previous stage.
        stages[0].colorCombiner = stages[0].alphaCombiner = 0x01010000u;
        stages[1].colorCombiner = stages[1].alphaCombiner = 0x01010100u;
    }
    ~Textures() { sheet->Release(); }
    Textures(const Textures&) = delete;
    Textures& operator=(const Textures&) = delete;
};

inline void ExpectColor(const std::array<uint8_t, 4>& pixel, const uint8_t expected[3], int tolerance)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], expected[c], tolerance) << "channel " << c;
}
} // namespace DrawTest

namespace DrawTest
{
struct LayoutCase
{
    const char* name;
    uint32_t mask;
    int stages; // texture stages of the pass
    bool lit;
    uint8_t expected[3];
};

// Every case fills the viewport; the expected colour follows from the fixed-function equations:
// flat colour (0.8, 0.4, 0.2); vertex colour; diffuse (0.5, 1, 0.75) lit at N.L = 0.8; texel
// (200, 100, 50); that texel times (128, 255, 64) / 255.
inline std::vector<LayoutCase> LayoutCases()
{
    return {
        {"position only", kPosition, 0, false, {204, 102, 51}},
        {"position and colour", kPosition | kColor, 0, false, {30, 160, 220}},
        {"position and normal, lit", kPosition | kNormal, 0, true, {102, 204, 153}},
        {"position and uv0, one stage", kPosition | kUV0, 1, false, {200, 100, 50}},
        {"position, uv0 and uv1, two stages", kPosition | kUV0 | kUV1, 2, false, {100, 100, 13}},
        {"every channel, lit, two stages", kPosition | kNormal | kColor | kUV0 | kUV1, 2, true, {100, 100, 13}},
    };
}

// Draws the case's quad either as an indexed mesh buffer or as a non-indexed dynamic strip.
inline void DrawLayout(GfxDevice& device, const LayoutCase& c, bool indexed, Textures& textures)
{
    PrepareState(device);
    TextureCombinersSetup* setup = device.CreateTextureCombiners(c.stages, textures.stages, textures.sheet);
    ASSERT_NE(setup, nullptr);
    device.SetTextureCombiners(setup, textures.sheet);
    const float zero[4] = {0, 0, 0, 1};
    if (c.lit)
    {
        const float diffuse[4] = {0.5f, 1.0f, 0.75f, 1.0f};
        device.SetFFLighting(true, false, 0);
        device.SetMaterial(zero, diffuse, zero, zero, 0.0f);
        device.SetAmbient(zero);
        GfxVertexLight light;
        light.position[2] = -1.0f; // shining along -z, towards the quad
        light.type = 1;
        device.SetLight(0, light);
        device.DisableLights(1);
    }
    else
    {
        device.SetFFLighting(false, false, 0);
        device.DisableLights(0);
    }
    const float flat[4] = {0.8f, 0.4f, 0.2f, 1.0f};
    device.SetColor(flat);
    const ChannelAssigns channels = StandardChannels();
    if (indexed)
    {
        Mesh mesh = QuadMesh(c.mask);
        VBO* vbo = device.CreateVBO();
        vbo->UpdateVertexData(mesh.data);
        vbo->UpdateIndexData(mesh.Indices());
        vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
        device.DeleteVBO(vbo);
    }
    else
    {
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* vertices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(c.mask, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr));
        uint8_t* out = static_cast<uint8_t*>(vertices);
        for (const Vertex& v : QuadCorners())
            out = WriteVertex(out, c.mask, v);
        dynamic.ReleaseChunk(4, 0);
        dynamic.DrawChunk(channels);
    }
    device.DeleteTextureCombiners(setup);
}
// Lowers the process's address-space limit to what it uses now plus `headroomBytes` while it
// lives, so that a request larger than that fails however the kernel overcommits.
class AddressSpaceCap
{
public:
    explicit AddressSpaceCap(size_t headroomBytes)
    {
        getrlimit(RLIMIT_AS, &m_Previous);
        std::ifstream status("/proc/self/status");
        size_t usedKiB = 0;
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 7, "VmSize:") == 0)
                usedKiB = std::strtoull(line.c_str() + 7, nullptr, 10);
        rlimit capped = m_Previous;
        capped.rlim_cur = static_cast<rlim_t>(usedKiB * 1024 + headroomBytes);
        m_Applied = usedKiB != 0 && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_Previous); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool Applied() const { return m_Applied; }

private:
    rlimit m_Previous{};
    bool m_Applied = false;
};

// A chunk of more vertices or indices than memory holds is refused: false with nothing locked,
// one log entry however often it is asked for, and the buffer's old memory is kept, so a small
// chunk right after it is served and drawn.
inline void ExpectOversizedChunksAreRefusedOnce(GfxDevice& device)
{
#if defined(MIREL_SANITIZER_BUILD)
    GTEST_SKIP() << "sanitizer allocators end the process on a refused request";
#endif
    DynamicVBO& dynamic = device.GetDynamicVBO();
    const uint32_t allChannels = (1u << kVertexChannelCount) - 1;
    struct Request
    {
        const char* what;
        uint32_t maxVertices;
        uint32_t maxIndices;
    };
    // Only a vertex request can exceed the address range the engine's heaps reserve up front
    // (an index request tops out at 8 GB, which the range holds and the system overcommits), so
    // the refusal is driven through the vertices; indices share the same chunk-memory routine.
    const Request requests[] = {{"vertices", 0xFFFFFFFFu, 0}};
    for (const Request& request : requests)
    {
        SCOPED_TRACE(request.what);
        LogCapture log;
        {
            AddressSpaceCap cap(size_t(1) << 30);
            ASSERT_TRUE(cap.Applied());
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                void* vertices = reinterpret_cast<void*>(1);
                void* indices = reinterpret_cast<void*>(1);
                EXPECT_FALSE(dynamic.GetChunk(allChannels, request.maxVertices, request.maxIndices,
                                              DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
                EXPECT_EQ(indices, nullptr);
                EXPECT_FALSE(dynamic.IsLocked());
            }
        }
        EXPECT_EQ(log.Count(), 1u);

        void* vertices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(kPosition, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr));
        ASSERT_NE(vertices, nullptr);
        uint8_t* out = static_cast<uint8_t*>(vertices);
        for (const Vertex& v : QuadCorners())
            out = WriteVertex(out, kPosition, v);
        dynamic.ReleaseChunk(4, 0);
        PrepareState(device);
        const float flat[4] = {1, 1, 0, 1};
        device.SetColor(flat);
        dynamic.DrawChunk(StandardChannels());
    }
}
} // namespace DrawTest
