// Draws through the ES 2.0 device's buffers and generated fixed-function programs on llvmpipe,
// read back from the 64x64 surface; colours within 3 of 255 of the fixed-function equations.
#include "Runtime/GfxDevice/CustomPropertyBlock.h"
#include "Runtime/GfxDevice/SubProgram.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"
#include "Tests/GfxDevice/DrawTestSupport.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>

using namespace DrawTest;

namespace
{
// Expected bytes are rounded by hand, so exact equality would be too strict: half intensity is
// 127.5 and is written here as 128, and 0.4 is written as 102.
const int kTolerance = 3;

class DrawPathGLES20Test : public GLES20DeviceTest
{
protected:
    // The base class creates m_Device and has to run first. Its result can be null, and the
    // viewport call below would then dereference it. Several tests call TearDown and SetUp again
    // themselves to get a fresh device, so this must stay repeatable.
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        if (m_Device == nullptr)
            return;
        m_Device->SetViewport(0, 0, 64, 64);
    }
    // Checks the centre and a corner of the viewport.
    void ExpectFilled(const uint8_t expected[3])
    {
        // The centre alone would also pass for a quad that is too small. Pixel (2, 61) lies within
        // three pixels of two edges, so the quad has to cover nearly the whole 64x64 surface to
        // pass both.
        SCOPED_TRACE("centre");
        ExpectColor(ReadPixel(32, 32), expected, kTolerance);
        SCOPED_TRACE("corner");
        ExpectColor(ReadPixel(2, 61), expected, kTolerance);
    }
};
} // namespace

