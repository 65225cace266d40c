// Collision data of meshes: triangle extraction over mixed submeshes, welding, the refusals, the
// one-triangle doubling, flipped normals for mirrored colliders, the shared kit mesh made once,
// pre-cooking while loading, and a cooked ground that a ray hits.
#include "Tests/Filters/DataBuiltMeshSupport.h"

#include <cmath>

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxCooking.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Platform/PhysicsKit/NxShape.h"
#include "Platform/PhysicsKit/NxTriangleMesh.h"
#include "Runtime/Utilities/Vector2.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <memory>

namespace
{
// TestSDK goes into the slot as a plain function without arguments and cannot see the fixture, so
// the SDK sits at file scope: SetUp creates it, tests make scenes from it, TearDown nulls it
// again.
NxPhysicsSDK* s_SDK = nullptr;
NxPhysicsSDK* TestSDK()
{
    return s_SDK;
}

class CollisionMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_SDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
        ASSERT_NE(nullptr, s_SDK);
        m_SDKSlot.reset(new ScopedSlot(&GetCollisionMeshSDKFunction, &SetCollisionMeshSDKFunction, &TestSDK));
    }
    void TearDown() override
    {
        m_Meshes.clear();  // kit meshes are released before the SDK goes
        // The slot object goes before the SDK is released, because the function it installed
        // returns s_SDK.
        m_SDKSlot.reset();
        s_SDK->release();
        s_SDK = nullptr;
    }
    // Takes ownership until TearDown and returns the mesh itself. The reference survives growth of
    // the vector, which moves the pointers and not the meshes they point to.
    Mesh& Keep(MeshPtr mesh)
    {
        m_Meshes.push_back(std::move(mesh));
        return *m_Meshes.back();
    }
    std::vector<MeshPtr> m_Meshes;
    std::unique_ptr<ScopedSlot> m_SDKSlot;
};

// Reads the triangle the kit made back as indices into its vertices.
std::vector<uint32_t> KitIndices(const NxTriangleMesh& mesh)
{
    // The kit's index array is flat, three entries to a triangle. Copying it into a vector lets
    // two meshes be compared by value.
    return std::vector<uint32_t>(mesh.getIndices(), mesh.getIndices() + mesh.getTriangleCount() * 3);
}
} // namespace

TEST_F(CollisionMeshTest, TriangleAndStripSubmeshesExtractIntoOneWeldedList)
{
    // A quad as triangles, and a second quad whose four corners are new vertices at the same places.
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                   {0, 1, 2});
    // Submesh 1 must exist before SetIndices can fill it. Submesh 0 keeps its triangle 0, 1, 2.
    mesh->SetSubMeshCount(2);
    const uint32_t strip[4] = {4, 5, 6, 7};
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 1, kMeshTopologyTriangleStrip));
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles;
    dynamic_array<int32_t> remap;
    ASSERT_TRUE(ExtractCollisionData(*mesh, positions, triangles, remap));
    EXPECT_EQ(4u, positions.size());
    // The strip 4, 5, 6, 7 gives triangles (4, 5, 6) and (6, 5, 7), the second with its first and
    // last corners swapped to keep the winding. Welded, they read (0, 1, 3) and (3, 1, 2), after
    // the first submesh's (0, 1, 2).
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 1, 3, 3, 1, 2};
    EXPECT_EQ(expected, std::vector<uint16_t>(triangles.begin(), triangles.end()));
    // One entry per source vertex, holding its welded index. Vertex 6 lies at (0, 1, 0) like
    // vertex 3, and vertex 7 at (1, 1, 0) like vertex 2, so the tail reads 3, 2 and not 2, 3.
    const std::vector<int32_t> expectedRemap = {0, 1, 2, 3, 0, 1, 3, 2};
    EXPECT_EQ(expectedRemap, std::vector<int32_t>(remap.begin(), remap.end()));
}

