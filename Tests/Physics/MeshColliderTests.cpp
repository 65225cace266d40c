// Mesh colliders: the shared kit mesh of unscaled colliders and private cooks under scale, the
// convex switch, a mesh set while inactive that is never lost, no shape for a disabled collider
// or a mesh that cannot be cooked (and no retry on every move), the mesh's deletion, ray hits
// with triangle coordinates, and a box that comes to rest on a mesh-collider ground.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <cmath>
#include <memory>
#include <vector>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/UserListMessage.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/TestSupport/LogCapture.h"

// Owns the meshes its tests make and offers short ways to build a mesh and a collider that uses
// it.
class MeshColliderTest : public PhysicsTest
{
protected:
    // The base teardown goes first, so the meshes still exist while the test's objects are being
    // cleared up. Turning the order round would destroy meshes that live colliders may still use.
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
    }

    // Builds a mesh with one submesh, number 0, and puts it on the fixture's list. Tests must not
    // destroy the result themselves, or TearDown would do it a second time.
    Mesh* NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices,
                  int topology = kMeshTopologyTriangles)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetIndices(indices.data(), indices.size(), 0, topology);
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // A 20 x 20 square at y = 0 of two upward-facing triangles.
    Mesh* GroundMesh()
    {
        return NewMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
    }

    // The collider is added first and gets its mesh afterwards, so its shape comes from
    // SetSharedMesh. The object keeps its default scale, which is what lets the kit mesh be
    // shared.
    MeshCollider* MeshGround(Mesh* mesh, const char* name = "Ground")
    {
        GameObject* ground = NewObject(name);
        MeshCollider* collider = Add<MeshCollider>(*ground);
        collider->SetSharedMesh(mesh);
        return collider;
    }

    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshColliderTest, UnscaledCollidersShareTheMeshsKitMeshWhichOutlivesThem)
{
    Mesh* mesh = GroundMesh();
    MeshCollider* first = MeshGround(mesh, "First");
    MeshCollider* second = MeshGround(mesh, "Second");
    ASSERT_NE(nullptr, first->GetShape());
    ASSERT_NE(nullptr, second->GetShape());
    EXPECT_TRUE(first->UsesSharedMesh());
    EXPECT_EQ(NX_SHAPE_MESH, first->GetShape()->getType());
    // All three ways to the kit mesh must give the same pointer: two colliders of the same
    // unscaled mesh cost one cook, and the Mesh holds the result.
    NxTriangleMesh* shared = first->GetShape()->getTriangleMesh();
    EXPECT_EQ(shared, second->GetShape()->getTriangleMesh());
    EXPECT_EQ(shared, mesh->GetSharedTriangleMesh());
    // Removing one user must not release the kit mesh under the other. The ray then shows that the
    // second collider still works in the scene and is the one that is hit.
    DestroyObjectHighLevel(first->GetGameObject(), true);
    EXPECT_EQ(shared, second->GetShape()->getTriangleMesh());
    RaycastHit hit;
    EXPECT_TRUE(Manager().Raycast(Ray(Vector3f(1.0f, 5.0f, 1.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit, -1));
    EXPECT_EQ(second, hit.collider);
}

TEST_F(MeshColliderTest, AScaledColliderCooksItsOwnScaledMeshAndReCooksOnANewScale)
{
    Mesh* mesh = GroundMesh();
    GameObject* ground = NewObject("Ground");
    // Scaled before the mesh is set, so the first cook already has to take the scale into account
    // and cannot use the shared mesh.
    TransformOf(*ground).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    MeshCollider* collider = Add<MeshCollider>(*ground);
    collider->SetSharedMesh(mesh);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_FALSE(collider->UsesSharedMesh());
    const NxTriangleMesh* cooked = collider->GetShape()->getTriangleMesh();
    ASSERT_NE(nullptr, cooked);
    // The scale is cooked into the vertices: the mesh reaches 10 along x, so scale 2 gives 20 and
    // scale 3 gives 30.
    float extent = 0.0f;
    for (uint32_t i = 0; i < cooked->getVertexCount(); ++i)
        extent = std::max(extent, std::fabs(cooked->getVertices()[i].x));
    EXPECT_FLOAT_EQ(20.0f, extent);
    TransformOf(*ground).SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    ASSERT_NE(nullptr, collider->GetShape());
    // Fetched again, because the new scale replaces the private mesh and the old pointer must not
    // be used any more.
    cooked = collider->GetShape()->getTriangleMesh();
    extent = 0.0f;
    for (uint32_t i = 0; i < cooked->getVertexCount(); ++i)
        extent = std::max(extent, std::fabs(cooked->getVertices()[i].x));
    EXPECT_FLOAT_EQ(30.0f, extent);
    RaycastHit hit;
    // x = 25 lies outside the ground at scale 2 and inside it at scale 3, so a hit proves that the
    // scene uses the new cook.
    EXPECT_TRUE(Manager().Raycast(Ray(Vector3f(25.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit, -1));
}

TEST_F(MeshColliderTest, TheConvexSwitchMakesAHullThatABodyCanCarry)
{
    // A cube with sides of 1 centred on its origin, made of twelve triangles. At rest its centre
    // is therefore half a unit, plus the hull's margin, above the floor.
    Mesh* cube = NewMesh({{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                          {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},
                         {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3});
    GameObject* crate = NewObject("Crate", Vector3f(0.0f, 3.0f, 0.0f));
    MeshCollider* collider = Add<MeshCollider>(*crate);
    collider->SetConvex(true);
    collider->SetSharedMesh(cube);
    Add<Rigidbody>(*crate);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(NX_SHAPE_CONVEX, collider->GetShape()->getType());
    // The convex hull is shared through the Mesh as well, as long as the collider is unscaled.
    EXPECT_EQ(cube->GetSharedConvexMesh(), collider->GetShape()->getConvexMesh());
    EXPECT_NE(nullptr, collider->GetRigidbody());
    // One thick and centred at -0.5, so the floor's top is at y = 0.
    Add<BoxCollider>(*NewObject("Floor", Vector3f(0.0f, -0.5f, 0.0f)))->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    Step(150);
    // The kit's hulls keep a collision margin of 0.04 around their faces; the resting contact
    // sinks a skin width (the minimum penetration) into the floor.
    EXPECT_NEAR(0.54f - Manager().GetMinPenetrationForPenalty(), TransformOf(*crate).GetPosition().y, 0.01f);
}

TEST_F(MeshColliderTest, AMeshSetWhileInactiveIsNeverLostToALaterSetOfTheOldMesh)
{
    Mesh* first = GroundMesh();
    Mesh* second = NewMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}}, {0, 2, 1});
    MeshCollider* collider = MeshGround(first);
    // The starting point: the first mesh is in use. The sets below happen while inactive and
    // change only the mesh asked for.
    ASSERT_EQ(first->GetInstanceID(), collider->GetMeshInUseInstanceID());
    GameObject* ground = collider->GetGameObject();
    ground->Deactivate(kDefaultDeactivate);
    collider->SetSharedMesh(second);
    // Asks for the mesh that is still in use while another one is waiting. A setter that compared
    // only with the mesh in use would return early here and leave the second mesh waiting.
    collider->SetSharedMesh(first);
    EXPECT_EQ(first, collider->GetSharedMesh().Get());
    collider->SetSharedMesh(second);
    // Activation takes up the last mesh asked for, and the shape and the ID in use both follow it.
    ground->Activate();
    EXPECT_EQ(second, collider->GetSharedMesh().Get());
    EXPECT_EQ(second->GetInstanceID(), collider->GetMeshInUseInstanceID());
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(second->GetSharedTriangleMesh(), collider->GetShape()->getTriangleMesh());
}

TEST_F(MeshColliderTest, ADisabledColliderGetsNoShapeBackWhenItsTransformMoves)
{
    MeshCollider* collider = MeshGround(GroundMesh());
    collider->SetEnabled(false);
    EXPECT_EQ(nullptr, collider->GetShape());
    TransformOf(*collider->GetGameObject()).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // A new scale normally means a new cook, so it is tried along with the plain move. Neither may
    // bring back the shape of a disabled collider; only enabling does.
    TransformOf(*collider->GetGameObject()).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(nullptr, collider->GetShape());
    collider->SetEnabled(true);
    EXPECT_NE(nullptr, collider->GetShape());
}

TEST_F(MeshColliderTest, AMeshThatCannotBeCookedGivesNoShapeAndIsNotRetriedOnEveryMove)
{
    // Points have no triangles to cook. The scale of 2 below also sends the collider down its
    // private cooking path.
    Mesh* points = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, kMeshTopologyPoints);
    GameObject* ground = NewObject("Points");
    TransformOf(*ground).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    MeshCollider* collider = Add<MeshCollider>(*ground);
    // Must exist before the mesh is set, because that is when the failed cook is logged.
    LogCapture log;
    collider->SetSharedMesh(points);
    EXPECT_EQ(nullptr, collider->GetShape());
    EXPECT_TRUE(collider->HasFailedToCook());
    const size_t errors = log.Count();
    EXPECT_GE(errors, 1u) << "the extraction names the mesh";
    for (int i = 0; i < 5; ++i)
        TransformOf(*ground).SetPosition(Vector3f(float(i), 0.0f, 0.0f));
    // Another attempt would log another error, so an unchanged count shows that the failure is
    // remembered through all the moves.
    EXPECT_EQ(errors, log.Count());
    EXPECT_EQ(nullptr, collider->GetShape());

    // An empty mesh and no mesh give no shape either, silently.
    Mesh* empty = NewMesh({}, {});
    collider->SetSharedMesh(empty);
    EXPECT_EQ(nullptr, collider->GetShape());
    collider->SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(nullptr, collider->GetShape());
    // Clearing the mesh also clears the ID in use, so 0 means that no mesh is in use.
    EXPECT_EQ(0, collider->GetMeshInUseInstanceID());
}

TEST_F(MeshColliderTest, TheMeshsDeletionMessageReleasesTheShape)
{
    Mesh* mesh = GroundMesh();
    MeshCollider* collider = MeshGround(mesh);
    ASSERT_NE(nullptr, collider->GetShape());
    // Sends the deletion message without deleting the mesh, so the collider's reaction can be seen
    // alone. It must drop its shape and leave the user list; the mesh stays alive for TearDown.
    UserListSendMessage(mesh->GetUserList(), kOnDidModifyMeshDelete);
    EXPECT_EQ(nullptr, collider->GetShape());
    EXPECT_TRUE(mesh->GetUserList().empty());
}

TEST_F(MeshColliderTest, ARayOnAMeshColliderReportsItsTriangleAndBarycentricPosition)
{
    MeshCollider* collider = MeshGround(NewMesh({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}}, {0, 2, 1}));
    ASSERT_NE(nullptr, collider->GetShape());
    RaycastHit hit;
    // The ray meets the plane at (1, 0, 2), two units below its origin. With the corners as listed
    // below, 0.5 * (0, 0, 4) + 0.25 * (4, 0, 0) gives that point, hence u = 0.5 and v = 0.25.
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(1.0f, 2.0f, 2.0f), Vector3f(0.0f, -1.0f, 0.0f)), 5.0f, hit, -1));
    EXPECT_EQ(collider, hit.collider);
    EXPECT_NEAR(2.0f, hit.distance, 1e-4f);
    // The index order 0, 2, 1 makes the triangle face up; the other order would turn the normal
    // down.
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-4f);
    EXPECT_EQ(0u, hit.faceID);
    // p = a + u (b - a) + v (c - a) with the triangle (a, b, c) = ((0,0,0), (0,0,4), (4,0,0)).
    EXPECT_NEAR(0.5f, hit.u, 1e-4f);
    EXPECT_NEAR(0.25f, hit.v, 1e-4f);
}

TEST_F(MeshColliderTest, ABoxDroppedOnAMeshGroundComesToRest)
{
    MeshGround(GroundMesh());
    GameObject* box = NewObject("Box", Vector3f(0.0f, 2.0f, 0.0f));
    Add<BoxCollider>(*box);
    Add<Rigidbody>(*box);
    Step(150);
    // Height and speed are checked together: a box that is falling through or still bouncing could
    // pass the right height for a moment.
    EXPECT_NEAR(0.5f, TransformOf(*box).GetPosition().y, 1e-2f);
    EXPECT_NEAR(0.0f, box->QueryComponent<Rigidbody>()->GetVelocity().y, 1e-2f);
}