// Each layout is drawn twice, once from a mesh with an index buffer and once as a strip through
// the dynamic buffer, and both must give the same expected colour. The textures are created once
// and shared by all the draws.
TEST_F(DrawPathGLES20Test, EveryVertexLayoutDrawsItsExpectedColourIndexedAndNot)
{
    Textures textures(*m_Device);
    for (const LayoutCase& c : LayoutCases())
        for (bool indexed : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (indexed ? ", indexed buffer" : ", dynamic strip"));
            DrawLayout(*m_Device, c, indexed, textures);
            ExpectFilled(c.expected);
        }
    // GL keeps an error flag until it is read, so one check after the loop can still report an
    // error raised by an earlier draw.
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawPathGLES20Test, LayoutsDrawTheSameThroughGLBufferRings)
{
    // Without client arrays the dynamic geometry goes through the staging rings and meshes
    // through vertex-array objects.
    GetGraphicsCaps().useClientArraysForDynamicGeometry = false;
    // Both flags are cleared before the first draw, so every layout in the loop goes through GL
    // buffers.
    GetGraphicsCaps().hasClientIndexArrays = false;
    Textures textures(*m_Device);
    // Guards the premise of the test: if the dynamic buffer still reported client arrays, the loop
    // would only repeat the client-memory path and prove nothing about the rings.
    ASSERT_FALSE(static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO()).UsesClientArrays());
    for (const LayoutCase& c : LayoutCases())
        for (bool indexed : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (indexed ? ", indexed buffer" : ", dynamic strip"));
            DrawLayout(*m_Device, c, indexed, textures);
            ExpectFilled(c.expected);
        }
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Runs the whole chunk cycle in both storage modes: GetChunk reserves room, the caller writes
// through the returned pointers, ReleaseChunk states how much was used, and DrawChunk draws it.
// The first half uses indexed triangles, the second half one chunk in quads mode.
TEST_F(DrawPathGLES20Test, DynamicGeometryFilledInChunksDrawsEveryChunk)
{
    for (bool clientArrays : {true, false})
    {
        SCOPED_TRACE(clientArrays ? "client memory" : "buffer rings");
        // Each mode starts from a new device, so buffers filled under the other setting cannot
        // help this pass. The flag is set after SetUp and before the dynamic buffer is first used.
        TearDown();
        SetUp();
        GetGraphicsCaps().useClientArraysForDynamicGeometry = clientArrays;
        PrepareState(*m_Device);
        DynamicVBO& dynamic = m_Device->GetDynamicVBO();
        const ChannelAssigns channels = StandardChannels();
        // Four quads of different colours, one chunk each, then a quad chunk of four quads.
        const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
        // Quad centres in clip space, one per quarter of the viewport. A centre of -0.5 lands on
        // pixel (-0.5 + 1) / 2 * 64 = 16 and 0.5 on pixel 48, which are the pixels read back
        // below.
        const float offsets[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        for (int q = 0; q < 4; ++q)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // The counts are upper limits for this chunk. The pointers are written only between
            // this call and ReleaseChunk.
            ASSERT_TRUE(dynamic.GetChunk(kPosition | kColor, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
            uint8_t* out = static_cast<uint8_t*>(vertices);
            for (Vertex v : QuadCorners(0.5f, offsets[q][0], offsets[q][1]))
            {
                std::memcpy(v.color, colors[q], 4);
                // WriteVertex packs just the channels in the mask and returns the position after
                // them. The mask must equal the one given to GetChunk, otherwise the vertices
                // would be written with a different stride from the one they are drawn with.
                out = WriteVertex(out, kPosition | kColor, v);
            }
            // Indices count from the start of their own chunk, so all four chunks use 0 to 3
            // although they may follow each other in one buffer. The two triangles share the edge
            // from 1 to 2 and have the same winding.
            const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
            std::memcpy(indices, quad, sizeof(quad));
            dynamic.ReleaseChunk(4, 6);
            dynamic.DrawChunk(channels);
        }
        const int pixels[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
        for (int q = 0; q < 4; ++q)
            ExpectColor(ReadPixel(pixels[q][0], pixels[q][1]), colors[q], kTolerance);

        // Quads mode: vertices in quad order (0, 1, 3, 2 of the strip corners), no indices.
        void* vertices = nullptr;
        // Quads mode takes no index pointer and a maximum of zero indices; the buffer supplies the
        // indices itself when it draws.
        ASSERT_TRUE(dynamic.GetChunk(kPosition | kColor, 16, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
        uint8_t* out = static_cast<uint8_t*>(vertices);
        for (int q = 0; q < 4; ++q)
        {
            const std::array<Vertex, 4> corners = QuadCorners(0.5f, offsets[q][0], offsets[q][1]);
            for (int corner : {0, 1, 3, 2})
            {
                Vertex v = corners[corner];
                // The colours are handed out in reverse, so each quarter must change: quad 0 was
                // red and has to turn yellow, quad 1 was green and has to turn blue. Pixels left
                // over from the indexed chunks would fail the check.
                std::memcpy(v.color, colors[3 - q], 4);
                out = WriteVertex(out, kPosition | kColor, v);
            }
        }
        dynamic.ReleaseChunk(16, 0);
        // The count is read just before the draw so that the difference belongs to this chunk
        // alone. All sixteen vertices, four quads, must go out in a single draw call.
        const int drawsBefore = m_Device->GetFrameStats().GetDraw().drawCalls;
        dynamic.DrawChunk(channels);
        EXPECT_EQ(m_Device->GetFrameStats().GetDraw().drawCalls, drawsBefore + 1);
        for (int q = 0; q < 4; ++q)
            ExpectColor(ReadPixel(pixels[q][0], pixels[q][1]), colors[3 - q], kTolerance);
        EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A chunk is empty if it is released with no vertices, or in an indexed mode with vertices but no
// indices. Either way its channel mask goes back to zero and a later DrawChunk must issue no GL
// draw.
TEST_F(DrawPathGLES20Test, EmptyChunksAreDroppedAndDrawNothing)
{
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    const ChannelAssigns channels = StandardChannels();
    struct Case
    {
        const char* name;
        int mode;
        uint32_t vertices, indices;
    } cases[] = {
        {"no vertices", DynamicVBO::kDrawTriangleStrip, 0, 0},
        {"indexed without indices", DynamicVBO::kDrawIndexedTriangles, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* vertices = nullptr;
        void* indices = nullptr;
        // No maximum reserves room for eight vertices.
        ASSERT_TRUE(dynamic.GetChunk(kPosition, 0, 6, c.mode, &vertices, &indices));
        // Position alone takes 12 bytes a vertex, so this writes 96 bytes, all of the room
        // reserved. It shows that the memory is really there even though the caller asked for a
        // maximum of zero.
        std::memset(vertices, 0, 8 * 12);
        dynamic.ReleaseChunk(c.vertices, c.indices);
        EXPECT_EQ(dynamic.GetChunkChannelMask(), 0u);
        // Counts the GL calls of DrawChunk only, since it starts after the chunk was filled and
        // released. Both draw entry points are added up because the two modes could use different
        // ones.
        GLCallRecorder recorder;
        dynamic.DrawChunk(channels);
        EXPECT_EQ(recorder.Count("glDrawElements") + recorder.Count("glDrawArrays"), 0u);
    }
}

// Pins the limit between the two vertex rings: 2 * 8096 = 16192 still takes the ordinary ring and
// 16193 takes the large one. Half of 32768 is 16384, which is above that limit and so goes to the
// large ring too.
TEST_F(DrawPathGLES20Test, LargeRequestsGoToTheLargeVertexRing)
{
    GetGraphicsCaps().useClientArraysForDynamicGeometry = false;
    DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO());
    EXPECT_FALSE(dynamic.ChoosesLargeVertexRing(2 * 8096));
    EXPECT_TRUE(dynamic.ChoosesLargeVertexRing(2 * 8096 + 1));
    EXPECT_TRUE(dynamic.ChoosesLargeVertexRing(32768 / 2));
    EXPECT_FALSE(dynamic.ChoosesLargeVertexRing(1024));
}

// Dynamic data of up to 1024 bytes stays in client memory and anything larger goes into GL
// buffers. The vertex cases and the index cases each sit on the two sides of that limit.
TEST_F(DrawPathGLES20Test, SmallDynamicDataStaysInClientMemory)
{
    struct Case
    {
        int vertices; // 12-byte positions
        // 85 positions take 85 * 12 = 1020 bytes, rounded up to 1024, and stay out of GL. 86 take
        // 1032, rounded up to 1040, and go in.
        bool inGL;
    } cases[] = {{85, false}, {86, true}}; // 1020 and 1032 bytes, each stream rounded to 16
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        std::vector<Vertex> vertices(static_cast<size_t>(c.vertices), QuadCorners()[0]);
        Mesh mesh(kPosition, vertices);
        VBO* vbo = m_Device->CreateVBO();
        // The stream mode has to be set before the data is uploaded, because UpdateVertexData
        // makes the choice between client memory and GL that the checks below look at.
        vbo->SetVertexStreamMode(0, kStreamModeDynamic);
        GLCallRecorder recorder;
        vbo->UpdateVertexData(mesh.data);
        GLES2VBO& buffers = static_cast<GLES2VBO&>(*vbo);
        EXPECT_EQ(buffers.IsVertexDataInGL(), c.inGL);
        // The number of rotating buffers follows from the dynamic mode and not from the size: it
        // is three even when the data stays in client memory and none of them is filled.
        EXPECT_EQ(buffers.GetVertexBufferCount(), 3);
        // Each of the three rotating buffers is filled on upload.
        EXPECT_EQ(recorder.Count("glBufferData"), c.inGL ? 3u : 0u);
        m_Device->DeleteVBO(vbo);
    }
    struct IndexCase
    {
        int count;
        // Indices are two bytes each: 512 make exactly 1024 bytes and stay in client memory, 513
        // make 1026 and go to GL.
        bool inGL;
    } indexCases[] = {{512, false}, {513, true}};
    for (const IndexCase& c : indexCases)
    {
        SCOPED_TRACE(c.count);
        std::vector<uint16_t> indices(static_cast<size_t>(c.count), 0);
        VBO* vbo = m_Device->CreateVBO();
        vbo->SetIndicesDynamic(true);
        IndexBufferData data;
        data.indices = indices.data();
        data.count = c.count;
        vbo->UpdateIndexData(data);
        EXPECT_EQ(static_cast<GLES2VBO&>(*vbo).IsIndexDataInGL(), c.inGL);
        // The index buffer counts as empty when its data lives in client memory, so this is the
        // opposite of the check above and does not mean that no indices were given.
        EXPECT_EQ(vbo->IsIndexBufferEmpty(), !c.inGL);
        m_Device->DeleteVBO(vbo);
    }
}

TEST_F(DrawPathGLES20Test, QuadTopologyDrawsWholeQuadsAsTriangles)
{
    PrepareState(*m_Device);
    const std::array<Vertex, 4> corners = QuadCorners();
    Mesh mesh(kPosition, std::vector<Vertex>(corners.begin(), corners.end()));
    // The quad is listed around its edge, 0, 1, 3, 2, and not in strip order. Six indices hold 6 /
    // 4 = 1 whole quad; the remaining two must not form a primitive.
    mesh.indices = {0, 1, 3, 2, 0, 1}; // one quad and two left-over indices
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    // The mesh has positions only, so the device colour set here is what the quad shows.
    const float flat[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    m_Device->SetColor(flat);
    GLCallRecorder recorder;
    vbo->DrawVBO(StandardChannels(), 0, 6, kPrimitiveQuads, 0, 4);
    const GLCallRecorder::Call* draw = recorder.Find("glDrawElements");
    ASSERT_NE(draw, nullptr);
    // Argument 1 of glDrawElements is the index count. One quad becomes two triangles, which is
    // six indices.
    EXPECT_EQ(draw->args[1], 6.0);
    const uint8_t green[3] = {0, 255, 0};
    ExpectColor(ReadPixel(32, 32), green, kTolerance);
    m_Device->DeleteVBO(vbo);
}

// A range that starts past the beginning but still asks for the full six indices of the quad runs
// beyond the data. DrawVBO must reject it before it reaches GL and log exactly one message.
TEST_F(DrawPathGLES20Test, DrawsPastTheIndexDataAreRefused)
{
    Mesh mesh = QuadMesh(kPosition);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    // Both captures start after the uploads, so the single message and the absent draw call belong
    // to DrawVBO alone.
    LogCapture log;
    GLCallRecorder recorder;
    vbo->DrawVBO(StandardChannels(), 4, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(recorder.Count("glDrawElements"), 0u);
    EXPECT_EQ(log.Count(), 1u);
    m_Device->DeleteVBO(vbo);
}

// No stream mode is set, so the stream stays static. Without buffer mapping MapVertexStream must
// return false and leave the stream unmapped, so the caller has nothing to unmap before deleting
// the buffer.
TEST_F(DrawPathGLES20Test, MappingAStaticStreamWithoutMapSupportFails)
{
    GetGraphicsCaps().hasMapbuffer = false;
    Mesh mesh = QuadMesh(kPosition);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    VertexStreamData stream;
    EXPECT_FALSE(vbo->MapVertexStream(stream, 0));
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    m_Device->DeleteVBO(vbo);
}

// Three draws with the same channels need one vertex-array object. The first draw creates it and
// records the position and colour pointers, which makes two glVertexAttribPointer calls; the later
// draws only bind it again.
TEST_F(DrawPathGLES20Test, VertexArrayObjectsAreReusedPerChannelMask)
{
    PrepareState(*m_Device);
    Mesh mesh = QuadMesh(kPosition | kColor);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    const ChannelAssigns channels = StandardChannels();
    GLCallRecorder recorder;
    for (int draw = 0; draw < 3; ++draw)
        vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(recorder.Count("glGenVertexArraysOES"), 1u);
    EXPECT_EQ(recorder.Count("glVertexAttribPointer"), 2u); // recorded once, into the VAO
    EXPECT_EQ(static_cast<GLES2VBO&>(*vbo).GetCachedVAOCount(), 1u);
    const uint8_t color[3] = {30, 160, 220};
    ExpectColor(ReadPixel(32, 32), color, kTolerance);
    m_Device->DeleteVBO(vbo);
}

// The CPU copy of a buffer whose stream was mapped is freed; rebuilding the buffers after the
// context went away must not read it (run under the address sanitizer to see the difference).
TEST_F(DrawPathGLES20Test, BuffersSurviveContextLossWithoutTouchingFreedCopies)
{
    PrepareState(*m_Device);
    std::vector<Vertex> vertices;
    for (int copy = 0; copy < 30; ++copy) // 120 vertices of 28 bytes: in GL buffers
        for (const Vertex& v : QuadCorners())
            vertices.push_back(v);
    // 120 * 28 = 3360 bytes, well over the 1024 that would stay in client memory. With fewer
    // vertices the dynamic buffer would hold nothing in GL that a lost context could take away.
    Mesh dynamicMesh(kPosition | kColor, vertices);
    dynamicMesh.indices = {0, 1, 2, 2, 1, 3};
    VBO* dynamicVBO = m_Device->CreateVBO();
    dynamicVBO->SetVertexStreamMode(0, kStreamModeDynamic);
    dynamicVBO->UpdateVertexData(dynamicMesh.data);
    dynamicVBO->UpdateIndexData(dynamicMesh.Indices());
    Mesh staticMesh = QuadMesh(kPosition | kColor, 0.5f);
    VBO* staticVBO = m_Device->CreateVBO();
    staticVBO->UpdateVertexData(staticMesh.data);
    staticVBO->UpdateIndexData(staticMesh.Indices());

    // Maps the dynamic stream, rewrites all 120 vertices in one colour and unmaps it. Each vertex
    // is written whole from the local vector, positions included, so nothing depends on what the
    // mapped memory held before. The asserts leave only this lambda, not the test.
    auto writeColor = [&](const uint8_t color[4]) {
        VertexStreamData stream;
        ASSERT_TRUE(dynamicVBO->MapVertexStream(stream, 0));
        ASSERT_EQ(stream.vertexCount, 120);
        for (int i = 0; i < stream.vertexCount; ++i)
        {
            Vertex v = vertices[static_cast<size_t>(i)];
            std::memcpy(v.color, color, 4);
            WriteVertex(stream.buffer + i * stream.stride, kPosition | kColor, v);
        }
        dynamicVBO->UnmapVertexStream(0);
    };
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    // This first mapping is what sets up the case: from here on the CPU copy given to
    // UpdateVertexData can no longer be used to refill the buffer.
    writeColor(red);

    // Reloading marks the buffers as lost but does not rebuild them; each one stays lost until its
    // own Recreate.
    m_Device->ReloadResources();
    EXPECT_TRUE(dynamicVBO->IsVertexBufferLost());
    EXPECT_TRUE(staticVBO->IsVertexBufferLost());
    dynamicVBO->Recreate();
    staticVBO->Recreate();
    // A second recreate stands for a context that died without the buffers being released.
    dynamicVBO->Recreate();
    EXPECT_FALSE(dynamicVBO->IsVertexBufferLost());

    // The state is prepared again because what was set before the reload went with the old
    // context. The stream also gets new contents, since the red written earlier is not expected to
    // survive.
    PrepareState(*m_Device);
    writeColor(blue);
    const ChannelAssigns channels = StandardChannels();
    // Order matters here. The first quad of the dynamic mesh fills the viewport in blue, then the
    // smaller static quad covers its middle. Pixel (2, 2) therefore proves the dynamic buffer and
    // pixel (32, 32) the static one.
    dynamicVBO->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 120);
    staticVBO->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    const uint8_t blueRGB[3] = {0, 0, 255}, meshRGB[3] = {30, 160, 220};
    ExpectColor(ReadPixel(2, 2), blueRGB, kTolerance);
    ExpectColor(ReadPixel(32, 32), meshRGB, kTolerance);

    // The dynamic buffer comes back by itself at its next write after a release.
    m_Device->ReloadResources();
    PrepareState(*m_Device);
    // This draw uses the device's own dynamic buffer, for which no Recreate is called. The
    // temporary Textures object lives to the end of the full statement and so outlasts the draw.
    DrawLayout(*m_Device, LayoutCases()[1], false, *std::make_unique<Textures>(*m_Device));
    ExpectColor(ReadPixel(32, 32), meshRGB, kTolerance);
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The two mesh buffers are deleted without being recreated after the second reload, so
    // deletion must also work on buffers that lost their context.
    m_Device->DeleteVBO(dynamicVBO);
    m_Device->DeleteVBO(staticVBO);
}

// Immediate vertices are collected and drawn when the batch is full. The batch has to end on a
// whole primitive, otherwise one triangle or quad would be split between two draws.
TEST_F(DrawPathGLES20Test, ImmediateModeFlushesFullBatchesAtTheirPrimitiveBoundary)
{
    PrepareState(*m_Device);
    struct Case
    {
        // 2046 is 682 * 3 and 2044 is 511 * 4, so each limit is a whole number of that mode's
        // primitives. Mode 2 takes quads, as the immediate quad tests in this file use it.
        int mode;
        int flushAt; // vertices collected when the next vertex draws them first
    } cases[] = {{0, 2046}, {2, 2044}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Device->ImmediateBegin(c.mode);
        const int draws = m_Device->GetFrameStats().GetDraw().drawCalls;
        for (int i = 0; i < c.flushAt; ++i)
            m_Device->ImmediateVertex(0, 0, 0);
        // Reaching the limit does not draw yet. The next vertex draws the collected ones first and
        // then becomes the first vertex of the new batch, which is why one vertex is left
        // afterwards.
        EXPECT_EQ(m_Device->GetFrameStats().GetDraw().drawCalls, draws);
        m_Device->ImmediateVertex(0, 0, 0);
        EXPECT_EQ(m_Device->GetFrameStats().GetDraw().drawCalls, draws + 1);
        EXPECT_EQ(m_Device->GetImmediateVertexCount(), 1u);
        m_Device->ImmediateEnd();
    }
}

TEST_F(DrawPathGLES20Test, ImmediateQuadDrawsTexturedAndColoured)
{
    Textures textures(*m_Device);
    PrepareState(*m_Device);
    TextureCombinersSetup* setup = m_Device->CreateTextureCombiners(1, textures.stages, textures.sheet);
    m_Device->SetTextureCombiners(setup, textures.sheet);
    m_Device->ImmediateBegin(2);
    // Colour and texture coordinates are current values that apply to the vertices that follow, so
    // they are set before the first vertex. All four corners share one coordinate, which gives the
    // quad a single flat texel colour.
    m_Device->ImmediateColor(1, 1, 1, 1);
    m_Device->ImmediateTexCoordAll(0.25f, 0.25f, 0.0f);
    // Mode 2 expects the corners in order around the quad, unlike the strip order that QuadCorners
    // gives.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
        m_Device->ImmediateVertex(corner[0], corner[1], 0);
    m_Device->ImmediateEnd();
    const uint8_t texel[3] = {200, 100, 50};
    ExpectColor(ReadPixel(32, 32), texel, kTolerance);
    m_Device->DeleteTextureCombiners(setup);

    LogCapture log;
    // Unit 8 is out of range for immediate coordinates. The call must log this one error and
    // return without needing a begun batch.
    m_Device->ImmediateTexCoord(8, 1, 1, 1);
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "Invalid unit for texcoord"), 1u);
}

namespace
{
// An unlit immediate quad of half-size 0.25 in one vertex colour, moved by the object matrix.
void DrawMovedImmediateQuad(GfxDevice& device, float dx, float dy, const float color[4])
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(dx, dy, 0.0f));
    // The corners are the same on each call and only this matrix places the quad. Calls with equal
    // colour therefore produce identical vertex data, which is what lets a test expect no array
    // calls between them.
    device.SetWorldMatrix(world.GetPtr());
    device.ImmediateBegin(2);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    const float corners[4][2] = {{-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, 0.25f}};
    for (const auto& corner : corners)
        device.ImmediateVertex(corner[0], corner[1], 0);
    device.ImmediateEnd();
}

void PrepareUnlitImmediate(GfxDevice& device)
{
    PrepareState(device);
    // With lighting off and all lights cleared from index 0, the vertex colour reaches the surface
    // unchanged and can be compared directly.
    device.SetFFLighting(false, false, 0);
    device.DisableLights(0);
}
} // namespace

// Immediate quads that differ only in their object matrix: after the first, each sends the new
// matrix and the draw, and nothing of its arrays; each lands where its matrix puts it.
TEST_F(DrawPathGLES20Test, ImmediateDrawsThatOnlyMoveSendTheMatrixAndTheDraw)
{
    for (bool clientArrays : {true, false})
    {
        SCOPED_TRACE(clientArrays ? "client memory" : "buffer rings");
        TearDown();
        SetUp();
        GetGraphicsCaps().useClientArraysForDynamicGeometry = clientArrays;
        // Makes sure that the pass really runs in the mode named by the trace, since the flag is
        // changed after the device was created.
        ASSERT_EQ(static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO()).UsesClientArrays(), clientArrays);
        PrepareUnlitImmediate(*m_Device);
        const float blue[4] = {0.2f, 0.6f, 1.0f, 1.0f};
        // Enough draws to come round every buffer of the ring.
        const float places[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
        for (int warmUp = 0; warmUp < 40; ++warmUp)
            DrawMovedImmediateQuad(*m_Device, places[warmUp % 3][0], places[warmUp % 3][1], blue);
        PrepareUnlitImmediate(*m_Device);
        // Not recorded on purpose: preparing the state again means that this draw may have to send
        // more than a matrix. Only the two draws after it are held to the small call count.
        DrawMovedImmediateQuad(*m_Device, places[0][0], places[0][1], blue);
        for (int i = 1; i < 3; ++i)
        {
            GLCallRecorder recorder;
            DrawMovedImmediateQuad(*m_Device, places[i][0], places[i][1], blue);
            // Bounds the total, so that redundant calls of kinds not counted below are noticed
            // too. The limit leaves some room beyond the one matrix upload and the one draw.
            EXPECT_LE(recorder.Count(), 8u);
            EXPECT_EQ(recorder.Count("glUniformMatrix4fv"), 1u) << "only the matrix that changed";
            EXPECT_EQ(recorder.Count("glVertexAttribPointer"), 0u);
            EXPECT_EQ(recorder.Count("glEnableVertexAttribArray") + recorder.Count("glDisableVertexAttribArray"), 0u);
            EXPECT_EQ(recorder.Count("glDrawElements"), 1u);
        }
        // The vertex colour, in 8 bits: 0.2, 0.6 and 1.0 of 255.
        const uint8_t expected[3] = {51, 153, 255}, black[3] = {0, 0, 0};
        // A quad centred at -0.5 with half-size 0.25 spans pixels 8 to 24 and is read at 16. One
        // centred at 0.5 begins at pixel 40, so the middle of the surface at 32 stays black.
        ExpectColor(ReadPixel(16, 16), expected, kTolerance); // centre (-0.5, -0.5)
        ExpectColor(ReadPixel(48, 16), expected, kTolerance);
        ExpectColor(ReadPixel(48, 48), expected, kTolerance);
        ExpectColor(ReadPixel(16, 48), black, kTolerance); // no quad there
        ExpectColor(ReadPixel(32, 32), black, kTolerance);
        EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The arrays an immediate draw leaves on must not reach the next draw: a quad without colours
// takes the device colour, not the immediate one; an immediate draw after it points its arrays
// again.
TEST_F(DrawPathGLES20Test, ArraysOfAnImmediateDrawDoNotReachTheNextDraw)
{
    for (bool clientArrays : {true, false})
    {
        SCOPED_TRACE(clientArrays ? "client memory" : "buffer rings");
        TearDown();
        SetUp();
        GetGraphicsCaps().useClientArraysForDynamicGeometry = clientArrays;
        // Created inside the loop so that it is destroyed before the next pass calls TearDown;
        // textures kept outside would outlive the device they were made on.
        Textures textures(*m_Device);
        const LayoutCase positionOnly = LayoutCases()[0];
        // The test relies on the first layout having no colours. If the list were reordered, the
        // colour array left on by the immediate draw could go unnoticed.
        ASSERT_EQ(positionOnly.mask, uint32_t(kPosition));
        const float blue[4] = {0.2f, 0.6f, 1.0f, 1.0f}, green[4] = {0.0f, 1.0f, 0.4f, 1.0f};
        for (bool indexed : {true, false})
        {
            SCOPED_TRACE(indexed ? "mesh buffer" : "dynamic strip");
            PrepareUnlitImmediate(*m_Device);
            DrawMovedImmediateQuad(*m_Device, 0.0f, 0.0f, blue);
            DrawLayout(*m_Device, positionOnly, indexed, textures);
            ExpectFilled(positionOnly.expected);
            PrepareUnlitImmediate(*m_Device);
            // A different colour from the first immediate draw, so the pixel can match neither the
            // earlier blue nor the layout drawn in between.
            DrawMovedImmediateQuad(*m_Device, 0.0f, 0.0f, green);
            const uint8_t expected[3] = {0, 255, 102}; // 0.4 of 255
            ExpectColor(ReadPixel(32, 32), expected, kTolerance);
        }
        EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Lights that are all directional are counted exactly. As soon as a point light is among them the
// count becomes 4, however many are set, so two point lights share a key count with three point
// lights and a directional one. No lights at all give 0 and count as directional only.
TEST_F(DrawPathGLES20Test, LightCountsOfTheFixedFunctionKey)
{
    struct Case
    {
        const char* name;
        std::vector<int> types; // 1 directional, 2 point
        int count;
        bool directional;
    } cases[] = {
        {"three point and one directional", {2, 2, 2, 1}, 4, false},
        {"two point", {2, 2}, 4, false},
        {"three directional", {1, 1, 1}, 3, true},
        {"none", {}, 0, true},
    };
    m_Device->SetFFLighting(true, false, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.types.size(); ++i)
        {
            GfxVertexLight light;
            light.type = c.types[i];
            m_Device->SetLight(static_cast<int>(i), light);
        }
        // Clears every light from the end of this case's list onwards. The first case sets four
        // lights, and without this the later, shorter cases would still count some of them.
        m_Device->DisableLights(static_cast<int>(c.types.size()));
        const FixedFunctionStateGLES20 key = m_Device->BuildFixedFunctionState();
        EXPECT_EQ(key.lightCount, c.count);
        EXPECT_EQ(key.onlyDirectionalLights, c.directional);
    }
    m_Device->SetFFLighting(false, false, 0);
    EXPECT_EQ(m_Device->BuildFixedFunctionState().lightCount, 0);
}

TEST_F(DrawPathGLES20Test, LightMaterialAndFogValuesReachTheBuiltins)
{
    const float zero[4] = {0, 0, 0, 0};
    struct ShininessCase
    {
        // The value is clamped to 0..1 and then scaled by 128: 2.0 becomes 1 and is stored as 128,
        // -0.5 becomes 0, and 0.25 is stored as 32.
        float value, stored;
    } shininess[] = {{2.0f, 128.0f}, {-0.5f, 0.0f}, {0.25f, 32.0f}};
    for (const ShininessCase& c : shininess)
    {
        m_Device->SetMaterial(zero, zero, zero, zero, c.value);
        EXPECT_FLOAT_EQ(m_Device->GetState().matShininess, c.stored);
    }
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 0.25f};
    m_Device->SetMaterial(zero, diffuse, zero, zero, 0.0f);
    // The ambient colour was given with alpha 0 but is stored with alpha 1, while the diffuse
    // alpha is kept as given.
    EXPECT_FLOAT_EQ(m_Device->GetState().matAmbient[3], 1.0f);
    EXPECT_FLOAT_EQ(m_Device->GetState().matDiffuse[3], 0.25f);

    // A spot light of 90 degrees at (1, 2, 3) seen by a view that moves everything by -1 in x.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1, 0, 0));
    // Set before the light, because SetLight stores the position in view space: x is 1 - 1 = 0.
    // The direction is unaffected, since this view only translates.
    m_Device->SetViewMatrix(view.GetPtr());
    GfxVertexLight spot;
    spot.type = 0;
    spot.position[0] = 1;
    spot.position[1] = 2;
    spot.position[2] = 3;
    spot.position[3] = 1;
    spot.spotAngle = 90.0f;
    spot.quadAtten = 0.5f;
    spot.range = 3.0f;
    m_Device->SetLight(1, spot);
    const Vector4f position = m_Device->GetBuiltinVector(kShaderVecLightPosition0 + 1);
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.w, 1.0f);
    const Vector4f direction = m_Device->GetBuiltinVector(kShaderVecLightSpotDirection0 + 1);
    EXPECT_FLOAT_EQ(direction.z, 1.0f); // -(0, 0, -1)
    const Vector4f atten = m_Device->GetBuiltinVector(kShaderVecLightAtten0 + 1);
    // The cone uses half angles. For 90 degrees the outer edge is at 45, with cosine 0.7071, and
    // the inner one at 22.5, with cosine 0.9239. The second component is then 1 / 0.2168, about
    // 4.61. The last is the range squared, 3 * 3 = 9.
    const float outer = std::cos(0.25f * 3.1415927f), inner = std::cos(0.125f * 3.1415927f);
    EXPECT_NEAR(atten.x, outer, 1e-6f);
    EXPECT_NEAR(atten.y, 1.0f / (inner - outer), 1e-4f);
    EXPECT_FLOAT_EQ(atten.z, 0.5f);
    EXPECT_FLOAT_EQ(atten.w, 9.0f);

    // Index 4 is past the four lights the programs read; DisableLights(2) clears 2 and 3 only.
    m_Device->SetLight(0, spot);
    // Read before the call so that the test needs no knowledge of what this slot holds; it only
    // has to stay the same.
    const Vector4f before = m_Device->GetBuiltinVector(kShaderVecLightColor0 + 4);
    GfxVertexLight red;
    red.color[1] = red.color[2] = 0.0f;
    m_Device->SetLight(4, red);
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinVector(kShaderVecLightColor0 + 4).y, before.y);
    m_Device->SetLight(2, red);
    m_Device->DisableLights(2);
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinVector(kShaderVecLightColor0 + 0).x, 1.0f);
    // Light 2 had just been given a red of 1, so a zero here shows that it was cleared. Light 0
    // keeps its colour, and a cleared light keeps a position with z of 1.
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinVector(kShaderVecLightColor0 + 2).x, 0.0f);
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinVector(kShaderVecLightPosition0 + 3).z, 1.0f);

    // Linear fog with start equal to end has no range to scale by.
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = fog.end = 5.0f;
    fog.density = 1.0f;
    m_Device->EnableFog(fog);
    // The fog parameters are worked out in BeforeDrawCall, so it has to run after each EnableFog
    // before the values are read.
    m_Device->BeforeDrawCall(false);
    const Vector4f params = m_Device->GetBuiltinVector(kShaderVecFFFogParams);
    EXPECT_FLOAT_EQ(params.x, 1.2011224f);
    EXPECT_FLOAT_EQ(params.y, 1.442695f);
    EXPECT_FLOAT_EQ(params.z, 0.0f);
    EXPECT_FLOAT_EQ(params.w, 0.0f);
    fog.end = 15.0f;
    m_Device->EnableFog(fog);
    m_Device->BeforeDrawCall(false);
    // With start 5 and end 15 the scale is -1 / 10 and the offset 15 / 10. Distance times scale
    // plus offset then gives 1 at distance 5 and 0 at distance 15.
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinVector(kShaderVecFFFogParams).z, -0.1f);
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinVector(kShaderVecFFFogParams).w, 1.5f);
}

