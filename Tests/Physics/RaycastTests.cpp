// Ray queries: closest hits against closed forms (point, normal, distance, triangle u and v), the
// unlimited distance, layer masks, triggers hidden from rays, the any-hit forms, the batch segment
// query with its nearest-hit rule and its 256-shape cut-off, and the controller hit report.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/PhysicsKit/NxControllerManager.h"
#include "Platform/PhysicsKit/NxCooking.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Utilities/GlobalServices.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Compares each component separately; a tolerance of 0 demands exact equality.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

RaycastSegment Segment(const Vector3f& start, const Vector3f& end)
{
    RaycastSegment segment;
    segment.start = start;
    segment.end = end;
    return segment;
}
} // namespace

TEST_F(PhysicsTest, ClosestHitsMatchTheClosedFormsOfBoxAndSphere)
{
    GameObject* ground = Ground();
    GameObject* ball = NewObject("Ball", Vector3f(0.0f, 10.0f, 0.0f));
    Add<SphereCollider>(*ball)->SetRadius(1.0f);
    // With h = 0.3 and radius 1, c is sqrt(0.91), about 0.954. The ray from x = -5 therefore
    // enters at x = -0.954 after travelling about 4.046. Because the radius is 1, the entry point
    // minus the centre, (-c, h, 0), is already the unit normal.
    const float h = 0.3f, c = std::sqrt(1.0f - h * h);
    const struct
    {
        const char* name;
        Vector3f origin, direction;
        GameObject* collider;
        Vector3f point, normal;
        float distance;
        float tolerance;  // Bullet's convex ray test on a sphere converges to about a centimetre
    } cases[] = {
        {"down onto the ground", Vector3f(2.0f, 5.0f, 3.0f), Vector3f(0.0f, -1.0f, 0.0f), ground, Vector3f(2.0f, 0.0f, 3.0f),
         Vector3f(0.0f, 1.0f, 0.0f), 5.0f, 1e-4f},
        // A chord at height h above the sphere's centre enters at x = -sqrt(r^2 - h^2).
        {"along x through the sphere", Vector3f(-5.0f, 10.0f + h, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), ball,
         Vector3f(-c, 10.0f + h, 0.0f), Vector3f(-c, h, 0.0f), 5.0f - c, 1e-2f},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        RaycastHit hit;
        ASSERT_TRUE(Manager().Raycast(Ray(test.origin, test.direction), 100.0f, hit, -1));
        ExpectNear(test.point, hit.point, test.tolerance);
        // The convex ray cast lands on a box's face exactly but leaves its normal a few 1e-4 off.
        ExpectNear(test.normal, hit.normal, std::max(test.tolerance, 1e-3f));
        EXPECT_NEAR(test.distance, hit.distance, test.tolerance);
        ASSERT_NE(nullptr, hit.collider);
        EXPECT_EQ(test.collider, hit.collider->GetGameObject());
        // Neither shape is a triangle mesh, so the barycentric coordinates must read exactly zero.
        EXPECT_EQ(0.0f, hit.u);
        EXPECT_EQ(0.0f, hit.v);
    }
}

