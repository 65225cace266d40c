/*
 * Places a few shapes at known positions and checks ray and box queries against distances worked
 * out by hand. Most tests ask the scene, which picks among its shapes by kind, group mask, flag
 * and distance; the last one asks a single shape directly. No test here steps the simulation, so
 * the queries must see actors, flags and moved poses as soon as they are set. Dynamic boxes have
 * gravity disabled, and bodies made without a mass serve as the static ones.
 */
#include "Platform/PhysicsKit/NxCooking.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Normalizing the direction makes hit distances come out in world units. Rays that are meant to be
// invalid are built without this helper, so that their values reach the query as written.
NxRay Ray(const Vector3f& origin, const Vector3f& direction)
{
    NxRay ray;
    ray.orig = origin;
    ray.dir = Normalize(direction);
    return ray;
}
}

// Closest hit on a box, a sphere and a capsule: point, normal and distance from the geometry.
TEST_F(PhysicsKitTest, RaycastClosestReportsPointNormalAndDistance)
{
    // The half extent of 1 puts the near face at z = 9.
    NxActor* box = Box(Vector3f(0, 0, 10), Vector3f(1, 1, 1), 1.0f, 0, NX_BF_DISABLE_GRAVITY);
    NxActor* sphere = Sphere(Vector3f(5, 0, 0), 0.5f, false);
    // A wide, thin platform far from the others: a long ray down onto it must land on its top.
    NxActor* platform = Box(Vector3f(0, -50, 0), Vector3f(10, 5, 1000), 1.0f, 0, NX_BF_DISABLE_GRAVITY);
    NxCapsuleShapeDesc capsule;
    capsule.radius = 0.5f;
    // The height covers only the straight part between the caps: the top of the capsule is at 2 /
    // 2 + 0.5 = 1.5, which is what the cap case expects.
    capsule.height = 2.0f;
    NxActorDesc capsuleActor;
    capsuleActor.globalPose.position = Vector3f(0, 0, -6);
    capsuleActor.shapes.push_back(&capsule);
    NxActor* capsuleBody = scene->createActor(capsuleActor);
    // Each ray starts outside its target, so point, normal and distance follow from the surface it
    // meets first. For the slab, the top is at y = -50 + 5 = -45, which is 25 below the ray's
    // start at y = -20; z = 617 is far from the centre but within the half length of 1000.
    const struct
    {
        const char* name;
        Vector3f origin, direction, point, normal;
        float distance;
        NxActor* actor;
    } cases[] = {
        {"box face", Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 9), Vector3f(0, 0, -1), 9.0f, box},
        {"sphere", Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(4.5f, 0, 0), Vector3f(-1, 0, 0), 4.5f, sphere},
        {"capsule cap", Vector3f(0, 10, -6), Vector3f(0, -1, 0), Vector3f(0, 1.5f, -6), Vector3f(0, 1, 0), 8.5f, capsuleBody},
        {"capsule side", Vector3f(3, 0.5f, -6), Vector3f(-1, 0, 0), Vector3f(0.5f, 0.5f, -6), Vector3f(1, 0, 0), 2.5f, capsuleBody},
        {"long slab top", Vector3f(3, -20, 617), Vector3f(0, -1, 0), Vector3f(3, -45, 617), Vector3f(0, 1, 0), 25.0f, platform},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxRaycastHit hit;
        NxShape* shape = scene->raycastClosestShape(Ray(c.origin, c.direction), NX_ALL_SHAPES, hit);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape, c.actor->getShapes()[0]);
        EXPECT_EQ(hit.shape, shape);
        // Rounded shapes go through Bullet's convex ray test, which stops within a few millimetres.
        EXPECT_NEAR(hit.distance, c.distance, 3e-3f);
        EXPECT_TRUE(CompareApproximately(hit.worldImpact, c.point, 3e-3f));
        EXPECT_TRUE(CompareApproximately(hit.worldNormal, c.normal, 1e-3f));
    }
}