// Programs are cached by fixed-function state, and vertex and fragment shaders separately beneath
// them. Repeating a draw must add nothing, and a state that affects one stage must reuse the
// shader of the other.
TEST_F(DrawPathGLES20Test, DrawsShareGeneratedProgramsAndShaders)
{
    PrepareState(*m_Device);
    FixedFunctionProgramCacheGLES20& cache = m_Device->GetFixedFunctionPrograms();
    auto draw = [&] { DrawLayout(*m_Device, LayoutCases()[1], false, *std::make_unique<Textures>(*m_Device)); };
    draw();
    draw();
    const size_t programs = cache.GetProgramCount(), vertexShaders = cache.GetVertexShaderCount();
    const size_t fragmentShaders = cache.GetFragmentShaderCount();
    EXPECT_EQ(programs, 1u);
    // An alpha test changes only the fragment stage.
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5f);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kPosition | kColor, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr));
    uint8_t* out = static_cast<uint8_t*>(vertices);
    for (const Vertex& v : QuadCorners())
        out = WriteVertex(out, kPosition | kColor, v);
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(StandardChannels());
    // The new combination needs its own linked program, but that program is built from the
    // existing vertex shader and one new fragment shader.
    EXPECT_EQ(cache.GetProgramCount(), programs + 1);
    EXPECT_EQ(cache.GetVertexShaderCount(), vertexShaders);
    EXPECT_EQ(cache.GetFragmentShaderCount(), fragmentShaders + 1);
    // The vertex alpha 255 passes "greater than 0.5": the quad is still drawn.
    const uint8_t color[3] = {30, 160, 220};
    ExpectColor(ReadPixel(32, 32), color, kTolerance);
    // The generated programs belong to the context that is gone, so the cache must drop them all
    // and not hand out their old names.
    m_Device->ReloadResources();
    EXPECT_EQ(cache.GetProgramCount(), 0u);
}

