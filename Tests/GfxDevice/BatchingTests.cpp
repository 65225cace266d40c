// Static and dynamic batches drawn on the ES 2.0 device, index rebasing, and CPU skinning jobs on
// the job scheduler against a scalar reference.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SkinJob.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/SkinningKernels.h"
#include "Tests/GfxDevice/DrawTestSupport.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"

#include <random>
#include <string>

using namespace DrawTest;

namespace
{
// Allowed difference per colour channel in the pixel checks below.
const int kTolerance = 3;

// With a 64 by 64 viewport, a clip coordinate c falls on pixel (c + 1) * 32, so -0.5 is 16, 0 is
// 32 and 0.5 is 48. The pixel positions in these tests rely on that.
class BatchingTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, and it may leave m_Device null.
        GLES20DeviceTest::SetUp();
        if (m_Device != nullptr)
            m_Device->SetViewport(0, 0, 64, 64);
    }
};
} // namespace

TEST_F(BatchingTest, StaticBatchDrawsIndexRangesOfOneBufferInOneCall)
{
    PrepareState(*m_Device);
    // Left and right half quads in one buffer; each mesh is one index range.
    std::vector<Vertex> vertices;
    // Vertices 0 to 3 are the left quad and 4 to 7 the right one, matching the two halves of the
    // index list.
    for (float dx : {-0.5f, 0.5f})
        for (Vertex v : QuadCorners(0.5f, dx, 0.0f))
            vertices.push_back(v);
    Mesh mesh(kPosition, vertices);
    mesh.indices = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.data);
    vbo->UpdateIndexData(mesh.Indices());
    const float flat[4] = {1, 1, 1, 1};
    // The mesh carries positions only, so the colour comes from this device state.
    m_Device->SetColor(flat);
    const ChannelAssigns channels = StandardChannels();
    m_Device->ResetFrameStats();
    ASSERT_TRUE(m_Device->BeginStaticBatching(channels, kPrimitiveTriangles));
    // The fourth argument is a byte offset into the indices: the second mesh starts after six
    // 16-bit indices, at byte 12. The return value is the number of meshes in the batch so far.
    EXPECT_EQ(m_Device->StaticBatchMesh(0, 4, mesh.indices.data(), 0, 6), 1);
    EXPECT_EQ(m_Device->StaticBatchMesh(4, 4, mesh.indices.data(), 12, 6), 2);
    m_Device->EndStaticBatching(*vbo, Matrix4x4f().GetPtr(), 0);
    // Both meshes share one draw call, yet each still counts as a batched draw call; 12 indices
    // make 4 triangles.
    const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDraw();
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 2);
    EXPECT_EQ(stats.batchedTriangles, 4);
    EXPECT_EQ(stats.batchedVertices, 8);
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    // The first two pixels are the quads' centres; the third lies below both.
    ExpectColor(ReadPixel(16, 32), white, kTolerance);
    ExpectColor(ReadPixel(48, 32), white, kTolerance);
    ExpectColor(ReadPixel(32, 4), black, kTolerance);

    // Strips: 5 indices, a parity repeat, two joining indices, then 4: 12 indices, 10 triangles.
    const uint16_t strips[9] = {0, 1, 2, 3, 0, 4, 5, 6, 7};
    // Without this reset, the four triangles of the first batch would be added to the strip count.
    m_Device->ResetFrameStats();
    m_Device->BeginStaticBatching(channels, kPrimitiveTriangleStripDeprecated);
    m_Device->StaticBatchMesh(0, 4, strips, 0, 5);
    m_Device->StaticBatchMesh(4, 4, strips, 10, 4);
    m_Device->EndStaticBatching(*vbo, Matrix4x4f().GetPtr(), 0);
    // A strip of 12 indices counts 12 - 2 = 10 triangles. Only 3 + 2 of them come from the two
    // strips themselves; the other five have no area and serve the joins.
    EXPECT_EQ(m_Device->GetFrameStats().GetDraw().batchedTriangles, 10);
    m_Device->DeleteVBO(vbo);
}

