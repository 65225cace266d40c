// Colliders: the scaled dimensions of the three primitives, the capsule's direction, the
// continuous-collision skeletons, where a shape lives as the hierarchy changes, triggers and ray
// flags, and the error texts of refused shapes.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <cmath>
#include <map>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/TestSupport/LogCapture.h"

// Checks collider geometry at two levels. The first tests call the scaling and skeleton functions
// directly with plain numbers and need no physics scene. The ColliderTest cases build GameObjects,
// change them through the Transform, the collider or the manager, and read the result back from
// the physics kit's shape. They ask GetShape() again after each change instead of keeping the
// pointer, because a change can replace the shape or leave the collider with none.
TEST(PrimitiveDimensions, BoxAndSphereScaleByTheAbsoluteWorldScale)
{
    // Each half extent is size / 2 × |scale|, so the y here is 2 / 2 × |-3| = 3.
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 3, 0.5f), ScaledBoxHalfExtents(Vector3f(2, 2, 2), Vector3f(1, -3, 0.5f))));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), ScaledBoxHalfExtents(Vector3f(0, 0, 0), Vector3f(1, 1, 1))))
        << "no lower bound";
    EXPECT_FLOAT_EQ(2.0f, ScaledSphereRadius(0.5f, Vector3f(1, 4, 2)));
    // The absolute value is taken before the largest scale is picked: 0.5 × |-4| = 2. Comparing
    // signed values would pick the 2 and give a radius of 1.
    EXPECT_FLOAT_EQ(2.0f, ScaledSphereRadius(0.5f, Vector3f(1, -4, 2)));
    // Unlike the box, the sphere has a floor, so a zero radius still gives a tiny positive one.
    EXPECT_FLOAT_EQ(0.00001f, ScaledSphereRadius(0.0f, Vector3f(1, 1, 1)));
}

TEST(PrimitiveDimensions, ACapsuleScalesItsRadiusAcrossAndItsHeightAlongItsDirection)
{
    const struct
    {
        float radius, height;
        int direction;
        Vector3f scale;
        // The expected height is only the straight part between the cap centres: height × scale
        // along the direction, less twice the scaled radius. Scale (1, 2, 1) along Y gives 3 × 2 -
        // 2 × 0.5 = 5. Scale (4, 1, 1) along Z gives a radius of 2 and 3 - 4 = -1, which is raised
        // to the floor of 0.00001.
        float expectedRadius, expectedHeight;
    } cases[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 0.00001f},  // 1 - 2 x 0.5 is nothing
        {0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 2.0f},
        {0.5f, 3.0f, 1, Vector3f(2, 1, 1), 1.0f, 1.0f},
        {0.5f, 3.0f, 7, Vector3f(1, 2, 1), 0.5f, 5.0f},      // an unknown direction is Y
        // Along X: the height takes the X scale, the radius the larger of Y and Z.
        {0.5f, 3.0f, 0, Vector3f(3, 1, 1), 0.5f, 8.0f},
        {0.5f, 3.0f, 0, Vector3f(1, 2, 1), 1.0f, 1.0f},
        {0.5f, 3.0f, 2, Vector3f(1, 1, -3), 0.5f, 8.0f},
        {0.5f, 3.0f, 2, Vector3f(4, 1, 1), 2.0f, 0.00001f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " scale " << c.scale.x << "," << c.scale.y
                                        << "," << c.scale.z);
        // No row expects zero, so an output the function leaves unwritten fails its row.
        float radius = 0, height = 0;
        ScaledCapsuleDimensions(c.radius, c.height, c.direction, c.scale, radius, height);
        EXPECT_FLOAT_EQ(c.expectedRadius, radius);
        EXPECT_FLOAT_EQ(c.expectedHeight, height);
    }
}