TEST_F(DrawPathGLES20Test, TexGenInputsAndTheirQueriesFollowTheUnitsInUse)
{
    Textures textures(*m_Device);
    TextureCombinersSetup* setup = m_Device->CreateTextureCombiners(2, textures.stages, textures.sheet);
    m_Device->SetTextureCombiners(setup, textures.sheet);
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, nullptr);
    // Eye-linear coordinates are made from the position alone, sphere-map coordinates need the
    // normal. The per-unit queries answer for one unit and the Any forms combine the units in use.
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGen(0));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(0));
    EXPECT_TRUE(m_Device->IsNormalRequiredForTexGen(1));
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGenAny());
    // Units the next pass leaves unused stop asking for inputs.
    m_Device->SetTextureCombiners(setup, textures.sheet);
    TextureCombinersSetup* single = m_Device->CreateTextureCombiners(1, textures.stages, textures.sheet);
    // Unit 1 is made to ask for normals again just before the one-stage setup is chosen, so the
    // false results below come from the unit being unused. Unit 0 is still eye linear and asks for
    // no normal either.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, nullptr);
    m_Device->SetTextureCombiners(single, textures.sheet);
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(1));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGenAny());
    m_Device->DeleteTextureCombiners(setup);
    m_Device->DeleteTextureCombiners(single);
    // The delete call takes the pointer by reference and clears it, so the caller is not left with
    // a dangling one.
    EXPECT_EQ(setup, nullptr);
}