// Each result is source - firstVertex + written in 16 bits, for example 12 - 10 + 100 = 102.
// Strips get extra indices: an odd length repeats the last index, and a strip that follows another
// starts with the previous strip's last index and its own first one, as in 99, 10 before 10, 11,
// 12, 13.
TEST_F(BatchingTest, RebasedIndicesShiftByTheVerticesAlreadyWritten)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> source;
        // `firstVertex` is the mesh's lowest source vertex, `written` the number of vertices the
        // batch already holds.
        int firstVertex, written;
        bool strip;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"triangles after 100 vertices", {10, 11, 12, 12, 11, 13}, 10, 100, false, {100, 101, 102, 102, 101, 103}},
        {"odd count rebases its last index alone", {10, 11, 12}, 10, 100, false, {100, 101, 102}},
        {"first vertex above the written count", {50, 51, 52, 53}, 50, 2, false, {2, 3, 4, 5}},
        // An index below the first vertex wraps on its own; its neighbour keeps its value.
        {"index below the first vertex", {5, 20}, 10, 0, false, {65531, 10}},
        {"first strip of a batch, odd", {0, 1, 2}, 0, 0, true, {0, 1, 2, 2}},
        {"joined strip", {4, 5, 6, 7}, 4, 10, true, {99, 10, 10, 11, 12, 13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint16_t destination[16];
        // The filler value makes a write past the returned count visible.
        std::fill(destination, destination + 16, 0xBEEF);
        destination[0] = 99; // the previous strip's last index
        // A joined strip repeats the index just before `out`, so `out` must point one past the 99.
        // The other cases have nothing to look back at and start at the beginning of the array.
        uint16_t* out = c.strip && c.written > 0 ? destination + 1 : destination;
        const int count = AppendRebasedIndices(out, c.source.data(), static_cast<int>(c.source.size()), c.firstVertex,
                                               c.written, c.strip);
        const std::vector<uint16_t> written(out, out + count);
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(out[count], 0xBEEF) << "nothing beyond the count is written";
    }
}

// Runs the same batch through both ways of supplying dynamic geometry. The meshes are transformed
// while being copied, which is why two different world matrices can share one draw call.
TEST_F(BatchingTest, DynamicBatchTransformsMeshesIntoOneChunk)
{
    for (bool clientArrays : {true, false})
    {
        SCOPED_TRACE(clientArrays ? "client memory" : "buffer rings");
        // The framework has already called SetUp, so the device is torn down first and rebuilt;
        // each pass gets a fresh device and the framework's final TearDown stays paired. The
        // capability is changed after the rebuild and before anything is drawn.
        TearDown();
        SetUp();
        GetGraphicsCaps().useClientArraysForDynamicGeometry = clientArrays;
        PrepareState(*m_Device);
        // One small quad in the middle, placed by two world matrices into two corners.
        std::vector<Vertex> vertices;
        // The padding gives the mesh a first vertex other than zero, so its indices 10 to 13 have
        // to be rebased in the batch.
        for (int pad = 0; pad < 10; ++pad) // the mesh's vertices start at 10
            vertices.push_back(QuadCorners()[0]);
        for (const Vertex& v : QuadCorners(0.25f))
            vertices.push_back(v);
        Mesh mesh(kPosition | kColor, vertices);
        const uint16_t indices[6] = {10, 11, 12, 12, 11, 13};
        const ChannelAssigns channels = StandardChannels();
        m_Device->ResetFrameStats();
        // The 8 vertices and 12 indices are exactly what the two meshes use, 2 * 4 and 2 * 6.
        ASSERT_TRUE(m_Device->BeginDynamicBatching(channels, kPosition | kColor, 8, 12, kPrimitiveTriangles));
        Matrix4x4f left, right;
        left.SetTranslate(Vector3f(-0.5f, -0.5f, 0));
        right.SetTranslate(Vector3f(0.5f, 0.5f, 0));
        // The mesh is passed as its first vertex 10, 4 vertices, and 6 indices from byte offset 0.
        EXPECT_EQ(m_Device->DynamicBatchMesh(left, mesh.data, 10, 4, indices, 0, 6), 1);
        EXPECT_EQ(m_Device->DynamicBatchMesh(right, mesh.data, 10, 4, indices, 0, 6), 2);
        m_Device->EndDynamicBatching(0);
        const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDraw();
        EXPECT_EQ(stats.drawCalls, 1);
        EXPECT_EQ(stats.batchedDrawCalls, 2);
        EXPECT_EQ(stats.batchedTriangles, 4);
        const uint8_t color[3] = {30, 160, 220}, black[3] = {0, 0, 0};
        // Translations of -0.5 and 0.5 put the centres at pixels 16 and 48. The middle pixel (32,
        // 32) must stay black: the quad would cover it if the matrices were not applied.
        ExpectColor(ReadPixel(16, 16), color, kTolerance);
        ExpectColor(ReadPixel(48, 48), color, kTolerance);
        ExpectColor(ReadPixel(16, 48), black, kTolerance);
        ExpectColor(ReadPixel(32, 32), black, kTolerance);
    }
}

