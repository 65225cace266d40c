// Mesh renderers drawn in batches on the ES 2.0 device: the batch renderer's grouping, the limits
// of dynamic and static batches counted in device draw calls, and batched pictures equal to the
// same renderers drawn one by one, after checking known pixels against the placements.
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/GfxDevice/DrawTestSupport.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <string>
#include <vector>

using namespace DrawTest;

namespace
{
// ---- the batch renderer's grouping --------------------------------------------------------------

// Writes what the batch renderer asks of it into a shared event log.
class RecordingRenderer : public BaseRenderer
{
public:
    // Keeps a reference to the log, which must outlive the renderer. Several renderers write into
    // one string, so it shows the order of draws across them.
    RecordingRenderer(std::string& log, const char* name, RendererKind kind, int particleMode = 0)
        : BaseRenderer(kind), m_Log(log), m_Name(name), m_ParticleMode(particleMode)
    {
    }
    void Render(int subset, const ChannelAssigns&) override
    {
        // A draw on its own leaves the name, the subset and a space, such as "a0 ", without the
        // brackets of a batch.
        m_Log += m_Name + std::to_string(subset) + " ";
        // Render receives no matrix, so the device's world matrix is copied here to show what the
        // batch renderer had set before the call.
        m_WorldAtRender = GetGfxDevice().GetWorldMatrix();
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialPPtr(int) const override { return 0; }

    // Stands in for a kind's batched draw and writes one bracketed group, such as "[a0b0a1] ". It
    // is static to fit the slot, so it reaches the log through the first instance and needs a
    // count of at least one. The casts hold because the tests add nothing but RecordingRenderers
    // while the slot is set.
    static void RecordBatch(const BatchInstanceData* instances, size_t count, const ChannelAssigns&)
    {
        const RecordingRenderer& first = static_cast<const RecordingRenderer&>(*instances[0].renderer);
        first.m_Log += "[";
        for (size_t i = 0; i < count; ++i)
            first.m_Log += static_cast<const RecordingRenderer*>(instances[i].renderer)->m_Name +
                           std::to_string(instances[i].subsetIndex);
        first.m_Log += "] ";
    }
    // Particle systems drawn as meshes (render mode 4) never batch.
    static bool ParticleMayBatch(const BaseRenderer& renderer)
    {
        return static_cast<const RecordingRenderer&>(renderer).m_ParticleMode != 4;
    }
    Matrix4x4f m_WorldAtRender;

private:
    std::string& m_Log;
    std::string m_Name;
    int m_ParticleMode;
};

// Puts recording batched draws in the mesh and particle slots, and the real ones back after.
class RecordingKinds
{
public:
    // The initialisers read the current draws before the body replaces them, so the members hold
    // the real ones.
    RecordingKinds()
        : m_Mesh(BatchRenderer::GetBatchedDraw(kRendererMesh)),
          m_Particles(BatchRenderer::GetBatchedDraw(kRendererParticleSystem))
    {
        BatchRenderer::SetBatchedDraw(kRendererMesh, &RecordingRenderer::RecordBatch);
        BatchRenderer::SetBatchedDraw(kRendererParticleSystem, &RecordingRenderer::RecordBatch,
                                      &RecordingRenderer::ParticleMayBatch);
    }
    // Restoring in the destructor also covers a test that an ASSERT ends early.
    ~RecordingKinds()
    {
        BatchRenderer::SetBatchedDraw(kRendererMesh, m_Mesh);
        BatchRenderer::SetBatchedDraw(kRendererParticleSystem, m_Particles);
    }

private:
    BatchRenderer::BatchedDraw m_Mesh, m_Particles;
};

class MeshBatching : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // The base SetUp may leave no device, hence the check. The 64 x 64 viewport is the size
        // that ReadPicture and the pixel arithmetic in the tests rely on.
        if (m_Device != nullptr)
            m_Device->SetViewport(0, 0, 64, 64);
    }
    void TearDown() override
    {
        // The fixture keeps instance IDs and not pointers, so an object that is already gone is
        // simply not found. The objects are destroyed before the base TearDown.
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
        GLES20DeviceTest::TearDown();
    }