// Four attributes are set aside, and each stage takes one of the rest. With 16 attributes, for
// example, 12 stages fit and 13 are refused with a null result.
TEST_F(DrawPathGLES20Test, CombinerSetupsNeedAnAttributePerStage)
{
    const int maxAttributes = GetGraphicsCaps().maxAttributes;
    // Holds as many stages as there are attributes, so that even the refused request stays inside
    // the array.
    std::vector<Prismal::ParserTextureStage> stages(static_cast<size_t>(maxAttributes));
    TextureCombinersSetup* fits = m_Device->CreateTextureCombiners(maxAttributes - 4, stages.data(), nullptr);
    EXPECT_NE(fits, nullptr);
    EXPECT_EQ(m_Device->CreateTextureCombiners(maxAttributes - 3, stages.data(), nullptr), nullptr);
    m_Device->DeleteTextureCombiners(fits);
}

TEST_F(DrawPathGLES20Test, WorldViewMatrixIsRecomputedAfterEitherChanges)
{
    Matrix4x4f view, world;
    view.SetTranslate(Vector3f(0, 0, -5));
    world.SetScale(Vector3f(2, 2, 2));
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    float worldView[16];
    m_Device->GetWorldViewMatrix(worldView);
    EXPECT_FLOAT_EQ(worldView[0], 2.0f);
    // The scale is applied first and the view translation after it. In the opposite order the
    // translation would be scaled too and read -10. Element 14 is the z translation in
    // column-major order.
    EXPECT_FLOAT_EQ(worldView[14], -5.0f);
    // A new view resets the world matrix.
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->GetWorldViewMatrix(worldView);
    EXPECT_FLOAT_EQ(worldView[0], 1.0f);
    EXPECT_FLOAT_EQ(m_Device->GetViewMatrix()[14], -5.0f);
    // Type bits 0b101: rescale normals, flip the winding.
    m_Device->SetWorldMatrixAndType(world.GetPtr(), 5);
    EXPECT_EQ(m_Device->GetState().normalization, 1);
    EXPECT_TRUE(m_Device->GetState().appBackfaceMode);
}