TEST(PrimitiveSkeletons, EverySkeletonIsClosedAndWoundOutward)
{
    SkeletonMesh box, sphere, capsule;
    BuildBoxSkeleton(Vector3f(1, 1, 1), box);
    BuildSphereSkeleton(1.0f, sphere);
    BuildCapsuleSkeleton(1.0f, 1.0f, capsule);
    // Six times the volume: the unit-extent box encloses 8.
    EXPECT_FLOAT_EQ(48.0f, SignedVolume6(box));
    // The sign is what proves the winding. The edge check below would also pass on a closed mesh
    // turned completely inside out.
    EXPECT_GT(SignedVolume6(sphere), 0.0f);
    EXPECT_GT(SignedVolume6(capsule), 0.0f);
    for (const SkeletonMesh* mesh : {&box, &sphere, &capsule})
    {
        // Closed: every directed edge is matched by its reverse.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        // The modulo joins the last corner to the first: triangle (a, b, c) adds a-b, b-c and c-a.
        // Edges are compared by index, so triangles that meet must share vertices; corners
        // duplicated per face would look like open borders.
        for (size_t i = 0; i < mesh->indices.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                ++edges[{mesh->indices[i + k], mesh->indices[i + (k + 1) % 3]}];
        for (const auto& [edge, count] : edges)
        {
            // A directed edge used twice means two triangles run along it in the same direction,
            // so one is flipped or repeated.
            EXPECT_EQ(1, count);
            EXPECT_EQ(1u, edges.count({edge.second, edge.first}));
        }
    }
    // Two triangles for each of the box's six faces.
    EXPECT_EQ(12u, box.indices.size() / 3);
    EXPECT_EQ(8u, sphere.indices.size() / 3);
    EXPECT_EQ(16u, capsule.indices.size() / 3);
}

class ColliderTest : public PhysicsTest
{
};

TEST_F(ColliderTest, LiveShapesGetTheScaledDimensionsAndFollowAScaleChange)
{
    GameObject* object = NewObject("Scaled");
    TransformOf(*object).SetLocalScale(Vector3f(1, -3, 0.5f));
    BoxCollider* box = Add<BoxCollider>(*object);
    box->SetSize(Vector3f(2, 2, 2));
    // getDimensions() returns half extents, not the full size given to SetSize.
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 3, 0.5f), box->GetShape()->getDimensions()));
    // Only the Transform is touched here, so the collider has to pick up the new scale without
    // being called.
    TransformOf(*object).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(CompareApproximately(Vector3f(2, 2, 2), box->GetShape()->getDimensions()));

    GameObject* ball = NewObject("Ball");
    TransformOf(*ball).SetLocalScale(Vector3f(1, 4, 2));
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    EXPECT_FLOAT_EQ(2.0f, sphere->GetShape()->getRadius());

    GameObject* pill = NewObject("Pill");
    CapsuleCollider* capsule = Add<CapsuleCollider>(*pill);
    EXPECT_FLOAT_EQ(0.5f, capsule->GetShape()->getRadius());
    // The default height of 1 is used up by two caps of radius 0.5, which leaves the floor value.
    EXPECT_FLOAT_EQ(0.00001f, capsule->GetShape()->getHeight());
    capsule->SetHeight(3.0f);
    EXPECT_FLOAT_EQ(2.0f, capsule->GetShape()->getHeight());
}

TEST_F(ColliderTest, TheCapsuleTurnLaysTheKitsYAxisAlongItsDirection)
{
    const struct
    {
        int direction;
        Vector3f axis;
    } cases[] = {{0, Vector3f(1, 0, 0)}, {1, Vector3f(0, 1, 0)}, {2, Vector3f(0, 0, 1)}, {7, Vector3f(0, 1, 0)}};
    for (const auto& c : cases)
    {
        const Vector3f axis = RotateVectorByQuat(CapsuleCollider::DirectionRotation(c.direction), Vector3f(0, 1, 0));
        // A capsule is the same from both ends, so the axis may point either way; only being
        // parallel counts.
        EXPECT_NEAR(1.0f, std::fabs(Dot(axis, c.axis)), 1e-5f) << c.direction;
    }
    // World bounds: the two cap centres H / 2 from the centre along the axis, grown by R.
    GameObject* pill = NewObject("Pill", Vector3f(0, 5, 0));
    CapsuleCollider* capsule = Add<CapsuleCollider>(*pill);
    capsule->SetHeight(4.0f);
    Vector3f center, extents;
    capsule->GetWorldBounds(center, extents);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 5, 0), center, 1e-4f));
    // The cap centres are 4 - 2 × 0.5 = 3 apart, so y reaches 3 / 2 + 0.5 = 2, while x and z reach
    // only the radius.
    EXPECT_TRUE(CompareApproximately(Vector3f(0.5f, 2.0f, 0.5f), extents, 1e-4f));
}

TEST_F(ColliderTest, AColliderJoinsTheNearestActiveBodyAboveIt)
{
    GameObject* grandparent = NewObject("Grandparent");
    Rigidbody* outer = Add<Rigidbody>(*grandparent);
    GameObject* parent = NewObject("Parent", Vector3f(0, 0, 0), grandparent);
    GameObject* leaf = NewObject("Leaf", Vector3f(0, 0, 0), parent);
    BoxCollider* box = Add<BoxCollider>(*leaf);
    // Neither the leaf nor its parent has a body yet, so the search climbs two levels.
    EXPECT_EQ(outer, box->GetRigidbody());
    Rigidbody* inner = Add<Rigidbody>(*parent);
    MessageData data;
    // Broadcasting from the parent reaches the leaf below it, whose collider then looks for its
    // body again. The outer body is still there, but the inner one is nearer.
    TransformOf(*parent).BroadcastMessageAny(kForceRecreateCollider, data);
    EXPECT_EQ(inner, box->GetRigidbody());
}

TEST_F(ColliderTest, ReparentingMovesAStaticShapeOntoABodyAndBack)
{
    GameObject* cart = NewObject("Cart");
    Rigidbody* body = Add<Rigidbody>(*cart);
    GameObject* crate = NewObject("Crate", Vector3f(2, 0, 0));
    BoxCollider* box = Add<BoxCollider>(*crate);
    EXPECT_EQ(nullptr, box->GetRigidbody());
    TransformOf(*crate).SetParent(&TransformOf(*cart));
    EXPECT_EQ(body, box->GetRigidbody());
    // On a body, the shape's pose is relative to that body, here a cart at the origin.
    EXPECT_TRUE(CompareApproximately(Vector3f(2, 0, 0), box->GetShape()->getLocalPose().position));
    TransformOf(*crate).SetParent(nullptr);
    m_Created.push_back(crate->GetInstanceID());
    // Without a body the collider must still own a shape: a null Rigidbody means static, not
    // shapeless.
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(nullptr, box->GetRigidbody());
}

