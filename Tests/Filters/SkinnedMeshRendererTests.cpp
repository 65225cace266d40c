// SkinnedMeshRenderer: visible renderers are skinned once per frame into their own vertex buffer,
// with the vertices a plain blend-and-transform loop gives for 1, 2 and 4 bones; invisible ones are
// not skinned but keep bounds that follow their bones; blend shapes widen the bounds; bad bone data
// is refused with one error and nothing is skinned.
#include "MeshTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/SkinJob.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// A vertex buffer in memory: keeps the streams it is given and lets stream 0 be mapped, so a test
// reads what skinning wrote.
class MemoryVBO : public VBO
{
public:
    // Layout and vertex count are taken on every call, bytes only when a buffer comes with it. An
    // upload without data therefore still raises vertexUploads while the old contents stay.
    void UpdateVertexData(const VertexBufferData& data) override
    {
        ++vertexUploads;
        std::memcpy(streams, data.streams, sizeof(streams));
        vertexCount = data.vertexCount;
        if (data.buffer != nullptr)
            bytes.assign(data.buffer, data.buffer + data.bufferSize);
    }
    void UpdateIndexData(const IndexBufferData& data) override { indexCount = data.count; }
    void DrawVBO(const ChannelAssigns&, uint32_t, uint32_t count, int, uint32_t, uint32_t) override
    {
        drawnIndices.push_back(count);
    }
    void DrawCustomIndexed(const ChannelAssigns&, const uint16_t*, uint32_t, int, uint32_t, uint32_t, uint32_t) override {}
    // Hands out a pointer straight into bytes, so what skinning writes is there at once and
    // unmapping has nothing to do. Only successful maps are counted, which lets the tests read
    // maps as the number of times the buffer was skinned.
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override
    {
        if (refuseMap || bytes.empty())
            return false;
        ++maps;
        out.buffer = bytes.data() + streams[stream].offset;
        out.channelMask = streams[stream].channelMask;
        out.stride = streams[stream].stride;
        out.vertexCount = vertexCount;
        return true;
    }
    void UnmapVertexStream(unsigned) override {}
    bool IsVertexBufferLost() const override { return false; }
    bool IsVertexBufferEmpty() const override { return bytes.empty(); }
    int GetRuntimeMemorySize() const override { return int(bytes.size()); }

    // Stream 0 vertex v, float k.
    float Stream0Float(int v, int k) const
    {
        float value;
        // k counts floats from the start of the vertex. With positions, normals and tangents in a
        // 40-byte stride, k = 3 is the normal's x at byte 12 and k = 9 is the tangent's w at byte
        // 36. Copying with memcpy avoids any alignment demand on the byte vector.
        std::memcpy(&value, bytes.data() + streams[0].offset + size_t(v) * streams[0].stride + 4 * size_t(k), 4);
        return value;
    }
    Vector3f Position(int v) const { return Vector3f(Stream0Float(v, 0), Stream0Float(v, 1), Stream0Float(v, 2)); }
    // Holds only when three float normals directly follow the position in stream 0; nothing here
    // checks the channel mask.
    Vector3f Normal(int v) const { return Vector3f(Stream0Float(v, 3), Stream0Float(v, 4), Stream0Float(v, 5)); }

    std::vector<uint8_t> bytes;
    StreamInfo streams[kMaxVertexStreams];
    int vertexCount = 0, indexCount = 0, vertexUploads = 0, maps = 0;
    bool refuseMap = false;
    std::vector<uint32_t> drawnIndices;
};

// Replaces only buffer creation, so that each buffer made through this device is a MemoryVBO.
// BufferOf's static_cast depends on that.
class MemoryGfxDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBO() override
    {
        MemoryVBO* vbo = MIREL_NEW(MemoryVBO, kMemGfxDevice)();
        RegisterVBO(*vbo);
        return vbo;
    }
};

const int kVertexCount = 6;

class SkinnedMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    // Objects go first, while their meshes and the device still exist, because destroying a
    // renderer may still reach both. The device is unset last, before the m_Device member itself
    // is destroyed with the fixture.
    void TearDown() override
    {
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
        m_Meshes.clear();
        SetGfxDevice(nullptr);
    }
    // Only objects without a parent are recorded for TearDown; a child is left to be destroyed
    // along with its root.
    GameObject& NewObject(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = &CreateGameObjectWithTransform(name);
        if (parent != nullptr)
            gameObject->QueryComponent<Transform>()->SetParent(parent);
        else
            m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    // Builds a body with boneCount child bones and gives the renderer its bones before its mesh. A
    // null mesh and a count of 0 are both accepted, and tests use them for the empty cases.
    SkinnedMeshRenderer& NewRenderer(Mesh* mesh, int boneCount)
    {
        GameObject& body = NewObject("Body");
        Transform& root = *body.QueryComponent<Transform>();
        // The root is moved and turned away from the origin so that skinning which forgets the
        // inverse root matrix gives visibly different positions.
        root.SetLocalPosition(Vector3f(1.0f, -2.0f, 0.5f));
        root.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.4f));
        SkinnedMeshRenderer* renderer =
            static_cast<SkinnedMeshRenderer*>(AddComponent(body, SkinnedMeshRenderer::GetClassIDStatic()));
        EXPECT_NE(nullptr, renderer);
        dynamic_array<PPtr<Transform>> bones;
        for (int b = 0; b < boneCount; ++b)
        {
            Transform& bone = *NewObject("Bone", &root).QueryComponent<Transform>();
            // Each bone gets its own position, rotation and scale, so mixing two of them up shows
            // in the result. Bone 1, for example, sits at (0.3, 2, -0.5), is turned by 0.8 radians
            // and is scaled by (1.1, 1, 0.95).
            bone.SetLocalPosition(Vector3f(0.3f * float(b), 1.0f + float(b), -0.5f * float(b)));
            bone.SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1.0f, float(b), 0.5f)), 0.3f + 0.5f * float(b)));
            bone.SetLocalScale(Vector3f(1.0f + 0.1f * float(b), 1.0f, 1.0f - 0.05f * float(b)));
            bones.push_back(PPtr<Transform>(bone.GetInstanceID()));
        }
        renderer->SetBones(bones);
        renderer->SetMesh(mesh);
        return *renderer;
    }
    // A mesh of kVertexCount vertices with normals and tangents, one triangle list, the given bind
    // poses and random influences over them.
    Mesh& SkinMesh(int bindPoseCount, unsigned seed = 7)
    {
        // A fixed seed repeats the same mesh from run to run. The distributions may give other
        // numbers with another standard library, so tests compute their expected values from the
        // mesh instead of storing them.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f), weight(0.05f, 1.0f);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        for (int v = 0; v < kVertexCount; ++v)
        {
            positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
            // The constant z of 1 keeps the vector from having zero length before it is
            // normalised.
            normals.push_back(Normalize(Vector3f(coordinate(random), coordinate(random), 1.0f)));
            // The w sign alternates from vertex to vertex, so a skinning loop that wrote one
            // constant sign would be caught.
            tangents.push_back(Vector4f(1.0f, coordinate(random), 0.0f, v % 2 == 0 ? 1.0f : -1.0f));
        }
        MeshPtr mesh = NewTriangleMesh(positions, {0, 1, 2, 3, 4, 5});
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetTangents(tangents.data(), tangents.size());
        std::vector<Matrix4x4f> poses;
        for (int b = 0; b < bindPoseCount; ++b)
        {
            Matrix4x4f pose;
            pose.SetTRS(Vector3f(0.1f * float(b), -1.0f, 0.2f), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.2f * float(b)),
                        Vector3f(1.0f, 1.0f, 1.0f));
            poses.push_back(pose);
        }
        mesh->SetBindposes(poses.data(), poses.size());
        std::vector<BoneInfluence> influences(kVertexCount);
        for (int v = 0; v < kVertexCount; ++v)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // Weights start at 0.05, so the sum of four is at least 0.2 and the division below
                // cannot be by zero. The same holds for the sum of the first two in
                // ReferencePositions.
                influences[size_t(v)].weight[k] = weight(random);
                sum += influences[size_t(v)].weight[k];
                // Indices run on from the vertex number and wrap: with 3 bind poses vertex 1 gets
                // bones 1, 2, 0, 1. A bone may thus appear twice in one vertex. The test for 0
                // avoids a modulo by zero.
                influences[size_t(v)].boneIndex[k] = bindPoseCount > 0 ? int((v + k) % bindPoseCount) : 0;
            }
            for (int k = 0; k < 4; ++k)
                influences[size_t(v)].weight[k] /= sum;
        }
        EXPECT_TRUE(mesh->SetBoneWeights(influences.data(), influences.size()));
        m_Meshes.push_back(std::move(mesh));
        // The reference is to the mesh the pointer owns, not to the vector's element, so it stays
        // valid when later meshes make the vector grow.
        return *m_Meshes.back();
    }
    static MemoryVBO* BufferOf(const SkinnedMeshRenderer& renderer)
    {
        // A null buffer stays null through the cast, so callers can test the result for a renderer
        // that has none yet.
        return static_cast<MemoryVBO*>(renderer.GetVertexBuffer());
    }

    // The plain loop the kernels must agree with: each vertex through the weighted sum of
    // inverse(root position and rotation) x bone x bind pose.
    static std::vector<Vector3f> ReferencePositions(SkinnedMeshRenderer& renderer, Mesh& mesh, int bonesPerVertex,
                                                    bool normals)
    {
        // Results are relative to the root's position and rotation only. Any scale of the root
        // stays in the vertices, and the tests that need world positions apply the matching
        // no-scale matrix.
        const Matrix4x4f base = renderer.GetRootTransform()->GetWorldToLocalMatrixNoScale();
        std::vector<Matrix4x4f> skin;
        for (size_t b = 0; b < renderer.GetBones().size(); ++b)
            skin.push_back(base * renderer.GetBones()[b].Get()->GetLocalToWorldMatrix() * mesh.GetBindposes()[b]);
        std::vector<Vector3f> in(mesh.GetVertexCount());
        if (normals)
            mesh.GetNormals(in.data());
        else
            mesh.GetVertices(in.data());
        std::vector<Vector3f> out;
        for (size_t v = 0; v < in.size(); ++v)
        {
            const BoneInfluence& influence = mesh.GetBoneWeights()[v];
            // Works on a copy of the weights, since using fewer than four influences means
            // rescaling them to sum to 1. Weights 0.4, 0.3, 0.2, 0.1 become 1 for one bone, about
            // 0.571 and 0.429 for two, and stay as they are for four. The first influences are
            // taken as stored, without looking for the largest.
            float w[4] = {influence.weight[0], influence.weight[1], influence.weight[2], influence.weight[3]};
            int count = bonesPerVertex;
            if (count == 1)
                w[0] = 1.0f;
            else if (count == 2)
            {
                const float sum = w[0] + w[1];
                w[0] /= sum;
                w[1] /= sum;
            }
            Vector3f result(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
            {
                const Matrix4x4f& m = skin[size_t(influence.boneIndex[k])];
                // Normals go through MultiplyVector3, which leaves out the translation. The
                // blended normal is not brought back to unit length, so the comparison also covers
                // its length.
                result += (normals ? m.MultiplyVector3(in[v]) : m.MultiplyPoint3(in[v])) * w[k];
            }
            out.push_back(result);
        }
        return out;
    }

    MemoryGfxDevice m_Device;
    std::vector<int> m_Created;
    // Keeps the meshes alive until TearDown has destroyed the renderers that use them.
    std::vector<MeshPtr> m_Meshes;
};
} // namespace