    // A renderer on its own GameObject drawing the mesh.
    MeshRenderer& NewRenderer(::Mesh& mesh)
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->Activate();
        // Recorded before the renderer is added, so that TearDown destroys the object even if that
        // step fails.
        m_Created.push_back(gameObject->GetInstanceID());
        std::string error;
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(AddComponent(*gameObject, MeshRenderer::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        // The renderer refers to the mesh without taking it over: the caller's MeshPtr must stay
        // alive for as long as the renderer is drawn.
        renderer->SetSharedMesh(PPtr<::Mesh>(&mesh));
        return *renderer;
    }

    // Device draw calls of one RenderMultiple over the instances.
    int DrawCallsOf(const std::vector<BatchInstanceData>& instances, const ChannelAssigns& channels)
    {
        // Resetting first makes the count belong to this call alone. The statistics stay readable
        // afterwards, and tests take batches and batchedDrawCalls from them until the next reset.
        m_Device->ResetFrameStats();
        MeshRenderer::RenderMultiple(instances.data(), instances.size(), channels);
        return m_Device->GetFrameStats().GetDraw().drawCalls;
    }

    // The instances drawn one at a time, as the batch renderer draws pairs that do not batch.
    void DrawOneByOne(const std::vector<BatchInstanceData>& instances, const ChannelAssigns& channels)
    {
        for (const BatchInstanceData& instance : instances)
        {
            // Render takes no transform, so the world matrix must be set before each call, or the
            // instance would be drawn at the place of the one before.
            SetupObjectMatrix(instance.xform, instance.xformType);
            instance.renderer->Render(instance.subsetIndex, channels);
        }
    }

    std::vector<uint8_t> ReadPicture()
    {
        // Four bytes per pixel with row 0 at the bottom, as GL returns it: pixel (x, y) starts at
        // (y * 64 + x) * 4.
        std::vector<uint8_t> pixels(64 * 64 * 4);
        GLES2().glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::vector<int> m_Created;
};

// A fan of n vertices on a small disc in one colour: every vertex is used, so the submesh's vertex
// count is n.
MeshPtr Disc(int vertexCount, const ColorRGBAf& color, float radius = 0.05f)
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    for (int i = 0; i < vertexCount; ++i)
    {
        // Vertex 0 is the centre, so the rim starts at i = 1 and no rim vertex lies at angle 0.
        // With 20 vertices the rim runs from 18 to 342 degrees, and a wedge of 36 degrees around
        // +x stays open.
        const float angle = 6.2831853f * float(i) / float(vertexCount);
        positions.push_back(i == 0 ? Vector3f(0, 0, 0) : Vector3f(radius * std::cos(angle), radius * std::sin(angle), 0));
    }
    // A fan of n vertices gives n - 2 triangles: 20 vertices make 18, the last being (0, 18, 19).
    for (int i = 1; i + 1 < vertexCount; ++i)
        indices.insert(indices.end(), {0u, uint32_t(i), uint32_t(i + 1)});
    MeshPtr mesh = NewTriangleMesh(positions, indices);
    std::vector<ColorRGBAf> colors(size_t(vertexCount), color);
    mesh->SetColors(colors.data(), colors.size());
    return mesh;
}

Matrix4x4f Placed(float x, float y, float scale = 1.0f)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(scale, scale, scale));
    // The translation is written straight into the last column, so the scale does not multiply x
    // and y.
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    return m;
}

const uint32_t kPositionColor = kChannelMaskVertex | kChannelMaskColor;

// A fixed-function pass's binding of the mesh channels in the mask, each to its own input.
ChannelAssigns Wanting(uint32_t channels)
{
    // The position in this array is the mesh channel's number: the same c selects the bit in the
    // mask and names the channel to bind. Bits from 5 upwards are ignored.
    const int inputs[5] = {kVertexCompVertex, kVertexCompNormal, kVertexCompColor, kVertexCompTexCoord0,
                           kVertexCompTexCoord0 + 1};
    ChannelAssigns assigns;
    for (int c = 0; c < 5; ++c)
        if (channels & (1u << c))
            assigns.Bind(c, inputs[c]);
    return assigns;
}
} // namespace