TEST_F(ColliderTest, TriggersLeaveRayQueriesWhenRaycastsDoNotHitTriggers)
{
    GameObject* zone = NewObject("Zone");
    BoxCollider* box = Add<BoxCollider>(*zone);
    Manager().SetRaycastsHitTriggers(false);
    box->SetIsTrigger(true);
    EXPECT_TRUE(box->GetShape()->getFlag(NX_TRIGGER_ENABLE));
    EXPECT_TRUE(box->GetShape()->getFlag(NX_SF_DISABLE_RAYCASTING));
    // Switching the trigger off first makes the later SetIsTrigger(true) a real change, made under
    // the new manager setting.
    box->SetIsTrigger(false);
    EXPECT_FALSE(box->GetShape()->getFlag(NX_SF_DISABLE_RAYCASTING));
    Manager().SetRaycastsHitTriggers(true);
    box->SetIsTrigger(true);
    EXPECT_FALSE(box->GetShape()->getFlag(NX_SF_DISABLE_RAYCASTING));
}

TEST_F(ColliderTest, DisablingAndEnablingMakesANewShapeWithTheSameSettings)
{
    GameObject* zone = NewObject("Zone");
    zone->SetLayer(9);
    BoxCollider* box = Add<BoxCollider>(*zone);
    box->SetIsTrigger(true);
    // The serial is copied as a number because the shape is gone once the collider is disabled. A
    // new shape could reuse the old address, so comparing pointers would prove nothing.
    const uint32_t serial = box->GetShape()->getSerial();
    box->SetEnabled(false);
    EXPECT_EQ(nullptr, box->GetShape());
    box->SetEnabled(true);
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_NE(serial, box->GetShape()->getSerial());
    EXPECT_TRUE(box->GetShape()->isTrigger());
    // The layer belongs to the GameObject and becomes the shape's group, so it has to be applied
    // again to each new shape.
    EXPECT_EQ(9, box->GetShape()->getGroup());
}

TEST_F(ColliderTest, ContinuousCollisionBuildsASkeletonAndMode2AlsoFlagsDynamicShapes)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        GameObject* object = NewObject("Fast");
        Rigidbody* body = Add<Rigidbody>(*object);
        // The mode is set before the collider is added, so the shape is created under it.
        body->SetCollisionDetectionMode(mode);
        SphereCollider* sphere = Add<SphereCollider>(*object);
        ASSERT_NE(nullptr, sphere->GetShape());
        EXPECT_NE(nullptr, sphere->GetShape()->getCCDSkeleton());
        EXPECT_EQ(mode == 2, sphere->GetShape()->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD));
        // Clears the scene between modes. The framework calls TearDown once more after the test,
        // so it must tolerate repeated calls, and the second round must be able to build on what
        // it leaves.
        TearDown();
    }
}

TEST_F(ColliderTest, RefusedShapesLogTheirReasonOnceAndStayWithoutAShape)
{
    GameObject* flat = NewObject("Flat");
    BoxCollider* box = Add<BoxCollider>(*flat);
    {
        LogCapture log;
        box->SetSize(Vector3f(0, 1, 1));
        box->RecreateShape();
        EXPECT_EQ(nullptr, box->GetShape());
        // SetSize and RecreateShape both meet the zero extent, yet the message appears once.
        EXPECT_EQ(1u, log.CountMatching(LogModeToSeverity(kLogModeError),
                                        "This collider has some illegal parameters. Choose 'Reset' in the component "
                                        "popup menu to fix it."));
    }
    GameObject* cart = NewObject("Cart");
    Add<Rigidbody>(*cart);
    GameObject* child = NewObject("Child", Vector3f(0, 0, 0), cart);
    SphereCollider* sphere = Add<SphereCollider>(*child);
    // The child needs a valid shape first, or the move below would have nothing to keep.
    ASSERT_NE(nullptr, sphere->GetShape());
    LogCapture log;
    // A child moved to a non-finite place keeps its shape where it was.
    TransformOf(*child).SetLocalPosition(Vector3f(NAN, 0, 0));
    EXPECT_EQ(1u, log.CountMatching(LogModeToSeverity(kLogModeError), "Invalid parameter because it was infinity or nan."));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), sphere->GetShape()->getLocalPose().position));
    // Made again there, it gets no shape.
    sphere->RecreateShape();
    EXPECT_EQ(nullptr, sphere->GetShape());
    // This message is logged for each attempt, one for the move and one for the rebuild, unlike
    // the box's message above.
    EXPECT_EQ(2u, log.CountMatching(LogModeToSeverity(kLogModeError), "Invalid parameter because it was infinity or nan."));
}