TEST_F(CollisionMeshTest, ExtractionRefusalsLogWhatIsMissing)
{
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles;
    dynamic_array<int32_t> remap;
    {
        MeshPtr empty = NewMesh();
        // The capture starts after the mesh is built, so it counts just what the extraction logs.
        // A mesh without data is refused silently, unlike the two cases below.
        LogCapture capture;
        EXPECT_FALSE(ExtractCollisionData(*empty, positions, triangles, remap));
        EXPECT_TRUE(capture.NothingLogged());
    }
    {
        MeshPtr lines = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        const uint32_t line[2] = {0, 1};
        ASSERT_TRUE(lines->SetIndices(line, 2, 0, kMeshTopologyLines));
        LogCapture capture;
        EXPECT_FALSE(ExtractCollisionData(*lines, positions, triangles, remap));
        EXPECT_TRUE(capture.ExactlyOneError("Failed to extract collision data: non-triangle mesh."));
        // Asked after the error count, so that whatever this call logs cannot disturb
        // ExactlyOneError.
        EXPECT_EQ(nullptr, lines->GetSharedTriangleMesh());
    }
    {
        MeshPtr freed = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        freed->GetVertexDataForWriting().FreeData();
        LogCapture capture;
        EXPECT_FALSE(ExtractCollisionData(*freed, positions, triangles, remap));
        EXPECT_TRUE(capture.ExactlyOneError(
            "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"));
    }
}

TEST_F(CollisionMeshTest, OneTriangleCooksAsTwoAndMirroredCollidersFlipTheirWinding)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    NxTriangleMesh* shared = mesh->GetSharedTriangleMesh();
    ASSERT_NE(nullptr, shared);
    // One source triangle comes back as two from the kit, so a triangle count read here is not
    // always the mesh's own.
    EXPECT_EQ(2u, shared->getTriangleCount());
    EXPECT_EQ(shared, mesh->GetSharedTriangleMesh());  // made once, then shared

    Matrix4x4f mirror;
    // A single negative scale makes the determinant negative (-2 x 1 x 1), which is what makes
    // this collider mirrored.
    mirror.Get(0, 0) = -2.0f;
    CookedPhysicsMesh privateMesh = CookPhysicsMesh(*mesh, false, mirror, 4 | 2);
    ASSERT_NE(nullptr, privateMesh.triangleMesh);
    // Vertex 1 is (1, 0, 0) in the mesh, so the baked x is 1 x -2 = -2.
    EXPECT_EQ(-2.0f, privateMesh.triangleMesh->getVertices()[1].x);  // scale baked, no translation
    const std::vector<uint32_t> plain = KitIndices(*shared), flipped = KitIndices(*privateMesh.triangleMesh);
    // Positions differ through the scale anyway, so the winding is judged by the indices. The
    // check asks that the lists differ, not which order they take.
    EXPECT_NE(plain, flipped);
    // The private mesh belongs to the caller of CookPhysicsMesh and is released here by hand. The
    // shared one stays with its Mesh.
    s_SDK->releaseTriangleMesh(*privateMesh.triangleMesh);
}

TEST_F(CollisionMeshTest, ConvexHullOfABox)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                                   {0, 1, 2, 4, 5, 6});
    NxConvexMesh* hull = mesh->GetSharedConvexMesh();
    ASSERT_NE(nullptr, hull);
    // The two triangles use six of the corners; 3 and 7 are in neither. A count of 8 shows that
    // the hull is built from the vertex positions and not from the indexed ones alone.
    EXPECT_EQ(8u, hull->getVertexCount());
}

TEST_F(CollisionMeshTest, EditsAfterTheSharedMeshExistsMarkTheDataDirty)
{
    Mesh& mesh = Keep(NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}));
    const Vector3f moved[3] = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}};
    mesh.SetVertices(moved, 3);
    EXPECT_FALSE(mesh.GetCollisionMesh().IsDirty());  // nothing cooked yet
    ASSERT_NE(nullptr, mesh.GetSharedTriangleMesh());
    const Vector2f uv[3] = {};
    mesh.SetUV(0, uv, 3);
    EXPECT_FALSE(mesh.GetCollisionMesh().IsDirty());  // texture coordinates do not collide
    // These are the positions the mesh already holds: the call itself marks the data dirty,
    // without a comparison of old and new values.
    mesh.SetVertices(moved, 3);
    EXPECT_TRUE(mesh.GetCollisionMesh().IsDirty());
}