TEST_F(SkinnedMeshTest, VisibleRendererIsSkinnedByTheFrameBatchAsThePlainLoopSays)
{
    for (int bonesPerVertex : {1, 2, 4})
    {
        SCOPED_TRACE(bonesPerVertex);
        // Every pass builds a new mesh and renderer, so no buffer or skinned state carries over
        // from the previous bone count.
        Mesh& mesh = SkinMesh(3);
        SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 3);
        renderer.SetQuality(bonesPerVertex);
        renderer.HandleBecameVisible();
        ASSERT_TRUE(renderer.IsInActiveList());

        LogCapture log;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
        EXPECT_TRUE(log.NothingLogged());
        // Exactly one entry is expected even on later passes, because each pass ends by taking its
        // renderer out of the active list.
        ASSERT_EQ(1u, SkinnedMeshRenderer::GetLastBatch().size());
        MemoryVBO* vbo = BufferOf(renderer);
        ASSERT_NE(nullptr, vbo);
        EXPECT_EQ(kStreamModeDynamic, vbo->GetVertexStreamMode(0));
        // Three floats of position, three of normal and four of tangent: 12 + 12 + 16 = 40 bytes.
        // The float offsets used by Normal and Stream0Float below rely on this.
        ASSERT_EQ(40, int(vbo->streams[0].stride)) << "positions, normals and tangents in the skinned stream";

        const std::vector<Vector3f> positions = ReferencePositions(renderer, mesh, bonesPerVertex, false);
        const std::vector<Vector3f> normals = ReferencePositions(renderer, mesh, bonesPerVertex, true);
        std::vector<Vector4f> tangents(kVertexCount);
        mesh.GetTangents(tangents.data());
        for (int v = 0; v < kVertexCount; ++v)
        {
            SCOPED_TRACE(v);
            EXPECT_TRUE(CompareApproximately(positions[size_t(v)], vbo->Position(v), 1e-4f));
            EXPECT_TRUE(CompareApproximately(normals[size_t(v)], vbo->Normal(v), 1e-4f));
            EXPECT_EQ(tangents[size_t(v)].w, vbo->Stream0Float(v, 9)) << "the handedness sign is copied";
        }
        renderer.HandleBecameInvisible();
        EXPECT_FALSE(renderer.IsInActiveList());
    }
}