// Runs short sequences of pairs through a batch renderer and compares the log with the expected
// grouping. A change of channels or kind ends a group. A group of one goes through Render even
// when its kind has a batched draw, which is why "p0 " stands without brackets in the second case.
TEST_F(MeshBatching, PairsGroupWhileChannelsAndRendererKindStayTheSame)
{
    RecordingKinds kinds;
    std::string log;
    RecordingRenderer a(log, "a", kRendererMesh), b(log, "b", kRendererMesh);
    RecordingRenderer p(log, "p", kRendererParticleSystem);
    RecordingRenderer meshParticles(log, "m", kRendererParticleSystem, 4);
    RecordingRenderer line(log, "l", kRendererLine);
    const ChannelAssigns first = StandardChannels();
    ChannelAssigns second = StandardChannels();
    // A copy of the first assignment with one more binding, which is enough to count as other
    // channels.
    second.Bind(kShaderChannelTangent, kVertexCompTexCoord0 + 2);
    // Binds colour alone. Without a position input the pairs are drawn singly, although their
    // channels and kind match.
    ChannelAssigns noPosition;
    noPosition.Bind(kShaderChannelColor, kVertexCompColor);
    struct Step
    {
        RecordingRenderer* renderer;
        int subset;
        const ChannelAssigns* channels;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    } cases[] = {
        {"same pass, same kind", {{&a, 0, &first}, {&b, 0, &first}, {&a, 1, &first}}, "[a0b0a1] "},
        {"the kind changes", {{&a, 0, &first}, {&b, 1, &first}, {&p, 0, &first}}, "[a0b1] p0 "},
        {"the channels change", {{&a, 0, &first}, {&b, 0, &second}}, "a0 b0 "},
        {"particles drawn as meshes never batch", {{&meshParticles, 0, &first}, {&meshParticles, 1, &first}}, "m0 m1 "},
        {"a kind without a batched draw", {{&line, 0, &first}, {&line, 1, &first}}, "l0 l1 "},
        {"no position input", {{&a, 0, &noPosition}, {&b, 0, &noPosition}}, "a0 b0 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The string is emptied and not replaced, because the renderers hold a reference to it.
        log.clear();
        // A fresh batch renderer for each case keeps pairs of one case out of the next.
        BatchRenderer batcher;
        for (const Step& step : c.steps)
            batcher.Add(step.renderer, step.subset, step.channels, Matrix4x4f(), 0);
        // The last group has no following pair to end it, so it is drawn by this call.
        batcher.Flush();
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(batcher.GetCollectedCount(), 0u);
    }
}

TEST_F(MeshBatching, TexGenThatReadsNormalsDrawsEveryPairAtOnce)
{
    RecordingKinds kinds;
    std::string log;
    RecordingRenderer a(log, "a", kRendererMesh);
    Textures textures(*m_Device);
    TextureCombinersSetup* setup = m_Device->CreateTextureCombiners(1, textures.stages, textures.sheet);
    m_Device->SetTextureCombiners(setup, textures.sheet);
    // A sphere map takes its coordinates from the normals, and this is the state in which the
    // batch renderer must not collect pairs.
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    const ChannelAssigns channels = StandardChannels();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1, 2, 3));
    BatchRenderer batcher;
    batcher.Add(&a, 0, &channels, moved, 0);
    // The log is read without a Flush: the pair was drawn inside Add itself. The recording slots
    // are in place, so a collected pair would be missing here.
    EXPECT_EQ(log, "a0 ");
    // Element 13 is column 3, row 1 of the column-major matrix: the y of the translation (1, 2,
    // 3).
    EXPECT_FLOAT_EQ(a.m_WorldAtRender[13], 2.0f);
    batcher.Add(&a, 1, &channels, Matrix4x4f(), 0);
    EXPECT_EQ(log, "a0 a1 ");
    m_Device->DeleteTextureCombiners(setup);
}