// Group masks, the shape kinds, the no-raycast flag and the maximum distance filter hits.
TEST_F(PhysicsKitTest, RaycastFiltersByMaskKindFlagAndDistance)
{
    // The box is dynamic, in group 4, with its near face at z = 4.5. The ball behind it is static,
    // in group 7, with its near side at z = 9.5. They differ in kind, group and distance, so each
    // filter can be seen choosing between them.
    NxActor* nearBox = Box(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 4, NX_BF_DISABLE_GRAVITY);
    NxActor* farBall = Sphere(Vector3f(0, 0, 10), 0.5f, false, 7);
    NxRay ray = Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    // Bit n of the mask lets group n through, so 1u << 7 passes the ball and skips the box. The
    // distances 4.4 and 4.6 lie on either side of the box's face at 4.5. The dynamic-only case
    // combines two filters: the mask leaves just the ball, and its kind then rules it out.
    const struct
    {
        const char* name;
        NxShapesType types;
        uint32_t groups;
        float maxDist;
        NxActor* expected;
    } cases[] = {
        {"everything", NX_ALL_SHAPES, 0xFFFFFFFF, FLT_MAX, nearBox},
        {"mask skips group 4", NX_ALL_SHAPES, 1u << 7, FLT_MAX, farBall},
        {"mask of neither", NX_ALL_SHAPES, 1u << 3, FLT_MAX, nullptr},
        {"static only", NX_STATIC_SHAPES, 0xFFFFFFFF, FLT_MAX, farBall},
        {"dynamic only", NX_DYNAMIC_SHAPES, 1u << 7, FLT_MAX, nullptr},
        {"too short", NX_ALL_SHAPES, 0xFFFFFFFF, 4.4f, nullptr},
        {"just long enough", NX_ALL_SHAPES, 0xFFFFFFFF, 4.6f, nearBox},
        {"infinite distance", NX_ALL_SHAPES, 1u << 7, INFINITY, farBall},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxRaycastHit hit;
        NxShape* shape = scene->raycastClosestShape(ray, c.types, hit, c.groups, c.maxDist);
        EXPECT_EQ(shape, c.expected ? c.expected->getShapes()[0] : nullptr);
        // The yes-or-no query must apply the same filters as the closest-hit query, so both are
        // checked against the same expectation.
        EXPECT_EQ(scene->raycastAnyShape(ray, c.types, c.groups, c.maxDist), c.expected != nullptr);
    }
    // The flag is changed on a live shape and has to count for the very next ray, which then
    // passes through the box to the ball.
    nearBox->getShapes()[0]->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), farBall->getShapes()[0]);
}

// A trigger takes part in rays unless it carries the no-raycast flag, then the shape behind it is hit.
TEST_F(PhysicsKitTest, RaycastHitsTriggerUnlessFlagged)
{
    NxBoxShapeDesc sensor;
    sensor.dimensions = Vector3f(1, 1, 1);
    sensor.shapeFlags = NX_TRIGGER_ENABLE;
    // Without a body the sensor is a static actor; its near face is at z = 3 - 1 = 2, and the ball
    // behind it begins at z = 8 - 1 = 7.
    NxActorDesc sensorActor;
    sensorActor.globalPose.position = Vector3f(0, 0, 3);
    sensorActor.shapes.push_back(&sensor);
    NxActor* trigger = scene->createActor(sensorActor);
    NxActor* wall = Sphere(Vector3f(0, 0, 8), 1.0f, false);
    NxRay ray = Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), trigger->getShapes()[0]);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
    trigger->getShapes()[0]->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), wall->getShapes()[0]);
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
}

// Ray on a triangle mesh: face index and barycentric coordinates of the hit triangle.
TEST_F(PhysicsKitTest, RaycastOnMeshReportsFaceAndBarycentrics)
{
    // A flat 4 by 4 square at y = 0, split along the diagonal from (4,0,0) to (0,0,4).
    const float points[] = {0, 0, 0, 4, 0, 0, 0, 0, 4, 4, 0, 4};
    const uint32_t triangles[] = {0, 2, 1, 1, 2, 3};
    NxTriangleMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    TestStream stream;
    ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
    NxTriangleMesh* mesh = sdk->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    NxTriangleMeshShapeDesc shape;
    shape.meshData = mesh;
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    ASSERT_NE(scene->createActor(actor), nullptr);
    // u is the weight of the triangle's second vertex and v that of the third; the first gets 1 -
    // u - v. In the second case the vertices are (4,0,0), (0,0,4) and (4,0,4), and 0.25, 0.25 and
    // 0.5 of them give (3,0,3). Its u and v differ, so swapping them would be noticed.
    const struct { Vector3f origin; uint32_t face; float u, v; } cases[] = {
        {Vector3f(1, 5, 1), 0, 0.25f, 0.25f},  // p = 0.5 a + 0.25 b + 0.25 c with b = (0,0,4), c = (4,0,0)
        {Vector3f(3, 5, 3), 1, 0.25f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.face);
        NxRaycastHit hit;
        ASSERT_NE(scene->raycastClosestShape(Ray(c.origin, Vector3f(0, -1, 0)), NX_ALL_SHAPES, hit), nullptr);
        EXPECT_EQ(hit.faceID, c.face);
        EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
        EXPECT_NEAR(hit.u, c.u, 1e-4f);
        EXPECT_NEAR(hit.v, c.v, 1e-4f);
        // Either direction along y is accepted: this test checks the plane of the face, not which
        // side its normal points to.
        EXPECT_NEAR(std::fabs(hit.worldNormal.y), 1.0f, 1e-5f);
    }
}