// Follows the map count through one renderer's life: 1 after the first draw, 2 after the batch,
// still 2 after the next draw, 3 once the mesh has changed.
TEST_F(SkinnedMeshTest, ABatchSkinnedRendererIsNotSkinnedAgainWhenDrawn)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    const ChannelAssigns channels = Reading(kChannelMaskVertex | kChannelMaskNormal);

    // Visible during this frame's culling, after the batch: skinned on demand at its first draw.
    renderer.HandleBecameVisible();
    renderer.Render(0, channels);
    MemoryVBO* vbo = BufferOf(renderer);
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ(1, vbo->maps);
    ASSERT_EQ(1u, vbo->drawnIndices.size());
    EXPECT_EQ(6u, vbo->drawnIndices[0]);

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(2, vbo->maps);
    // Taken after the batch, so the check after the next draw sees only uploads caused by that
    // draw.
    const int uploads = vbo->vertexUploads;
    renderer.Render(0, channels);
    EXPECT_EQ(2, vbo->maps) << "the frame's batch already skinned it";
    EXPECT_EQ(uploads, vbo->vertexUploads) << "only stream 0 is rewritten per frame";

    const Vector3f positions[kVertexCount] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    // New positions must reach the buffer through a full upload, which is why both the upload
    // count and the map count rise at the next draw.
    mesh.SetVertices(positions, kVertexCount);
    EXPECT_TRUE(renderer.IsMeshDataChanged());
    renderer.Render(0, channels);
    EXPECT_EQ(3, vbo->maps) << "a changed mesh is uploaded and skinned again at the draw";
    EXPECT_GT(vbo->vertexUploads, uploads);
}

TEST_F(SkinnedMeshTest, InvisibleRendererIsNeverSkinnedButItsBoundsFollowTheBones)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    // Without a visible renderer the batch has nothing to skin; this setting is what makes the
    // bounds keep following the bones anyway.
    renderer.SetUpdateWhenOffscreen(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_TRUE(SkinnedMeshRenderer::GetLastBatch().empty());
    EXPECT_EQ(nullptr, renderer.GetVertexBuffer());

    const AABB before = renderer.GetWorldAABB();
    Transform* bone = renderer.GetBones()[0].Get();
    // The bone moves in the root's space, but the root is turned about y only, so 10 up locally is
    // also 10 up in the world.
    bone->SetLocalPosition(bone->GetLocalPosition() + Vector3f(0.0f, 10.0f, 0.0f));
    // Runs the pending renderer updates, so the moved bone reaches the world bounds before they
    // are read again.
    Renderer::ProcessUpdateList();
    const AABB after = renderer.GetWorldAABB();
    // The margin is 5 and not the full 10 because the old top may have belonged to bone 1's box.
    EXPECT_GT(after.GetMax().y, before.GetMax().y + 5.0f) << "bone 0's vertices moved up by 10";
    EXPECT_EQ(nullptr, renderer.GetVertexBuffer());

    // The bounds are the world boxes of the bones' vertices: every skinned vertex lies inside.
    renderer.HandleBecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    MemoryVBO* vbo = BufferOf(renderer);
    ASSERT_NE(nullptr, vbo);
    const Matrix4x4f rootToWorld = renderer.GetRootTransform()->GetLocalToWorldMatrixNoScale();
    const MinMaxAABB world(renderer.GetWorldAABB());
    for (int v = 0; v < kVertexCount; ++v)
    {
        // Skinned positions are in the root's frame without scale and must be taken to world space
        // first. Each vertex is then a weighted average, with positive weights summing to 1, of
        // points that lie in the boxes of its bones, so it cannot leave the box around them all.
        const Vector3f p = rootToWorld.MultiplyPoint3(vbo->Position(v));
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(p[k], world.m_Min[k] - 1e-4f);
            EXPECT_LE(p[k], world.m_Max[k] + 1e-4f);
        }
    }
}