// Two renderers share one mesh, so one draw call means they were batched and two that they were
// not. The cases separate the limits: 301 vertices with one channel are far below 900 values, so
// the vertex limit alone refuses them, while 200 vertices are below 300 and fail by 200 x 5 = 1000
// values.
TEST_F(MeshBatching, DynamicBatchLimitsCountInDeviceDrawCalls)
{
    const uint32_t fiveChannels =
        kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0 | kChannelMaskTexCoord1;
    struct Case
    {
        const char* name;
        int vertices;
        uint32_t wanted;
        int compression;
        int drawCalls;
    } cases[] = {
        {"300 vertices batch", 300, kChannelMaskVertex, 0, 1},
        {"301 vertices are drawn alone", 301, kChannelMaskVertex, 0, 2},
        {"180 vertices x 5 channels = 900 batch", 180, fiveChannels, 0, 1},
        {"200 vertices x 5 channels = 1000 are drawn alone", 200, fiveChannels, 0, 2},
        {"a compressed mesh is drawn alone", 10, kChannelMaskVertex, 1, 2},
    };
    PrepareState(*m_Device);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshPtr mesh = Disc(c.vertices, ColorRGBAf(1, 1, 1, 1));
        mesh->SetMeshCompression(c.compression);
        MeshRenderer& first = NewRenderer(*mesh);
        MeshRenderer& second = NewRenderer(*mesh);
        const std::vector<BatchInstanceData> instances = {{Placed(-0.5f, 0), &first, 0, 0},
                                                          {Placed(0.5f, 0), &second, 0, 0}};
        EXPECT_EQ(c.drawCalls, DrawCallsOf(instances, Wanting(c.wanted)));
        // The predicate must agree with what the device counted, given the vertex count that Disc
        // guarantees for the submesh.
        EXPECT_EQ(c.drawCalls == 1, MeshRenderer::IsDynamicBatchCandidate(*mesh, c.wanted, uint32_t(c.vertices)));
    }
    // A mesh without indices is no candidate, whatever its size.
    MeshPtr empty = NewMesh();
    const Vector3f three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    empty->SetVertices(three, 3);
    EXPECT_FALSE(MeshRenderer::IsDynamicBatchCandidate(*empty, kChannelMaskVertex, 3));
}

TEST_F(MeshBatching, StaticRunEndsAtTheDevicesIndexCapacity)
{
    // One combined mesh of five submeshes of 12288 indices each: four fill 49152 exactly.
    std::vector<Vector3f> positions = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0, 0.1f, 0}};
    MeshPtr combined = NewTriangleMesh(positions, {0, 1, 2});
    combined->SetSubMeshCount(5);
    std::vector<uint32_t> indices;
    // 4096 triangles make 12288 indices. The same small triangle is repeated, so the index count
    // grows while the mesh keeps three vertices.
    for (int t = 0; t < 4096; ++t)
        indices.insert(indices.end(), {0u, 1u, 2u});
    for (size_t s = 0; s < 5; ++s)
        ASSERT_TRUE(combined->SetIndices(indices.data(), indices.size(), s, kMeshTopologyTriangles));
    PrepareState(*m_Device);
    std::vector<BatchInstanceData> instances;
    for (uint32_t s = 0; s < 5; ++s)
    {
        MeshRenderer& renderer = NewRenderer(*combined);
        // Each renderer draws one submesh of the combined mesh. The subset index gives it the
        // static batch handle asserted below, without which the test would not exercise the static
        // path.
        renderer.SetSubsetIndices({s});
        ASSERT_NE(0, renderer.GetStaticBatchHandle());
        instances.push_back({Matrix4x4f(), &renderer, int(s), 0});
    }
    const ChannelAssigns channels = Wanting(kChannelMaskVertex);
    std::vector<BatchInstanceData> four(instances.begin(), instances.begin() + 4);
    EXPECT_EQ(1, DrawCallsOf(four, channels));
    // Reads the statistics of the call just above; the next DrawCallsOf resets them.
    EXPECT_EQ(1, m_Device->GetFrameStats().GetDraw().batches);
    // The fifth would pass the capacity: it starts a run of its own, drawn alone.
    EXPECT_EQ(2, DrawCallsOf(instances, channels));
    // The fifth instance is not counted as batched, so this stays at 4.
    EXPECT_EQ(4, m_Device->GetFrameStats().GetDraw().batchedDrawCalls);
}