namespace
{
// p' = sum of w_i (M_i p); directions the same with the upper 3x3; tangent w copied.
void ReferenceSkin(const std::vector<Matrix4x4f>& bones, const std::vector<BoneInfluence4>& influences,
                   int bonesPerVertex, const float* in, int floatsPerVertex, int vertexCount, float* out)
{
    // `in` and `out` must be separate arrays, because each output vertex is cleared before its
    // input is read.
    for (int v = 0; v < vertexCount; ++v)
    {
        const float* src = in + v * floatsPerVertex;
        float* dst = out + v * floatsPerVertex;
        std::fill(dst, dst + floatsPerVertex, 0.0f);
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            const BoneInfluence4& influence = influences[static_cast<size_t>(v)];
            // With one bone the stored weight is ignored, as the one-bone job format holds indices
            // without weights.
            const float w = bonesPerVertex == 1 ? 1.0f : influence.weight[k];
            const Matrix4x4f& m = bones[static_cast<size_t>(influence.boneIndex[k])];
            const Vector3f p = m.MultiplyPoint3(Vector3f(src[0], src[1], src[2]));
            dst[0] += w * p.x;
            dst[1] += w * p.y;
            dst[2] += w * p.z;
            // The count follows from the vertex size: 3 floats give no direction, 6 give the
            // normal, and 10 give (10 - 3) / 3 = 2, normal and tangent.
            for (int direction = 0; direction < (floatsPerVertex - 3) / 3 && direction < 2; ++direction)
            {
                const float* d = src + 3 + direction * 3;
                // Directions take no translation, and the blended sum is not normalised again.
                const Vector3f r = m.MultiplyVector3(Vector3f(d[0], d[1], d[2]));
                dst[3 + direction * 3] += w * r.x;
                dst[4 + direction * 3] += w * r.y;
                dst[5 + direction * 3] += w * r.z;
            }
        }
        // In the ten-float layout the tangent's w is float 9. It is a sign rather than part of the
        // direction, so it must not be blended.
        if (floatsPerVertex == 10)
            dst[9] = src[9];
    }
}
} // namespace