// The first ray is a valid one that hits the ball, which shows that the later misses come from the
// zero length, the zero direction and the NaN origin and not from an empty scene.
TEST_F(PhysicsKitTest, DegenerateRaysHitNothing)
{
    Sphere(Vector3f(0, 0, 0), 1.0f, false);
    NxRaycastHit hit;
    const NxRay rays[] = {Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), {Vector3f(0, 5, 0), Vector3f(0, 0, 0)},
                          {Vector3f(std::nanf(""), 5, 0), Vector3f(0, -1, 0)}};
    EXPECT_NE(scene->raycastClosestShape(rays[0], NX_ALL_SHAPES, hit), nullptr);
    // A maximum distance of zero means a ray of no length, not an unlimited one.
    EXPECT_EQ(scene->raycastClosestShape(rays[0], NX_ALL_SHAPES, hit, 0xFFFFFFFF, 0.0f), nullptr);
    EXPECT_EQ(scene->raycastClosestShape(rays[1], NX_ALL_SHAPES, hit), nullptr);
    EXPECT_EQ(scene->raycastClosestShape(rays[2], NX_ALL_SHAPES, hit), nullptr);
    EXPECT_FALSE(scene->raycastAnyShape(rays[2], NX_ALL_SHAPES));
}

// AABB overlap: kinds, masks and the caller's capacity.
TEST_F(PhysicsKitTest, OverlapAABBFindsShapesByBoundsKindAndMask)
{
    NxActor* staticBall = Sphere(Vector3f(0, 0, 0), 0.5f, false, 1);
    // The box spans x = 0.7 to 1.7, so it only partly overlaps the query, which ends at x = 1.
    // Touching the region is enough; a shape need not lie inside it.
    NxActor* dynamicBox = Box(Vector3f(1.2f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 2, NX_BF_DISABLE_GRAVITY);
    Sphere(Vector3f(10, 0, 0), 0.5f, false, 1);  // far away
    NxBounds3 query;
    query.min = Vector3f(-1, -1, -1);
    query.max = Vector3f(1, 1, 1);
    NxShape* found[8] = {};
    EXPECT_EQ(scene->overlapAABBShapes(query, NX_ALL_SHAPES, 8, found), 2u);
    // The order of the results is checked as well: the shape created first comes first.
    EXPECT_EQ(found[0], staticBall->getShapes()[0]);
    EXPECT_EQ(found[1], dynamicBox->getShapes()[0]);
    EXPECT_EQ(scene->overlapAABBShapes(query, NX_STATIC_SHAPES, 8, found), 1u);
    EXPECT_EQ(found[0], staticBall->getShapes()[0]);
    EXPECT_EQ(scene->overlapAABBShapes(query, NX_ALL_SHAPES, 8, found, 1u << 2), 1u);
    EXPECT_EQ(found[0], dynamicBox->getShapes()[0]);
    // Two shapes match but there is room for one. The return value counts the pointers written,
    // not the matches, so a caller can use it as the length of the array.
    EXPECT_EQ(scene->overlapAABBShapes(query, NX_ALL_SHAPES, 1, found), 1u);
}

TEST_F(PhysicsKitTest, ShapeWorldBoundsAndSingleRaycastFollowTheActor)
{
    // Half extents of 1, 2 and 0.5 around x = 3 give a lowest x of 2, a highest y of 2 and a
    // highest z of 0.5. The tolerance of 0.05 leaves room for a small margin around the shape.
    NxActor* box = Box(Vector3f(3, 0, 0), Vector3f(1, 2, 0.5f), 1.0f, 0, NX_BF_DISABLE_GRAVITY);
    NxShape* shape = box->getShapes()[0];
    NxBounds3 bounds;
    shape->getWorldBounds(bounds);
    EXPECT_NEAR(bounds.min.x, 2.0f, 0.05f);
    EXPECT_NEAR(bounds.max.y, 2.0f, 0.05f);
    EXPECT_NEAR(bounds.max.z, 0.5f, 0.05f);
    NxRaycastHit hit;
    EXPECT_TRUE(shape->raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 100.0f, 6, hit, false));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
    // The face is 2 away, so a ray of length 1.5 stops short of it.
    EXPECT_FALSE(shape->raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 1.5f, 6, hit, false));
    // Moves the box behind the ray's origin. The same ray now misses, which shows that the shape
    // reads the actor's current pose without a step in between.
    box->setGlobalPosition(Vector3f(-3, 0, 0));
    EXPECT_FALSE(shape->raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 100.0f, 6, hit, false));
}