// The ground's top face lies exactly 100000 below the origin, so an unlimited ray must arrive
// while one of length 99999 ends a unit above it. Both the closest-hit and the test-only forms
// have to agree on this.
TEST_F(PhysicsTest, AnUnlimitedRayReachesAFarColliderAndAShortOneStopsBeforeIt)
{
    Ground();
    const Ray ray(Vector3f(0.0f, 100000.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    RaycastHit hit;
    EXPECT_TRUE(Manager().Raycast(ray, kInfinity, hit, -1));
    // Floats near 100000 are about 0.008 apart, so the tolerance is wider than in the tests close
    // to the origin.
    EXPECT_NEAR(100000.0f, hit.distance, 0.1f);
    EXPECT_TRUE(Manager().RaycastTest(ray, kInfinity, -1));
    EXPECT_FALSE(Manager().RaycastTest(ray, 99999.0f, -1));
    EXPECT_FALSE(Manager().Raycast(ray, 99999.0f, hit, -1));
}

TEST_F(PhysicsTest, TheLayerMaskSelectsCollidersByTheirGameObjectLayer)
{
    GameObject* ground = Ground();
    // Layer 2 corresponds to bit 1 << 2 = 4 of the mask.
    ground->SetLayer(2);
    const Ray down(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    const struct
    {
        int mask;
        bool hits;
    } cases[] = {{-1, true}, {-5, false}, {1 << 2, true}, {1 << 3, false}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.mask);
        RaycastHit hit;
        EXPECT_EQ(test.hits, Manager().Raycast(down, 10.0f, hit, test.mask));
        EXPECT_EQ(test.hits, Manager().RaycastTest(down, 10.0f, test.mask));
        EXPECT_EQ(test.hits, Manager().RaycastAny(down.origin, down.direction, 10.0f, test.mask));
    }
}

TEST_F(PhysicsTest, WithRaycastsNotHittingTriggersARayReportsTheColliderBehindTheTrigger)
{
    Ground();
    // The manager outlives this test, so the setting is remembered here and put back on the last
    // line.
    const bool before = Manager().GetRaycastsHitTriggers();
    Manager().SetRaycastsHitTriggers(false);
    // The zone sits between the ray's origin at y = 5 and the ground at y = 0, so whichever name
    // comes back shows whether the trigger was counted.
    GameObject* zone = NewObject("Zone", Vector3f(0.0f, 2.0f, 0.0f));
    BoxCollider* trigger = Add<BoxCollider>(*zone);
    trigger->SetIsTrigger(true);
    RaycastHit hit;
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit, -1));
    EXPECT_EQ("Ground", std::string(hit.collider->GetGameObject()->GetName()));

    Manager().SetRaycastsHitTriggers(true);
    // The flag is applied again after the manager setting changes, so that the shape takes its
    // trigger state under the new setting before the second ray.
    trigger->SetIsTrigger(true);
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit, -1));
    EXPECT_EQ("Zone", std::string(hit.collider->GetGameObject()->GetName()));
    Manager().SetRaycastsHitTriggers(before);
}

TEST_F(PhysicsTest, ATriangleHitGivesItsFaceAndBarycentricCoordinates)
{
    // One triangle in the plane y = 0: (0,0,0), (4,0,0), (0,0,4). A point p = a + u (b - a) + v (c - a).
    const Vector3f points[3] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 4.0f)};
    // The order a, c, b makes the face normal (c - a) x (b - a) = (0, 16, 0), pointing up towards
    // the ray's origin.
    const uint32_t triangle[3] = {0, 2, 1};
    NxTriangleMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = points;
    desc.triangles = triangle;
    // The stream starts empty; cooking writes the mesh into it and createTriangleMesh then reads
    // it back from the same object.
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
    NxTriangleMesh* mesh = GetPhysicsSDK()->createTriangleMesh(stream);
    ASSERT_NE(nullptr, mesh);
    NxTriangleMeshShapeDesc shape;
    shape.meshData = mesh;
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&shape);
    // The actor is created straight in the scene with no component behind it, which is why the hit
    // further down must carry a null collider. No body is described, so it is static.
    NxActor* actor = GetPhysicsScene()->createActor(actorDesc);
    ASSERT_NE(nullptr, actor);

    RaycastHit hit;
    // The ray meets the plane at (1, 0, 2), inside the triangle because 1/4 + 2/4 = 0.75 does not
    // exceed 1.
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(1.0f, 3.0f, 2.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit, -1));
    EXPECT_NEAR(3.0f, hit.distance, 1e-4f);
    ExpectNear(Vector3f(1.0f, 0.0f, 2.0f), hit.point, 1e-4f);
    EXPECT_EQ(0u, hit.faceID);
    EXPECT_EQ(nullptr, hit.collider);
    // The kit's vertex order is (a, c, b) = (0, 2, 1): p = (1, 0, 2) = u (0, 0, 4) + v (4, 0, 0).
    EXPECT_NEAR(0.5f, hit.u, 1e-4f);
    EXPECT_NEAR(0.25f, hit.v, 1e-4f);
    // The fixture tracks only GameObjects, so these two are released by hand: the actor first,
    // since its shape still uses the mesh.
    GetPhysicsScene()->releaseActor(*actor);
    GetPhysicsSDK()->releaseTriangleMesh(*mesh);
}