TEST_F(CollisionMeshTest, PreCookedStreamsBecomeKitMeshesWhenTheLoadAwakes)
{
    Mesh& mesh = Keep(NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 2, 1, 1, 2, 3}));
    mesh.SetMeshUsageFlags(kMeshUsagePreCookTriangles | kMeshUsagePreCookConvex);
    // The threaded awake cooks into streams. The awake on line of the main thread then turns them
    // into kit meshes and drops the triangle stream, so the two calls must come in this order.
    mesh.AwakeFromLoadThreaded();
    EXPECT_TRUE(mesh.GetCollisionMesh().HasPreCookedTriangleStream());
    EXPECT_TRUE(mesh.GetCollisionMesh().HasPreCookedConvexStream());
    mesh.AwakeFromLoad(AwakeFromLoadMode(3));
    EXPECT_TRUE(mesh.GetCollisionMesh().HasTriangleMesh());
    EXPECT_FALSE(mesh.GetCollisionMesh().HasPreCookedTriangleStream());
    // A flat quad has no volume: its failed convex cook leaves no kit mesh behind.
    EXPECT_FALSE(mesh.GetCollisionMesh().HasConvexMesh());
    EXPECT_FALSE(mesh.GetCollisionMesh().IsDirty());
    mesh.AwakeFromLoad(kDefaultAwakeFromLoad);  // an awake that is no load
    EXPECT_TRUE(mesh.GetCollisionMesh().IsDirty());
    // Drops the kit mesh while the Mesh object itself lives on until TearDown.
    mesh.MainThreadCleanup();
    EXPECT_FALSE(mesh.GetCollisionMesh().HasTriangleMesh());
}

TEST_F(CollisionMeshTest, ACookedGroundIsHitByARay)
{
    MeshPtr ground = NewTriangleMesh({{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}, {0, 2, 1, 1, 2, 3});
    NxSceneDesc sceneDesc;
    NxScene* scene = s_SDK->createScene(sceneDesc);
    ASSERT_NE(nullptr, scene);
    NxTriangleMeshShapeDesc shape;
    shape.meshData = ground->GetSharedTriangleMesh();
    ASSERT_NE(nullptr, shape.meshData);
    NxActorDesc actor;
    // The descriptor holds a pointer to the shape, so the shape must live until createActor has
    // returned.
    actor.shapes.push_back(&shape);
    ASSERT_NE(nullptr, scene->createActor(actor));
    NxRay ray;
    ray.orig = Vector3f(1, 3, 2);
    ray.dir = Vector3f(0, -1, 0);
    NxRaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit));
    // The ray starts at y = 3 above a ground at y = 0, hence a distance of 3.
    EXPECT_NEAR(3.0f, hit.distance, 1e-4f);
    EXPECT_NEAR(0.0f, hit.worldImpact.y, 1e-4f);
    // The ground spans -5 to 5, so a ray at x = 7 passes beside it.
    ray.orig = Vector3f(7, 3, 0);
    EXPECT_EQ(nullptr, scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit));
    // The scene goes before the ground, since the actor's shape refers to the kit mesh that the
    // ground owns.
    s_SDK->releaseScene(*scene);
    ground.reset();
}

TEST_F(CollisionMeshTest, TheDataBuiltGroundArrivesCookedAndARayHitsIt)
{
    std::map<std::string, MeshPtr> meshes = LoadDataBuiltMeshes();
    // Checked with count first, because operator[] would insert a null mesh under a missing name.
    ASSERT_TRUE(meshes.count("Ground")) << "build the test data first (make data)";
    Mesh& ground = *meshes["Ground"];
    EXPECT_EQ(int(kMeshUsagePreCookTriangles), ground.GetMeshUsageFlags());
    // This must precede GetSharedTriangleMesh, which would make a missing kit mesh on demand and
    // hide a failed pre-cook.
    ASSERT_TRUE(ground.GetCollisionMesh().HasTriangleMesh());  // pre-cooked while loading
    NxSceneDesc sceneDesc;
    NxScene* scene = s_SDK->createScene(sceneDesc);
    NxTriangleMeshShapeDesc shape;
    shape.meshData = ground.GetSharedTriangleMesh();
    // The numbers fit a grid of 4 x 4 cells: 5 x 5 = 25 vertices and 4 x 4 x 2 = 32 triangles.
    EXPECT_EQ(25u, shape.meshData->getVertexCount());
    EXPECT_EQ(32u, shape.meshData->getTriangleCount());
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    ASSERT_NE(nullptr, scene->createActor(actor));
    NxRay ray;
    ray.orig = Vector3f(2.3f, 4, -1.7f);
    ray.dir = Vector3f(0, -1, 0);
    NxRaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit));
    EXPECT_NEAR(4.0f, hit.distance, 1e-4f);
    // The absolute value accepts a normal facing up or down.
    EXPECT_NEAR(1.0f, std::fabs(hit.worldNormal.y), 1e-5f);
    s_SDK->releaseScene(*scene);
    meshes.clear();
}