TEST_F(DrawPathGLES20Test, StageTextureOffsetsBecomeTheUnitsTextureMatrix)
{
    Textures textures(*m_Device);
    // uv0 (0.25, 0.25) reads texel (0, 0) of the second texture, black; shifted by half the
    // texture it reads texel (1, 1).
    const LayoutCase sampled = {"second texture", kPosition | kUV0, 1, false, {0, 0, 0}};
    // The second texture's stage is copied into slot 0 because the layout uses a single unit,
    // which reads the first entry. Only the local Textures object is changed, so other tests do
    // not see it.
    Prismal::ParserTextureStage stage = textures.stages[1];
    stage.colorCombiner = stage.alphaCombiner = 0x01010000u;
    textures.stages[0] = stage;
    DrawLayout(*m_Device, sampled, true, textures);
    ExpectFilled(sampled.expected);
    // The offset is stored in the sheet under the stage's texture property. The mesh keeps its uv
    // of 0.25, and the unit's matrix moves it to 0.75 at the next draw, so the layout has to be
    // drawn again to show it.
    textures.sheet->SetTextureOffset(stage.textureProperty, 0.5f, 0.5f);
    DrawLayout(*m_Device, sampled, true, textures);
    const uint8_t shifted[3] = {128, 255, 64};
    ExpectFilled(shifted);
}