TEST_F(SkinnedMeshTest, StoredBoundsComeFromTheBonesOnceAndThenStay)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    EXPECT_TRUE(renderer.IsAABBDirty());
    // The first read computes the box from the bones and clears the dirty flag; later reads return
    // the stored box.
    const AABB local = renderer.GetLocalAABB();
    EXPECT_FALSE(renderer.IsAABBDirty());
    EXPECT_GT(local.GetExtent().x, 0.0f);

    Transform* bone = renderer.GetBones()[1].Get();
    // A shift of 50 is far larger than the mesh, so a recomputed box could not pass for the stored
    // one.
    bone->SetLocalPosition(bone->GetLocalPosition() + Vector3f(50.0f, 0.0f, 0.0f));
    renderer.TransformChanged();
    EXPECT_TRUE(CompareApproximately(local, renderer.GetLocalAABB())) << "m_AABB is kept, not recomputed";

    const AABB chosen(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    renderer.SetLocalAABB(chosen);
    EXPECT_TRUE(CompareApproximately(chosen, renderer.GetLocalAABB()));
}

TEST_F(SkinnedMeshTest, BlendShapeWeightsWidenTheBoundsAndLeaveTheVerticesAlone)
{
    // A blend-shape-only mesh: no bone weights.
    MeshPtr owned = NewTriangleMesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 1, 2});
    Mesh& mesh = *owned;
    m_Meshes.push_back(std::move(owned));
    // The shapes carry only a name and box deltas, no vertex deltas. That is why the bounds grow
    // further down while the buffer must still hold the source vertices.
    MeshBlendShape grow, lift;
    grow.name = "grow";
    grow.aabbMinDelta = Vector3f(-1, 0, 0);
    grow.aabbMaxDelta = Vector3f(1, 0, 0);
    lift.name = "lift";
    lift.aabbMinDelta = Vector3f(0, 0, 0);
    lift.aabbMaxDelta = Vector3f(0, 0, 2);
    mesh.GetBlendShapesForWriting() = {grow, lift};
    mesh.ApplyVertexLayout();

    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 0);
    ASSERT_EQ(2, renderer.GetBlendShapeWeightCount());
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(0)) << "a new mesh gives weights of 0";
    {
        LogCapture log;
        // With two shapes the valid indices are 0 and 1, so 2 is the first one refused.
        renderer.SetBlendShapeWeight(2, 1.0f);
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("Array index (2) is out of bounds (size=2)", log.Entries()[0].message);
    }
    renderer.SetBlendShapeWeight(0, 0.5f);
    renderer.SetBlendShapeWeight(1, 0.25f);
    // The changed weights must be worked into the renderer's transform info before its box is
    // read: mark the transform as changed, then ask for the local box. The returned box itself is
    // not needed.
    renderer.TransformChanged();
    renderer.GetLocalAABB();
    const MinMaxAABB box(renderer.GetTransformInfo().localAABB);
    const MinMaxAABB plain(mesh.GetBounds());
    // Each delta is scaled by its shape's weight and added to the mesh's box. In x, grow gives 0.5
    // * -1 = -0.5 and 0.5 * 1 = 0.5, so -1 to 1 becomes -1.5 to 1.5. In z, lift gives 0.25 * 2 =
    // 0.5. No shape has a y delta, so y stays.
    EXPECT_NEAR(plain.m_Min.x - 0.5f, box.m_Min.x, 1e-5f);
    EXPECT_NEAR(plain.m_Max.x + 0.5f, box.m_Max.x, 1e-5f);
    EXPECT_NEAR(plain.m_Max.z + 0.5f, box.m_Max.z, 1e-5f);
    EXPECT_NEAR(plain.m_Min.y, box.m_Min.y, 1e-5f);

    renderer.HandleBecameVisible();
    renderer.Render(0, Reading(kChannelMaskVertex));
    MemoryVBO* vbo = BufferOf(renderer);
    ASSERT_NE(nullptr, vbo);
    const std::vector<Vector3f> source = VerticesOf(mesh);
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(CompareApproximately(source[size_t(v)], vbo->Position(v), 1e-6f)) << "vertex " << v;

    renderer.OnMeshDeleted();
    EXPECT_EQ(0, renderer.GetBlendShapeWeightCount());
}