TEST_F(PhysicsTest, TheModuleInstallsItsBatchQueryAsTheEngineRaycastInterface)
{
    ASSERT_NE(nullptr, GetRaycastInterface());
    // The dynamic_cast checks the concrete type behind the interface, not merely that something is
    // installed.
    EXPECT_NE(nullptr, dynamic_cast<PhysXRaycast*>(GetRaycastInterface()));
    EXPECT_NE(nullptr, GetControllerManager());
    EXPECT_EQ(0u, GetControllerManager()->getNbControllers());
}

// Two unit boxes lie on the z axis, covering z = 1.5 to 2.5 and 5.5 to 6.5. Crossing them from
// both ends shows that the nearest hit depends on the segment's start and not on the order in
// which the boxes were created.
TEST_F(PhysicsTest, ABatchSegmentKeepsTheHitNearestItsStartAndSkipsDegenerateSegments)
{
    GameObject* near = NewObject("Near", Vector3f(0.0f, 0.0f, 2.0f));
    Add<BoxCollider>(*near);
    GameObject* far = NewObject("Far", Vector3f(0.0f, 0.0f, 6.0f));
    Add<BoxCollider>(*far);
    dynamic_array<RaycastSegment> segments;
    segments.push_back(Segment(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -10.0f)));  // from far to near
    segments.push_back(Segment(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 10.0f)));  // from near to far
    // This point lies inside the near box, so a missing hit comes from the zero length and not
    // from empty space.
    segments.push_back(Segment(Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 0.0f, 2.0f)));     // zero length
    segments.push_back(Segment(Vector3f(5.0f, 5.0f, 0.0f), Vector3f(6.0f, 5.0f, 0.0f)));     // misses
    dynamic_array<RaycastSegmentHit> hits;
    // Starts as true so that the check below proves the call wrote false.
    bool truncated = true;
    ASSERT_EQ(2u, GetRaycastInterface()->IntersectSegments(segments, hits, 0xFFFFFFFFu, false, &truncated));
    EXPECT_FALSE(truncated);
    ASSERT_EQ(2u, hits.size());
    // Hits are packed without gaps for misses, so segmentIndex is what links a hit to its input.
    // From z = 10 the far box's face at 6.5 is 3.5 away, ahead of the near box's at 2.5.
    EXPECT_EQ(0, hits[0].segmentIndex);
    ExpectNear(Vector3f(0.0f, 0.0f, 6.5f), hits[0].point, 1e-3f);
    ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), hits[0].normal, 1e-3f);
    EXPECT_EQ(1, hits[1].segmentIndex);
    // From z = -10 the near box is entered at its lower face, z = 1.5, and the normal points back
    // towards the start.
    ExpectNear(Vector3f(0.0f, 0.0f, 1.5f), hits[1].point, 1e-3f);
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), hits[1].normal, 1e-3f);
}

TEST_F(PhysicsTest, SegmentsStartingJustAboveAShapeStillHitIt)
{
    // A particle one step above the ground starts its segment within the box's collision margin.
    GameObject* ground = Ground();
    (void)ground;
    for (float start : {0.5f, 0.05f, 0.01f, 0.003f})
    {
        SCOPED_TRACE(start);
        dynamic_array<RaycastSegment> segments;
        // Each segment drops 0.6, so it ends below the top face at y = 0 for every start height:
        // 0.5 ends at -0.1 and 0.003 at -0.597. The x drift of 0.01 keeps it from being perfectly
        // vertical.
        segments.push_back(Segment(Vector3f(1.0f, start, -0.25f), Vector3f(0.99f, start - 0.6f, -0.25f)));
        dynamic_array<RaycastSegmentHit> hits;
        ASSERT_EQ(1u, GetRaycastInterface()->IntersectSegments(segments, hits, 0xFFFFFFFFu, false));
        EXPECT_NEAR(0.0f, hits[0].point.y, 1e-4f);
        ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), hits[0].normal, 1e-3f);
    }
}

