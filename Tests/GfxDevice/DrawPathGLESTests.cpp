// Draws through the ES 1.1 device's client arrays, buffers and dynamic chunks on llvmpipe, read
// back from a 16x16 render texture; colours within 3 of 255 of the fixed-function equations.
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles/GLESVBO.h"
#include "Tests/GfxDevice/DrawTestSupport.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GLES1DeviceFixture.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace DrawTest;

namespace
{
// Each test draws a full-viewport quad through a mesh buffer or a dynamic chunk, then checks the
// result by pixel colour, by recorded GL calls or by buffer state. The fixture supplies the device
// and binds a fresh target, and the shared draw helpers supply geometry, channel bindings and
// default state. Recorders and log captures count from where they are declared, so their position
// among the device calls is part of what a test checks.
const int kTolerance = 3;

class DrawPathGLESTest : public GLES1DeviceTest
{
protected:
    void SetUp() override
    {
        GLES1DeviceTest::SetUp();
        // The base set-up can leave the device null, and then there is nothing to bind a target
        // on.
        if (m_Device != nullptr)
            BindTarget(16);
    }
    // Samples the middle and a point one pixel in from two edges, so a quad that covers only the
    // centre of the target fails.
    void ExpectFilled(const uint8_t expected[3])
    {
        SCOPED_TRACE("centre");
        ExpectColor(ReadPixel(8, 8), expected, kTolerance);
        SCOPED_TRACE("corner");
        ExpectColor(ReadPixel(1, 14), expected, kTolerance);
    }
};
} // namespace

TEST_F(DrawPathGLESTest, EveryVertexLayoutDrawsItsExpectedColourIndexedAndNot)
{
    Textures textures(*m_Device);
    for (const LayoutCase& c : LayoutCases())
        for (bool indexed : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (indexed ? ", indexed buffer" : ", dynamic strip"));
            DrawLayout(*m_Device, c, indexed, textures);
            // With two stages, for example, red is 200 * 128 / 255, about 100, and blue is 50 * 64
            // / 255, about 13.
            ExpectFilled(c.expected);
        }
    // GL holds an error until it is read, so one check after the loop covers all the layouts.
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawPathGLESTest, DynamicStreamsStayClientSideExceptOnAdreno)
{
    for (bool adreno : {false, true})
    {
        SCOPED_TRACE(adreno ? "Adreno" : "PowerVR");
        GetGraphicsCaps().isAdreno = adreno;
        PrepareState(*m_Device);
        Mesh mesh = QuadMesh(kPosition | kColor);
        VBO* vbo = m_Device->CreateVBO();
        // The mode has to be set before the upload, because the checks below look at where that
        // upload put the data.
        vbo->SetVertexStreamMode(0, kStreamModeDynamic);
        GLCallRecorder recorder;
        vbo->UpdateVertexData(mesh.data);
        vbo->UpdateIndexData(mesh.Indices());
        EXPECT_EQ(static_cast<GLESVBO&>(*vbo).GetVertexBuffer() != 0, adreno);
        // A count of one on Adreno also shows that the index upload creates no buffer object of
        // its own.
        EXPECT_EQ(recorder.Count("glGenBuffers"), adreno ? 1u : 0u);
        vbo->DrawVBO(StandardChannels(), 0, 6, kPrimitiveTriangles, 0, 4);
        const uint8_t color[3] = {30, 160, 220};
        ExpectFilled(color);
        // Without Adreno the stream has no buffer object at all, and that must not be reported as
        // a loss.
        EXPECT_FALSE(vbo->IsVertexBufferLost());
        m_Device->DeleteVBO(vbo);
    }
}

TEST_F(DrawPathGLESTest, ChannelsTheMeshLacksLeaveTheirArraysOff)
{
    PrepareState(*m_Device);
    Mesh mesh = QuadMesh(kPosition | kColor);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    // The pass reads normals and both uv sets; the mesh has positions and colours only.
    GetGraphicsCaps().hasVertexArrayObject = false;
    vbo->DrawVBO(StandardChannels(), 0, 6, kPrimitiveTriangles, 0, 4);
    const uint32_t arrays = m_Device->GetClientArrayMask();
    // Two bits for the two channels the mesh has; the normal and uv bindings must add none.
    EXPECT_EQ(arrays, 0x2u | 0x4u);
    m_Device->DeleteVBO(vbo);
}