TEST_F(SkinnedMeshTest, BadBoneDataIsRefusedWithOneErrorAndNothingIsSkinned)
{
    const char* const kBindPoseMessage = "Number of bind poses doesn't match number of bones in skinned mesh.";
    struct Case
    {
        const char* name;
        int bindPoses;
        int bones;
        int badIndex; // written into vertex 0's first influence unless 0
    } cases[] = {
        {"one bone fewer than the mesh uses", 3, 2, 0},
        {"a mesh without bind poses", 0, 2, 0},
        {"an index at the bone count", 2, 2, 2},
        {"a negative index", 2, 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mesh is always built with bind poses, so its influences are valid at first, and the
        // case's fault is put in afterwards. With 0 bind poses wanted, it is made with 2 and then
        // loses them.
        Mesh& mesh = SkinMesh(c.bindPoses > 0 ? c.bindPoses : 2);
        if (c.bindPoses == 0)
            mesh.SetBindposes(nullptr, 0);
        if (c.badIndex != 0)
        {
            // Changes one index in a copy and puts the whole set back, so vertex 0's first
            // influence is the only difference from a good mesh. With 2 bones the valid indices
            // are 0 and 1, which makes 2 and -1 the nearest bad values on either side.
            Mesh::BoneInfluenceContainer weights(mesh.GetBoneWeights());
            weights[0].boneIndex[0] = c.badIndex;
            mesh.AssignBoneWeightsUnchecked(weights);
        }
        SkinnedMeshRenderer& renderer = NewRenderer(&mesh, c.bones);
        renderer.HandleBecameVisible();
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // A new capture for each attempt keeps the count at 1 per attempt instead of adding
            // up.
            LogCapture log;
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
            ASSERT_EQ(1u, log.Count()) << "the message repeats at every attempt";
            EXPECT_EQ(kBindPoseMessage, log.Entries()[0].message);
        }
        EXPECT_TRUE(SkinnedMeshRenderer::GetLastBatch().empty());
        {
            // The draw tries to skin on demand and has to meet the same check as the batch, again
            // with a single error.
            LogCapture log;
            renderer.Render(0, Reading(kChannelMaskVertex));
            ASSERT_EQ(1u, log.Count());
            EXPECT_EQ(kBindPoseMessage, log.Entries()[0].message);
        }
        // A refused renderer may or may not have a buffer; only a buffer that exists can be asked
        // what was drawn.
        if (MemoryVBO* vbo = BufferOf(renderer))
        {
            EXPECT_TRUE(vbo->drawnIndices.empty()) << "a draw that needed a skin draws nothing";
        }
        // Taken out of the active list, or the next case's batch would try this renderer too and
        // log a second error.
        renderer.HandleBecameInvisible();
    }
}

TEST_F(SkinnedMeshTest, AMeshWithoutSkinOrBlendShapesIsNotDrawn)
{
    MeshPtr owned = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // The raw pointer is taken before the mesh is moved into m_Meshes, since owned is empty after
    // the move. The mesh itself does not move, so the renderer's pointer stays good.
    SkinnedMeshRenderer& renderer = NewRenderer(owned.get(), 0);
    m_Meshes.push_back(std::move(owned));
    LogCapture log;
    renderer.Render(0, Reading(kChannelMaskVertex));
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", log.Entries()[0].message);
    EXPECT_EQ(nullptr, renderer.GetVertexBuffer());
}