// Queues one job per vertex format and bone count, computes the same result with ReferenceSkin,
// and compares only once EndSkinning has returned. The scheduler has to exist before the jobs are
// queued and outlive them.
TEST_F(BatchingTest, SkinningJobsOnWorkersMatchTheScalarReference)
{
    CreateJobScheduler();
    // The fixed seed gives the same input on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<Matrix4x4f> bones(6);
    for (Matrix4x4f& bone : bones)
        for (int i = 0; i < 12; ++i)
            bone[i] = value(random);
    struct Case
    {
        int bonesPerVertex;
        bool normals, tangents;
    } cases[] = {{1, false, false}, {1, true, true}, {2, true, false}, {2, true, true}, {4, false, false}, {4, true, true}};
    // 37 is not a multiple of 2 or 4, so a kernel that takes vertices in groups also has to handle
    // a remainder.
    const int vertexCount = 37;
    // Owns the memory that a SkinJob refers to by raw pointer; it must stay in place until
    // EndSkinning.
    struct Job
    {
        std::vector<float> in, out, expected;
        std::vector<int32_t> single;
        std::vector<BoneInfluence2> two;
        std::vector<BoneInfluence4> four;
    };
    // Sized once up front: growing the vector later could move the jobs while workers use them.
    std::vector<Job> jobs(sizeof(cases) / sizeof(cases[0]));
    m_Device->BeginSkinning(static_cast<int>(jobs.size()));
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const Case& c = cases[j];
        Job& job = jobs[j];
        // Position takes 3 floats, the normal 3 more, and the tangent with its w another 4. Every
        // case with tangents also has normals, which this layout assumes.
        const int floats = c.tangents ? 10 : c.normals ? 6 : 3;
        job.in.resize(static_cast<size_t>(vertexCount * floats));
        for (float& f : job.in)
            f = value(random);
        job.out.assign(job.in.size(), 0.0f);
        job.expected.assign(job.in.size(), 0.0f);
        job.four.resize(vertexCount);
        for (BoneInfluence4& influence : job.four)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // Unused influences get a valid bone index too, together with a weight of zero.
                influence.boneIndex[k] = static_cast<int32_t>(random() % bones.size());
                influence.weight[k] = k < c.bonesPerVertex ? value(random) * 0.5f + 0.5f : 0.0f;
                sum += influence.weight[k];
            }
            // Scales the used weights to a sum of 1: 0.2 and 0.6 become 0.25 and 0.75, and a
            // single weight becomes 1.
            for (int k = 0; k < c.bonesPerVertex; ++k)
                influence.weight[k] /= sum;
            // The one- and two-bone forms are cut from the same four influences, so the job and
            // the reference blend the same bones.
            job.single.push_back(influence.boneIndex[0]);
            job.two.push_back(BoneInfluence2{{influence.weight[0], influence.weight[1]},
                                             {influence.boneIndex[0], influence.boneIndex[1]}});
        }
        ReferenceSkin(bones, job.four, c.bonesPerVertex, job.in.data(), floats, vertexCount, job.expected.data());
        SkinJob info{};
        info.bonesPerVertex = c.bonesPerVertex;
        // The pointer is untyped, so its array must match bonesPerVertex: plain indices for 1,
        // BoneInfluence2 for 2, BoneInfluence4 for 4.
        info.influences = c.bonesPerVertex == 1 ? static_cast<const void*>(job.single.data())
                           : c.bonesPerVertex == 2 ? static_cast<const void*>(job.two.data())
                                                   : static_cast<const void*>(job.four.data());
        info.source = job.in.data();
        info.target = job.out.data();
        // Strides are in bytes, for example 40 for ten floats.
        info.sourceStride = info.targetStride = floats * 4;
        info.vertexCount = vertexCount;
        info.hasNormals = c.normals;
        info.hasTangents = c.tangents;
        info.boneCount = static_cast<int>(bones.size());
        // Sets up info.boneMatrices, which the copy below fills; the order cannot be swapped.
        AllocateBoneMatrices(info, info.boneCount);
        std::copy(bones.begin(), bones.end(), info.boneMatrices);
        EXPECT_TRUE(m_Device->SkinMesh(info, nullptr));
    }
    // Workers may still be writing the outputs until this returns.
    m_Device->EndSkinning();
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        SCOPED_TRACE(j);
        for (size_t i = 0; i < jobs[j].out.size(); ++i)
            ASSERT_NEAR(jobs[j].out[i], jobs[j].expected[i], 1e-5f) << "float " << i;
    }
    DestroyJobScheduler();
}