// The Rigidbody makes the box a moving body, so the same segment hits it once in a full query and
// not at all when the fourth argument limits the batch to static shapes.
TEST_F(PhysicsTest, ABatchOfStaticShapesOnlyPassesThroughBodies)
{
    GameObject* box = NewObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Add<BoxCollider>(*box);
    Add<Rigidbody>(*box)->SetUseGravity(false);
    dynamic_array<RaycastSegment> segments;
    segments.push_back(Segment(Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f)));
    dynamic_array<RaycastSegmentHit> hits;
    EXPECT_EQ(1u, GetRaycastInterface()->IntersectSegments(segments, hits, 0xFFFFFFFFu, false));
    EXPECT_EQ(0u, GetRaycastInterface()->IntersectSegments(segments, hits, 0xFFFFFFFFu, true));
    // An empty mask selects no layer, so the box is missed even with bodies allowed.
    EXPECT_EQ(0u, GetRaycastInterface()->IntersectSegments(segments, hits, 0u, false));
}

TEST_F(PhysicsTest, ABatchOverMoreThan256ShapesTestsTheFirst256AndSaysItWasCut)
{
    // 300 small boxes in a row along x; the kit hands them back in creation order.
    for (int i = 0; i < 300; ++i)
        Add<BoxCollider>(*NewObject("Row", Vector3f(float(i) * 2.0f, 0.0f, 0.0f)))->SetSize(Vector3f(0.5f, 0.5f, 0.5f));
    dynamic_array<RaycastSegment> segments;
    for (int i = 0; i < 300; ++i)
        segments.push_back(Segment(Vector3f(float(i) * 2.0f, 5.0f, 0.0f), Vector3f(float(i) * 2.0f, -5.0f, 0.0f)));
    dynamic_array<RaycastSegmentHit> hits;
    bool truncated = false;
    EXPECT_EQ(size_t(PhysXRaycast::kMaxShapes),
              GetRaycastInterface()->IntersectSegments(segments, hits, 0xFFFFFFFFu, false, &truncated));
    EXPECT_TRUE(truncated);
    // With one hit per tested box, the last one belongs to segment 255.
    EXPECT_EQ(PhysXRaycast::kMaxShapes - 1, hits.back().segmentIndex);
}

// Feeds hand-made hits to the report, so no controller has to move. The same shape hit is sent
// twice with different owners: a Transform, which must leave no record, and the recorder, which
// must leave exactly one.
TEST_F(PhysicsTest, TheControllerHitReportRecordsOnlyForObjectsThatHandleTheMessage)
{
    GameObject* ground = Ground();
    GameObject* listener = NewObject("Listener");
    PhysicsMessageRecorder* recorder = Add<PhysicsMessageRecorder>(*listener);
    // Refreshes the object's set of supported messages now that the recorder has been added.
    listener->UpdateSupportedMessages();
    GameObject* deaf = NewObject("Deaf");
    Component* deafOwner = deaf->QueryComponent<Transform>();

    // The record list is global and not emptied by the fixture, so it is cleared here for the
    // counts to start from zero, and again at the end.
    GetControllerHitRecords().clear();
    NxControllerShapeHit hit;
    hit.shape = ground->QueryComponent<BoxCollider>()->GetShape();
    // 1.25, -2.5 and 0.125 are exact in binary, so they survive conversion to float and can be
    // compared below with zero tolerance.
    hit.worldPos[0] = 1.25;
    hit.worldPos[1] = 0.0;
    hit.worldPos[2] = -2.5;
    hit.worldNormal = Vector3f(0.0f, 1.0f, 0.0f);
    hit.dir = Vector3f(0.0f, -1.0f, 0.0f);
    hit.length = 0.125f;
    hit.controllerUserData = deafOwner;
    EXPECT_EQ(NX_ACTION_NONE, GetControllerHitReport().onShapeHit(hit));
    EXPECT_TRUE(GetControllerHitRecords().empty());
    hit.controllerUserData = recorder;
    EXPECT_EQ(NX_ACTION_NONE, GetControllerHitReport().onShapeHit(hit));
    ASSERT_EQ(1u, GetControllerHitRecords().size());
    const ControllerHitRecord& record = GetControllerHitRecords()[0];
    EXPECT_EQ(ground->QueryComponent<BoxCollider>(), record.collider);
    ExpectNear(Vector3f(1.25f, 0.0f, -2.5f), record.point, 0.0f);
    EXPECT_EQ(0.125f, record.moveLength);
    // Contact between two controllers adds nothing to the list, so the count stays at one.
    EXPECT_EQ(NX_ACTION_NONE, GetControllerHitReport().onControllerHit(NxControllersHit()));
    EXPECT_EQ(1u, GetControllerHitRecords().size());
    GetControllerHitRecords().clear();
}