// Checks three sources of a GLSL program's values: the matrix that the device sends by itself for
// each draw, the property sheet, and a property block that wins over the sheet for one draw only.
TEST_F(DrawPathGLES20Test, GlslProgramsGetPerDrawMatricesAndOneDrawOfOverrides)
{
    const char* text = "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform lowp vec4 _Color;\n"
                       "uniform lowp vec4 _Tint;\n"
                       "void main() { gl_FragColor = _Color * _Tint; }\n"
                       "#endif\n";
    Prismal::SubProgram sub;
    // One text holds both stages, separated by the VERTEX and FRAGMENT symbols. Building the
    // program also fills the sub-program, whose channels are used for the draws below.
    GlslGpuProgramGLES20* program = MIREL_NEW(GlslGpuProgramGLES20, kMemGfxDevice)(text, sub);
    ASSERT_TRUE(program->IsSupported());
    const int color = FastPropertyName::GetID("_Color"), tint = FastPropertyName::GetID("_Tint");
    Prismal::PropertySheet* sheet = new Prismal::PropertySheet();
    sheet->SetVector(color, 1, 0, 0, 1);
    sheet->SetVector(tint, 1, 1, 1, 1);

    PrepareState(*m_Device);
    // The world matrix puts the quad into the upper right quarter.
    Matrix4x4f world;
    // Translating and then scaling maps x to 0.5 * x + 0.5, so the quad's -1..1 becomes 0..1. That
    // is pixels 32 to 63, with (48, 48) inside and (16, 16) outside.
    world.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    world.Scale(Vector3f(0.5f, 0.5f, 1.0f));
    m_Device->SetWorldMatrix(world.GetPtr());
    // Indexed by shader type. The one program object carries both stages, so a single slot is
    // filled and the others stay null.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program, nullptr};
    m_Device->SetShaders(programs, sheet);
    EXPECT_TRUE(m_Device->IsShaderActive());
    CustomPropertyBlock overrides;
    const float green[4] = {0, 1, 0, 1};
    overrides.AddVector(color, green);
    const float halves[16] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                              0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Because this entry is skipped, the tint stays at the sheet's white and the overridden colour
    // shows as pure green.
    overrides.AddMatrix(tint, halves); // a matrix for a vector parameter: skipped
    m_Device->SetMaterialProperties(overrides);

    Mesh mesh = QuadMesh(kPosition);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    const ChannelAssigns channels = sub.GetChannels();
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    // A matrix sent to the vector would have been refused by the GL with an error.
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const uint8_t greenRGB[3] = {0, 255, 0}, black[3] = {0, 0, 0}, red[3] = {255, 0, 0};
    ExpectColor(ReadPixel(48, 48), greenRGB, kTolerance);
    ExpectColor(ReadPixel(16, 16), black, kTolerance);
    // The overrides lived for one draw: the next one reads the sheet.
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    ExpectColor(ReadPixel(48, 48), red, kTolerance);

    m_Device->DeleteVBO(vbo);
    GpuProgram* owned = program;
    // The device is made to let go of the program and the sheet before either is destroyed. The
    // separate base-class pointer is needed because DestroySubProgram takes its argument by
    // reference and sets it to null.
    m_Device->SetShaders(nullptr, nullptr);
    m_Device->DestroySubProgram(owned);
    EXPECT_EQ(owned, nullptr);
    sheet->Release();
}

// A program's values go to the GL only when they change: a second draw with the same sheet sends
// none, a changed value is sent once and shows.
TEST_F(DrawPathGLES20Test, GlslProgramsSendOnlyTheValuesThatChanged)
{
    const char* text = "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform lowp vec4 _Color;\n"
                       "uniform lowp vec4 _Tint;\n"
                       "void main() { gl_FragColor = _Color * _Tint; }\n"
                       "#endif\n";
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20* program = MIREL_NEW(GlslGpuProgramGLES20, kMemGfxDevice)(text, sub);
    ASSERT_TRUE(program->IsSupported());
    const int color = FastPropertyName::GetID("_Color"), tint = FastPropertyName::GetID("_Tint");
    Prismal::PropertySheet* sheet = new Prismal::PropertySheet();
    sheet->SetVector(color, 1, 0, 0, 1);
    sheet->SetVector(tint, 1, 1, 1, 1);
    PrepareState(*m_Device);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program, nullptr};
    m_Device->SetShaders(programs, sheet);
    Mesh mesh = QuadMesh(kPosition);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    const ChannelAssigns channels = sub.GetChannels();
    // The first draw has to send everything and is not recorded. It only brings the program's
    // stored values up to date for the comparison that follows.
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    const uint8_t red[3] = {255, 0, 0}, halfYellow[3] = {128, 128, 0};
    ExpectColor(ReadPixel(32, 32), red, kTolerance);
    {
        GLCallRecorder recorder;
        vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
        EXPECT_EQ(recorder.Count("glUniform4fv"), 0u) << "the program holds both values";
        EXPECT_EQ(recorder.Count("glUniformMatrix4fv"), 0u) << "and the same matrix";
    }
    // One component changes in each of the two vectors. An upload covers a whole vector, so
    // exactly two are expected.
    sheet->SetVector(tint, 0.5f, 1, 1, 1);
    sheet->SetVector(color, 1, 0.5f, 0, 1);
    {
        GLCallRecorder recorder;
        vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
        EXPECT_EQ(recorder.Count("glUniform4fv"), 2u);
    }
    // (1, 0.5, 0) * (0.5, 1, 1): half red and half green, in 8 bits.
    ExpectColor(ReadPixel(32, 32), halfYellow, kTolerance);
    m_Device->DeleteVBO(vbo);
    GpuProgram* owned = program;
    m_Device->SetShaders(nullptr, nullptr);
    m_Device->DestroySubProgram(owned);
    sheet->Release();
}