TEST_F(DrawPathGLESTest, LostBuffersAreRebuiltFromTheCopyWhenDrawn)
{
    PrepareState(*m_Device);
    Mesh mesh = QuadMesh(kPosition | kColor);
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    const ChannelAssigns channels = StandardChannels();
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    m_Device->ReloadResources();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    BindTarget(16);
    PrepareState(*m_Device);
    // Starts after the reload, so the first upload is not counted and the single glBufferData
    // belongs to the redraw.
    GLCallRecorder recorder;
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(recorder.Count("glBufferData"), 1u);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    const uint8_t color[3] = {30, 160, 220};
    ExpectFilled(color);
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    m_Device->DeleteVBO(vbo);
}

TEST_F(DrawPathGLESTest, QuadChunksAndChunksWithoutIndicesDrawWhatTheyHold)
{
    PrepareState(*m_Device);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    const ChannelAssigns channels = StandardChannels();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kPosition | kColor, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    // Six indices were reserved but none are used, so the draw must issue no call and the vertices
    // can stay unwritten.
    dynamic.ReleaseChunk(4, 0);
    {
        GLCallRecorder recorder;
        dynamic.DrawChunk(channels);
        EXPECT_EQ(recorder.Count("glDrawElements"), 0u);
    }
    ASSERT_TRUE(dynamic.GetChunk(kPosition | kColor, 0, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
    uint8_t* out = static_cast<uint8_t*>(vertices);
    const std::array<Vertex, 4> corners = QuadCorners();
    // The corners come in strip order, while a quad needs them in order around its edge: (-1,-1),
    // (1,-1), (1,1), (-1,1). Strip order would make the outline cross itself.
    for (int corner : {0, 1, 3, 2})
        out = WriteVertex(out, kPosition | kColor, corners[static_cast<size_t>(corner)]);
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(channels);
    const uint8_t color[3] = {30, 160, 220};
    ExpectFilled(color);
}

TEST_F(DrawPathGLESTest, CombinerSetupsTheGLCannotDoAreRefused)
{
    Textures textures(*m_Device);
    Prismal::ParserTextureStage stages[9];
    struct Case
    {
        const char* name;
        int count;
        uint32_t colorWord;
        bool accepted;
    } cases[] = {
        {"two plain stages", 2, 0x01010100u, true},
        {"lerp of three arguments", 1, 0x01018100u, true},
        {"multiply-add of three arguments", 1, 0x0101A100u, false},
        {"more stages than units", GetGraphicsCaps().maxTexUnits + 1, 0x01010000u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (Prismal::ParserTextureStage& stage : stages)
            stage.colorCombiner = c.colorWord;
        TextureCombinersSetup* setup = m_Device->CreateTextureCombiners(c.count, stages, textures.sheet);
        EXPECT_EQ(setup != nullptr, c.accepted);
        // Refused cases pass null here, so deleting a null setup has to be harmless.
        m_Device->DeleteTextureCombiners(setup);
    }
}

TEST_F(DrawPathGLESTest, QuadChunksLargerThanTheQuadIndexTableDrawOnlyWhatItHolds)
{
    // One quad more than the index table covers, the smallest count that must be cut down.
    const uint32_t quads = DynamicGLESVBO::kQuadCount + 1;
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kPosition, quads * 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
    // Twelve bytes is one position of three floats. All corners coincide, so nothing is rasterised
    // and only the recorded call matters.
    std::memset(vertices, 0, static_cast<size_t>(quads) * 4 * 12);
    dynamic.ReleaseChunk(quads * 4, 0);
    LogCapture log;
    GLCallRecorder recorder;
    dynamic.DrawChunk(StandardChannels());
    const GLCallRecorder::Call* draw = recorder.Find("glDrawElements");
    ASSERT_NE(draw, nullptr);
    // Argument 1 of glDrawElements is the index count, six for each quad the table holds; the
    // extra quad is dropped with one log entry.
    EXPECT_EQ(draw->args[1], static_cast<double>(DynamicGLESVBO::kQuadCount * 6));
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(DrawPathGLESTest, ChunksLargerThanMemoryAreRefusedOnceAndTheBufferKeepsWorking)
{
    ExpectOversizedChunksAreRefusedOnce(*m_Device);
    // A fatal assertion or skip inside the helper returns only from the helper, so without this
    // check the test would go on to read pixels that were never drawn.
    if (HasFatalFailure() || IsSkipped())
        return;
    const uint8_t yellow[3] = {255, 255, 0};
    ExpectFilled(yellow);
}