TEST_F(MeshBatching, BatchedAndOneByOnePicturesAreEqual)
{
    // Twelve discs of their own colours in a grid, some uniformly scaled, and a two-submesh mesh
    // drawn with three materials (subsets 0, 1, 1 after the clamp).
    std::vector<MeshPtr> meshes;
    std::vector<BatchInstanceData> instances;
    struct Placement
    {
        float x, y;
        ColorRGBAf color;
    };
    std::vector<Placement> placements;
    for (int i = 0; i < 12; ++i)
    {
        // i % 4 is the column and i / 4 the row. Disc 0 lies at (-0.75, -0.75) in (0, 0, 1) and
        // disc 11 at (0.75, 0.25) in (1, 1, 0).
        const Placement place = {-0.75f + 0.5f * float(i % 4), -0.75f + 0.5f * float(i / 4),
                                 ColorRGBAf(float(i % 4) / 3.0f, float(i / 4) / 2.0f, 1.0f - float(i) / 11.0f, 1)};
        placements.push_back(place);
        meshes.push_back(Disc(20, place.color, 0.12f));
        MeshRenderer& renderer = NewRenderer(*meshes.back());
        instances.push_back({Placed(place.x, place.y), &renderer, 0, 0});
    }
    MeshPtr twoParts = Disc(8, ColorRGBAf(1, 1, 1, 1), 0.1f);
    twoParts->SetSubMeshCount(2);
    // Both triangles start at the disc's centre but cover different parts of it, so a wrong subset
    // would change the picture.
    const uint32_t lower[3] = {0, 1, 2}, upper[3] = {0, 4, 5};
    ASSERT_TRUE(twoParts->SetIndices(lower, 3, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(twoParts->SetIndices(upper, 3, 1, kMeshTopologyTriangles));
    MeshRenderer& parts = NewRenderer(*twoParts);
    // The mesh sits at y = 0.85, above the top row of discs at 0.25, and so stays clear of the
    // pixels sampled below.
    for (int material = 0; material < 3; ++material)
        instances.push_back({Placed(0.6f, 0.85f), &parts, material, 0});

    const ChannelAssigns channels = Wanting(kPositionColor);
    PrepareState(*m_Device);
    EXPECT_EQ(1, DrawCallsOf(instances, channels));
    // Counts instances and not device calls: twelve discs and three draws of the two-part mesh.
    EXPECT_EQ(15, m_Device->GetFrameStats().GetDraw().batchedDrawCalls);
    // Read back before the second round draws into the same target.
    const std::vector<uint8_t> batched = ReadPicture();

    // Each disc's centre pixel shows its colour, wherever the placement puts it.
    for (const Placement& place : placements)
    {
        // Maps -1..1 to 0..64, so -0.75 gives pixel 8. The pixel's middle then lies half a pixel
        // right of and above the disc's centre, at 45 degrees, outside the disc's open wedge of 18
        // degrees either side of +x.
        const int px = int((place.x * 0.5f + 0.5f) * 64), py = int((place.y * 0.5f + 0.5f) * 64);
        const uint8_t* pixel = &batched[size_t(py * 64 + px) * 4];
        // Adding 0.5 rounds to the nearest byte: 0.5 x 255 = 127.5 becomes 128.
        const uint8_t expected[3] = {uint8_t(place.color.r * 255 + 0.5f), uint8_t(place.color.g * 255 + 0.5f),
                                     uint8_t(place.color.b * 255 + 0.5f)};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[c], pixel[c], 1) << "disc at " << place.x << ", " << place.y << " channel " << c;
    }

    PrepareState(*m_Device);
    m_Device->ResetFrameStats();
    DrawOneByOne(instances, channels);
    // The reference round must really draw each instance by itself; otherwise the comparison would
    // set one batch against another.
    EXPECT_EQ(15, m_Device->GetFrameStats().GetDraw().drawCalls);
    const std::vector<uint8_t> single = ReadPicture();
    int differing = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        differing += std::abs(int(batched[i]) - int(single[i])) > 1;
    EXPECT_EQ(0, differing);
}

TEST_F(MeshBatching, FiveHundredBoxesThroughTheBatchRendererTakeFewerThanThirtyDrawCalls)
{
    // With an empty slot the pairs would be drawn singly and the count below would fail with less
    // to go on.
    ASSERT_NE(nullptr, BatchRenderer::GetBatchedDraw(kRendererMesh)) << "the mesh renderer class installs its batched draw";
    // A 24-vertex box, the size of the data-built one.
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    for (int face = 0; face < 6; ++face)
    {
        // Faces 0 and 1 lie on x, 2 and 3 on y, 4 and 5 on z, the odd ones on the positive side.
        // Corners are not shared between faces, which gives 6 x 4 = 24 vertices.
        const int axis = face / 2;
        const float sign = face % 2 ? 1.0f : -1.0f;
        const uint32_t base = uint32_t(positions.size());
        for (int corner = 0; corner < 4; ++corner)
        {
            Vector3f p;
            p[axis] = sign;
            // The corner's two bits choose the signs on the other two axes. Face 3, corner 2 has
            // axis 1 and sign 1, so it becomes (1, 1, -1) before the scale.
            p[(axis + 1) % 3] = corner & 1 ? 1.0f : -1.0f;
            p[(axis + 2) % 3] = corner & 2 ? 1.0f : -1.0f;
            positions.push_back(p * 0.02f);
        }
        // Two triangles share the edge between corners 1 and 2, which makes 36 indices for the
        // box.
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    MeshPtr box = NewTriangleMesh(positions, indices);
    std::vector<ColorRGBAf> colors(positions.size(), ColorRGBAf(0.2f, 0.8f, 0.4f, 1));
    box->SetColors(colors.data(), colors.size());
    std::vector<BatchInstanceData> instances;
    for (int i = 0; i < 500; ++i)
    {
        MeshRenderer& renderer = NewRenderer(*box);
        // 25 columns and 20 rows, ending at (0.85, 0.855). The boxes are 0.04 wide and the steps
        // 0.075 and 0.095, so they do not overlap.
        instances.push_back({Placed(-0.95f + 0.075f * float(i % 25), -0.95f + 0.095f * float(i / 25)), &renderer, 0, 0});
    }
    const ChannelAssigns channels = Wanting(kPositionColor);
    PrepareState(*m_Device);
    m_Device->ResetFrameStats();
    BatchRenderer batcher;
    // Add takes the address of the channels, and the same one for each box, so the assignment must
    // stay alive until Flush.
    for (const BatchInstanceData& instance : instances)
        batcher.Add(instance.renderer, 0, &channels, instance.xform, instance.xformType);
    batcher.Flush();
    // At most 29 calls for 500 boxes means more than 17 boxes to a call on average.
    EXPECT_LT(m_Device->GetFrameStats().GetDraw().drawCalls, 30);
    const std::vector<uint8_t> batched = ReadPicture();
    // The first box sits at (-0.95, -0.95): pixel (1, 1).
    EXPECT_NEAR(204, batched[size_t(1 * 64 + 1) * 4 + 1], 1);

    PrepareState(*m_Device);
    DrawOneByOne(instances, channels);
    // The pictures must match byte for byte here, without the tolerance of 1 that the disc test
    // allows.
    EXPECT_EQ(batched, ReadPicture());
}