// When a buffer cannot be mapped, GetChunk must return false without staying locked, so the caller
// does not release the chunk. The next request, with mapping available again, must work and draw
// normally.
TEST_F(DrawPathGLES20Test, AChunkThatCannotBeMappedIsRefusedAndLeavesTheBufferUsable)
{
    GetGraphicsCaps().useClientArraysForDynamicGeometry = false;
    GetGraphicsCaps().useSingleMappedDynamicBuffer = true;
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // The entry point is kept and put back straight after the failing call, since later buffer use
    // goes through the same function table.
    auto map = GLES2().glMapBufferOES;
    GLES2().glMapBufferOES = nullptr; // a driver without buffer mapping
    EXPECT_FALSE(dynamic.GetChunk(kPosition, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    GLES2().glMapBufferOES = map;
    EXPECT_FALSE(dynamic.IsLocked());
    ASSERT_TRUE(dynamic.GetChunk(kPosition, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    uint8_t* out = static_cast<uint8_t*>(vertices);
    for (const Vertex& v : QuadCorners())
        out = WriteVertex(out, kPosition, v);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(indices, quad, sizeof(quad));
    dynamic.ReleaseChunk(4, 6);
    PrepareState(*m_Device);
    const float flat[4] = {1, 1, 0, 1};
    m_Device->SetColor(flat);
    dynamic.DrawChunk(StandardChannels());
    const uint8_t yellow[3] = {255, 255, 0};
    ExpectFilled(yellow);
}

// Quads mode draws with a prepared index table for kQuadCount quads. A chunk with one quad more is
// cut to that number and logged once, so that no index beyond the table is read.
TEST_F(DrawPathGLES20Test, QuadChunksLargerThanTheQuadIndexTableDrawOnlyWhatItHolds)
{
    const uint32_t quads = DynamicGLES2VBO::kQuadCount + 1;
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kPosition, quads * 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
    // Zeroed positions collapse each triangle to a point, which is enough because only the draw's
    // arguments are checked, not any pixels.
    std::memset(vertices, 0, static_cast<size_t>(quads) * 4 * 12);
    dynamic.ReleaseChunk(quads * 4, 0);
    LogCapture log;
    GLCallRecorder recorder;
    dynamic.DrawChunk(StandardChannels());
    const GLCallRecorder::Call* draw = recorder.Find("glDrawElements");
    ASSERT_NE(draw, nullptr);
    // Each quad takes six indices, so the expected count is the size of the whole table, without
    // the extra quad.
    EXPECT_EQ(draw->args[1], static_cast<double>(DynamicGLES2VBO::kQuadCount * 6));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Texture generation is done by changing the unit's matrix on the CPU. Each case applies one mode
// to the same world-view matrix and reads the result back from the program's uniform.
TEST_F(DrawPathGLES20Test, TexGenModesShapeTheUploadedTextureMatrix)
{
    Textures textures(*m_Device);
    TextureCombinersSetup* setup = m_Device->CreateTextureCombiners(1, textures.stages, textures.sheet);
    // World-view: translate by 1 in x after scaling by 2.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 0, 0));
    world.Scale(Vector3f(2, 2, 2));
    struct Case
    {
        const char* name;
        int mode;
        // The world-view matrix has 2 on its diagonal and 1 as x translation. Eye linear keeps
        // both. Cube reflection divides the scale out, 2 / 2 = 1, and drops the translation.
        // Sphere map ends at 0.5 with its own centre offset of 0.5, independent of the
        // translation.
        float m0, m10, m12; // elements 0, 10 and 12 of the uploaded matrix
        int errors;
    } cases[] = {
        {"none: the unit's matrix", kTexGenNone, 1, 1, 0, 0},
        {"sphere map: 0.5 / scale, no z, centred", kTexGenSphereMap, 0.5f, 0, 0.5f, 0},
        {"eye linear: the world-view matrix", kTexGenEyeLinear, 2, 2, 1, 0},
        {"cube reflection: rotation only, scale divided out", kTexGenCubeReflect, 1, 1, 0, 0},
        {"unknown mode: identity", 7, 1, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device->SetTextureCombiners(setup, textures.sheet);
        m_Device->SetTextureTransform(0, kTexDim2D, c.mode, true, nullptr);
        // The view has to come before the world matrix, because setting a view resets the world
        // matrix. The other way round, each case would run with an identity world-view.
        m_Device->SetViewMatrix(Matrix4x4f().GetPtr());
        m_Device->SetWorldMatrix(world.GetPtr());
        LogCapture log;
        // Applies the pending state and uploads the uniforms without drawing anything. An unknown
        // mode is reported here and not when the mode is set, so the log capture starts just
        // before.
        m_Device->BeforeDrawCall(false);
        EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "Unknown TexGen mode"),
                  static_cast<size_t>(c.errors));
        // Looks up the program by the current state key, which gives the one that BeforeDrawCall
        // has just filled from the cache.
        const GLuint program =
            m_Device->GetFixedFunctionPrograms().GetProgram(m_Device->BuildFixedFunctionState()).GetGLProgram();
        ASSERT_NE(program, 0u);
        const GLint location = GLES2().glGetUniformLocation(program, "glstate_matrix_texture0");
        ASSERT_NE(location, -1);
        float matrix[16] = {};
        GLES2().glGetUniformfv(program, location, matrix);
        EXPECT_NEAR(matrix[0], c.m0, 1e-6f);
        EXPECT_NEAR(matrix[10], c.m10, 1e-6f);
        EXPECT_NEAR(matrix[12], c.m12, 1e-6f);
    }
    m_Device->DeleteTextureCombiners(setup);
}

TEST_F(DrawPathGLES20Test, ChunksLargerThanMemoryAreRefusedOnceAndTheBufferKeepsWorking)
{
    ExpectOversizedChunksAreRefusedOnce(*m_Device);
    // A fatal failure inside the helper returns only from the helper, and the same holds for a
    // skip. Without this check the pixels would be compared although the final draw may not have
    // happened.
    if (HasFatalFailure() || IsSkipped())
        return;
    const uint8_t yellow[3] = {255, 255, 0};
    ExpectFilled(yellow);
}