// Skins straight into a vertex buffer and draws from it, so no target pointer is set in the job,
// unlike in the test above. The three cases differ in buffer size and in whether GL can map a
// buffer.
TEST_F(BatchingTest, SkinnedMeshDrawsWhereItsBoneMovesIt)
{
    CreateJobScheduler();
    struct Case
    {
        const char* name;
        int copies; // of the quad's corners: 4 fit client memory, 64 need GL buffers
        bool mapSupport;
    } cases[] = {{"client copy", 1, true}, {"mapped GL buffer", 16, true}, {"GL buffer from the copy", 16, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the buffers are created, so that they live their whole life under one
        // setting.
        GetGraphicsCaps().hasMapbuffer = c.mapSupport;
        PrepareState(*m_Device);
        std::vector<Vertex> vertices;
        // Only the first quad is indexed; the other copies just enlarge the buffer. Sixteen copies
        // make 64 vertices of 24 bytes, 1536 bytes, against 96 for one copy.
        for (int copy = 0; copy < c.copies; ++copy)
            for (const Vertex& v : QuadCorners(0.5f))
                vertices.push_back(v);
        Mesh mesh(kPosition | kNormal, vertices);
        mesh.indices = {0, 1, 2, 2, 1, 3};
        VBO* vbo = m_Device->CreateVBO();
        // The stream is marked dynamic before its data arrives, since a skinning job is going to
        // rewrite it.
        vbo->SetVertexStreamMode(0, kStreamModeDynamic);
        vbo->UpdateVertexData(mesh.data);
        vbo->UpdateIndexData(mesh.Indices());
        // A static buffer cannot be written by a job without GL mapping: that job is dropped.
        Mesh staticMesh = QuadMesh(kPosition | kNormal);
        VBO* unmappable = m_Device->CreateVBO();
        unmappable->UpdateVertexData(staticMesh.data);

        // Every vertex follows bone 0, the only bone.
        std::vector<int32_t> boneIndices(vertices.size(), 0);
        SkinJob info{};
        info.bonesPerVertex = 1;
        info.influences = boneIndices.data();
        info.source = mesh.bytes.data();
        // Position and normal are six floats, 24 bytes.
        info.sourceStride = info.targetStride = 24;
        info.vertexCount = static_cast<int>(vertices.size());
        info.hasNormals = true;
        info.boneCount = 1;
        // Room for two jobs, though only the case without mapping submits the second one.
        m_Device->BeginSkinning(2);
        if (!c.mapSupport)
        {
            // Copied before `info` gets its matrices, so each job has a bone array of its own.
            SkinJob dropped = info;
            AllocateBoneMatrices(dropped, 1);
            EXPECT_FALSE(m_Device->SkinMesh(dropped, unmappable));
        }
        AllocateBoneMatrices(info, 1);
        // Moves the quad from the middle of the view to the upper right, its centre going from
        // pixel 32 to 48 on both axes.
        info.boneMatrices[0].SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        ASSERT_TRUE(m_Device->SkinMesh(info, vbo));
        m_Device->EndSkinning();
        // GL cannot draw from a buffer that is still mapped, so EndSkinning must have unmapped the
        // stream before the draw below.
        EXPECT_FALSE(vbo->IsVertexStreamMapped(0));

        const float flat[4] = {1, 0, 1, 1};
        m_Device->SetColor(flat);
        vbo->DrawVBO(StandardChannels(), 0, 6, kPrimitiveTriangles, 0, static_cast<uint32_t>(vertices.size()));
        const uint8_t magenta[3] = {255, 0, 255}, black[3] = {0, 0, 0};
        // (48, 48) is the moved quad's centre; (20, 20) lies outside it, towards the corner it
        // moved away from.
        ExpectColor(ReadPixel(48, 48), magenta, kTolerance);
        ExpectColor(ReadPixel(20, 20), black, kTolerance);
        m_Device->DeleteVBO(vbo);
        m_Device->DeleteVBO(unmappable);
    }
    // Comes after the last case, when EndSkinning has finished every queued job.
    DestroyJobScheduler();
}