TEST_F(SkinnedMeshTest, MissingBonesKeepTheirBindPoseAndNoBoneAtAllSkinsNothing)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    // With one bone per vertex each position comes from a single matrix, so the expected value
    // needs no blending.
    renderer.SetQuality(1);
    dynamic_array<PPtr<Transform>> bones(renderer.GetBones());
    const int kept = bones[0].GetInstanceID();
    // An empty reference stands for a missing bone; the list keeps its length, so the bone count
    // still matches the bind poses.
    bones[1] = PPtr<Transform>();
    renderer.SetBones(bones);
    ASSERT_TRUE(renderer.SkinImmediately(kChannelMaskVertex));
    MemoryVBO* vbo = BufferOf(renderer);
    ASSERT_NE(nullptr, vbo);
    const Matrix4x4f base = renderer.GetRootTransform()->GetWorldToLocalMatrixNoScale();
    const std::vector<Vector3f> source = VerticesOf(mesh);
    for (int v = 0; v < kVertexCount; ++v)
    {
        const int bone = mesh.GetBoneWeights()[size_t(v)].boneIndex[0];
        // For the missing bone the world matrix is simply left out, as if it were the identity.
        // SkinMesh gives even vertices bone 0 first and odd ones bone 1, so both branches are
        // used.
        const Matrix4x4f m = bone == 0 ? base * renderer.GetBones()[0].Get()->GetLocalToWorldMatrix() * mesh.GetBindposes()[0]
                                       : base * mesh.GetBindposes()[1];
        EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(source[size_t(v)]), vbo->Position(v), 1e-4f)) << v;
    }

    bones[0] = PPtr<Transform>();
    renderer.SetBones(bones);
    LogCapture log;
    // With every bone missing, skinning reports failure but logs nothing, unlike a mismatch of
    // bones and bind poses.
    EXPECT_FALSE(renderer.SkinImmediately(kChannelMaskVertex));
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_NE(0, kept);
}

TEST_F(SkinnedMeshTest, BonesPerVertexComeFromTheQualityAndClampToTheKernels)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    struct Case
    {
        int quality, bonesPerVertex;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {-1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quality);
        renderer.SetQuality(c.quality);
        EXPECT_EQ(c.bonesPerVertex, renderer.GetBonesPerVertex());
        // The transform type is refreshed together with the bounds, so both calls must come before
        // the flag is read.
        renderer.TransformChanged();
        renderer.GetLocalAABB();
        // Blended matrices scale normals: the draw renormalises them.
        EXPECT_EQ(c.bonesPerVertex != 1, (renderer.GetTransformInfo().transformType & Transform::kNonUniformScaleTransform) != 0);
    }
}

TEST_F(SkinnedMeshTest, ABufferThatCannotBeMappedKeepsItsContents)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    ASSERT_TRUE(renderer.SkinImmediately(kChannelMaskVertex));
    MemoryVBO* vbo = BufferOf(renderer);
    ASSERT_NE(nullptr, vbo);
    const std::vector<uint8_t> before = vbo->bytes;
    Transform* bone = renderer.GetBones()[0].Get();
    // Moves a bone that the vertices use, so a skin that did reach the buffer would change its
    // bytes.
    bone->SetLocalPosition(bone->GetLocalPosition() + Vector3f(3.0f, 0.0f, 0.0f));
    vbo->refuseMap = true;
    // A refused map does not count as a failure: the call still returns true and the earlier pose
    // remains in the buffer.
    EXPECT_TRUE(renderer.SkinImmediately(kChannelMaskVertex));
    EXPECT_EQ(before, vbo->bytes);
}

TEST_F(SkinnedMeshTest, BakeMeshWritesThePoseInTheRenderersOwnFrame)
{
    Mesh& mesh = SkinMesh(2);
    SkinnedMeshRenderer& renderer = NewRenderer(&mesh, 2);
    renderer.SetQuality(4);
    MeshPtr target = NewMesh("Baked");
    renderer.BakeMesh(*target);
    EXPECT_EQ(nullptr, renderer.GetVertexBuffer()) << "baking makes no vertex buffer";
    ASSERT_EQ(uint32_t(kVertexCount), target->GetVertexCount());
    EXPECT_TRUE(target->GetBoneWeights().empty());
    EXPECT_EQ(mesh.GetIndexBuffer().size(), target->GetIndexBuffer().size());
    // The reference is computed in the root's frame without scale, which is the frame the baked
    // vertices must be in.
    const std::vector<Vector3f> expected = ReferencePositions(renderer, mesh, 4, false);
    const std::vector<Vector3f> baked = VerticesOf(*target);
    for (int v = 0; v < kVertexCount; ++v)
        EXPECT_TRUE(CompareApproximately(expected[size_t(v)], baked[size_t(v)], 1e-4f)) << v;

    MeshPtr untouched = NewMesh("Untouched");
    // A renderer with no mesh has nothing to bake and must leave the target as it was, with 0
    // vertices.
    SkinnedMeshRenderer& empty = NewRenderer(nullptr, 0);
    empty.BakeMesh(*untouched);
    EXPECT_EQ(0u, untouched->GetVertexCount());
}
