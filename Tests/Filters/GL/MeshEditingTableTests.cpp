// Mesh editing on a live device: what each operation marks dirty for the buffer, which messages
// it sends and which caches it drops (one table), and what unloading leaves behind.
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"

#include <cmath>

#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A triangle mesh with bone weights and primed caches, its buffer flags clean, watched by a recorder.
struct Fixture
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    // Created separately from the mesh and destroyed by hand in the destructor, whose body runs
    // before the mesh member is released.
    MeshMessageRecorder* recorder = NewRecorder();
    Fixture()
    {
        BoneInfluence weights[3];
        for (auto& w : weights)
            w.weight[0] = 1.0f;
        Matrix4x4f pose;
        mesh->SetBindposes(&pose, 1);
        mesh->SetBoneWeights(weights, 3);
        // These three requests fill the caches. Without them a row that expects a cache to be
        // dropped would pass although nothing had been there to drop.
        mesh->GetSkinInfluence(2);
        mesh->GetBoneBounds();
        mesh->GetMaxBoneIndex();
        // The setup above left the mesh dirty; this upload clears the flags so that a row sees
        // only the marks of its own operation.
        mesh->UpdateVBO(0);
        // Watching starts last, so the messages sent by the setup are not counted.
        recorder->Watch(*mesh);
    }
    ~Fixture() { DestroySingleObject(recorder); }
};
} // namespace

typedef GLES20DeviceTest MeshEditingOnDevice;

TEST_F(MeshEditingOnDevice, EachOperationMarksNotifiesAndDropsWhatItChanged)
{
    const struct
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; their input comes from
        // namespace scope or from their own bodies.
        void (*run)(Mesh&);
        bool verticesDirty, indicesDirty;
        // Exact message counts and not flags: an operation that notifies twice fails a row that
        // expects 1.
        int modified, boundsChanged;
        // True means the cache must be gone afterwards, which is why the checks compare the
        // negated value with what the mesh still has.
        bool skinCachesDropped, boneBoxesDropped;
    } cases[] = {
        {"SetVertices, same count", [](Mesh& m) { m.SetVertices(kTriangle.data(), 3); }, true, false, 1, 0, false, true},
        {"SetVertices, new count",
         [](Mesh& m) {
             // A fourth vertex changes the count, which also costs the skin caches and sends a
             // bounds message. With the same count only the bone boxes go, as they depend on the
             // positions.
             const std::vector<Vector3f> more = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}};
             m.SetVertices(more.data(), 4);
         },
         true, false, 1, 1, true, true},
        {"SetNormals",
         [](Mesh& m) {
             const Vector3f n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
             m.SetNormals(n, 3);
         },
         true, false, 1, 0, false, false},
        {"RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); }, true, false, 1, 0, false, false},
        {"SetIndices",
         [](Mesh& m) {
             const uint32_t i[3] = {2, 1, 0};
             m.SetIndices(i, 3, 0, kMeshTopologyTriangles);
         },
         false, true, 1, 1, false, true},
        {"SetSubMeshCount growing", [](Mesh& m) { m.SetSubMeshCount(2); }, false, false, 0, 1, false, false},
        {"Clear", [](Mesh& m) { m.Clear(true); }, true, true, 1, 0, true, true},
        {"RecalculateBounds", [](Mesh& m) { m.RecalculateBounds(); }, false, false, 0, 1, false, false},
        {"SetBounds", [](Mesh& m) { m.SetBounds(AABB()); }, false, false, 0, 1, false, false},
        {"SetBoneWeights",
         [](Mesh& m) {
             BoneInfluence w[3];
             m.SetBoneWeights(w, 3);
         },
         false, false, 1, 0, true, true},
        {"SetBindposes",
         [](Mesh& m) {
             // New bind poses are expected to pass without a trace: no dirty flag, no message and
             // both kinds of cache kept.
             Matrix4x4f p[1];
             m.SetBindposes(p, 1);
         },
         false, false, 0, 0, false, false},
        {"CopyTransformed",
         [](Mesh& m) {
             MeshPtr source = NewTriangleMesh(kTriangle, {0, 1, 2});
             m.CopyTransformed(*source, Matrix4x4f());
         },
         true, true, 1, 0, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps flags, counts and caches from carrying over to the
        // next.
        Fixture f;
        LogCapture capture;
        c.run(*f.mesh);
        EXPECT_TRUE(capture.NothingLogged());
        EXPECT_EQ(c.verticesDirty, f.mesh->AreVerticesDirty());
        EXPECT_EQ(c.indicesDirty, f.mesh->AreIndicesDirty());
        EXPECT_EQ(c.modified, f.recorder->modified);
        EXPECT_EQ(c.boundsChanged, f.recorder->boundsChanged);
        EXPECT_EQ(!c.skinCachesDropped, f.mesh->HasSkinCaches());
        EXPECT_EQ(!c.boneBoxesDropped, f.mesh->HasBoneBoundsCache());
    }
}

TEST_F(MeshEditingOnDevice, UnloadTellsUsersAndLeavesTheBufferToBeRebuiltInFull)
{
    Fixture f;
    // Without a buffer beforehand, finding none after the cleanup would prove nothing.
    ASSERT_NE(nullptr, f.mesh->GetSharedVBO());
    f.mesh->MainThreadCleanup();
    EXPECT_EQ(1, f.recorder->deleted);
    EXPECT_EQ(nullptr, f.mesh->GetSharedVBO());
    EXPECT_TRUE(f.mesh->AreVerticesDirty());
    EXPECT_TRUE(f.mesh->AreIndicesDirty());
    // The channel mask is emptied together with the buffer it described, and both flags are set,
    // so nothing of the old upload is taken as still present.
    EXPECT_EQ(0u, f.mesh->GetVBOChannels());
}
