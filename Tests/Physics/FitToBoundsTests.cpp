// Colliders and joints added at run time fit themselves to the local bounds of their GameObject
// (from its mesh here, as the object has no renderer), through the query the program installs, and
// take their fixed defaults without bounds or without the query.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include "Runtime/Filters/GameObjectBounds.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <memory>
#include <vector>

namespace
{
class FitToBoundsTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    // An object whose MeshFilter holds a mesh of min (0, -1, 1), max (2, 3, 4): centre (1, 1, 2.5),
    // extent (1, 2, 1.5); or no filter at all.
    GameObject* NewObjectWithBounds(bool withMesh)
    {
        GameObject* gameObject = NewObject("Fitted", Vector3f(5.0f, 0.0f, 0.0f));
        // Scale stays out of the local box.
        TransformOf(*gameObject).SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
        if (!withMesh)
            return gameObject;
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        const Vector3f positions[3] = {Vector3f(0, -1, 1), Vector3f(2, 3, 4), Vector3f(1, 0, 2)};
        mesh->SetVertices(positions, 3);
        m_Meshes.push_back(mesh);
        Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(mesh));
        return gameObject;
    }
    std::vector<Mesh*> m_Meshes;
    // As the program's wiring installs it.
    std::unique_ptr<ScopedSlot> m_Query{new ScopedSlot(&GetLocalBoundsFunction, &SetLocalBoundsFunction, &CalculateLocalAABB)};
};

const Vector3f kCentre(1.0f, 1.0f, 2.5f);
} // namespace

TEST_F(FitToBoundsTest, TheThreePrimitivesTakeTheLocalBoxOrTheirDefaults)
{
    for (bool withMesh : {true, false})
    {
        SCOPED_TRACE(withMesh ? "with a mesh" : "without bounds");
        const Vector3f centre = withMesh ? kCentre : Vector3f(0, 0, 0);

        BoxCollider* box = Add<BoxCollider>(*NewObjectWithBounds(withMesh));
        EXPECT_TRUE(CompareApproximately(withMesh ? Vector3f(2, 4, 3) : Vector3f(1, 1, 1), box->GetSize()));
        EXPECT_TRUE(CompareApproximately(centre, box->GetCenter()));

        SphereCollider* sphere = Add<SphereCollider>(*NewObjectWithBounds(withMesh));
        EXPECT_FLOAT_EQ(withMesh ? 2.0f : 0.5f, sphere->GetRadius()) << "the largest extent";
        EXPECT_TRUE(CompareApproximately(centre, sphere->GetCenter()));

        CapsuleCollider* capsule = Add<CapsuleCollider>(*NewObjectWithBounds(withMesh));
        EXPECT_FLOAT_EQ(withMesh ? 1.5f : 0.5f, capsule->GetRadius()) << "the larger of the x and z extents";
        EXPECT_FLOAT_EQ(withMesh ? 4.0f : 1.0f, capsule->GetHeight());
        EXPECT_TRUE(CompareApproximately(centre, capsule->GetCenter()));
    }
}

TEST_F(FitToBoundsTest, AWheelTakesItsRadiusFromTheHeightAndAJointItsAnchorAtTheTop)
{
    for (bool withMesh : {true, false})
    {
        SCOPED_TRACE(withMesh ? "with a mesh" : "without bounds");
        GameObject* wheelObject = NewObjectWithBounds(withMesh);
        Add<Rigidbody>(*wheelObject);
        WheelCollider* wheel = Add<WheelCollider>(*wheelObject);
        EXPECT_TRUE(CompareApproximately(withMesh ? kCentre : Vector3f(0, 0, 0), wheel->GetCenter()));
        EXPECT_FLOAT_EQ(withMesh ? 2.0f : 1.0f, wheel->GetRadius());
        EXPECT_FLOAT_EQ(withMesh ? 0.2f : 0.1f, wheel->GetSuspensionDistance());

        GameObject* hinged = NewObjectWithBounds(withMesh);
        Add<Rigidbody>(*hinged);
        HingeJoint* hinge = Add<HingeJoint>(*hinged);
        // The box's top: centre y 1 plus extent y 2.
        EXPECT_TRUE(CompareApproximately(withMesh ? Vector3f(0, 3, 0) : Vector3f(0, 0, 0), hinge->GetAnchor()));
    }
}

TEST_F(FitToBoundsTest, WithoutTheProgramsQueryAColliderTakesItsDefaultsBesideAMesh)
{
    m_Query.reset();
    ASSERT_EQ(nullptr, GetLocalBoundsFunction());
    BoxCollider* box = Add<BoxCollider>(*NewObjectWithBounds(true));
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 1, 1), box->GetSize()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), box->GetCenter()));
}
