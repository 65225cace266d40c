/*
 * Cooks small hand-written meshes into a memory stream, loads them back through the SDK, and
 * checks what comes out against the source arrays. The same eight-corner box feeds the round
 * trips, the malformed streams, the skeletons and the continuous-collision ball, so editing its
 * points or winding changes the expected numbers in several tests. Data goes from a description
 * through the cooker into TestStream bytes, then to an SDK mesh, and in the hull test on to a
 * shape in the scene. Objects are released in the reverse order, because a mesh still used by a
 * shape cannot be released.
 */
#include "Platform/PhysicsKit/NxCooking.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
// A unit-extent box as 8 points and 12 triangles, in the order the engine's box skeleton uses.
const float kBoxPoints[] = {1, -1, -1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1, -1, -1, -1, 1, -1, 1, -1, -1, 1, 1};
const uint32_t kBoxTriangles[] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                  4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};

// The description holds pointers to the constant arrays above and not copies, so it stays valid
// after being returned. Strides and flags keep their defaults, which stand for tightly packed
// points and 32-bit indices; the 16-bit case below has to override both index settings.
NxTriangleMeshDesc BoxMesh()
{
    NxTriangleMeshDesc desc;
    desc.numVertices = 8;
    desc.numTriangles = 12;
    desc.points = kBoxPoints;
    desc.triangles = kBoxTriangles;
    return desc;
}

// Overwrites four bytes in place in the machine's byte order. There is no bounds check, so offset
// + 4 must not exceed the size of the vector.
void PutDword(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); }
}

// Cooking writes the mesh; reading it back gives the same points and triangles.
TEST_F(PhysicsKitTest, CookedTriangleMeshRoundTrips)
{
    // The same triangles as kBoxTriangles, value for value, since both passes are compared with
    // that array.
    const uint16_t shortTriangles[] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                       4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    for (int sixteenBit = 0; sixteenBit < 2; ++sixteenBit)
    {
        SCOPED_TRACE(sixteenBit);
        NxTriangleMeshDesc desc = BoxMesh();
        if (sixteenBit)
        {
            desc.triangles = shortTriangles;
            // Three 2-byte indices make a 6-byte triangle; stride and flag must change together
            // with the pointer, or the indices would be read at the wrong width.
            desc.triangleStrideBytes = 6;
            desc.flags = NX_MF_16_BIT_INDICES;
        }
        TestStream stream;
        ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
        // A 24-byte header, 8 points of 12 bytes and 12 triangles of 12 bytes make 264 bytes. The
        // size is the same for 16-bit input, so the cooker widens the indices to 32 bits.
        EXPECT_EQ(stream.bytes.size(), 24u + 8 * 12 + 12 * 12);
        NxTriangleMesh* mesh = sdk->createTriangleMesh(stream);
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(stream.overrun);
        // Nothing left over and no overrun together show that the loader consumed exactly what the
        // cooker wrote.
        EXPECT_EQ(stream.getAvailableBytes(), 0u);
        ASSERT_EQ(mesh->getVertexCount(), 8u);
        ASSERT_EQ(mesh->getTriangleCount(), 12u);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(mesh->getVertices()[i], Vector3f(&kBoxPoints[i * 3]));
        // Comparing the raw indices also proves that neither the order of the triangles nor their
        // winding was changed.
        EXPECT_EQ(std::memcmp(mesh->getIndices(), kBoxTriangles, sizeof(kBoxTriangles)), 0);
        sdk->releaseTriangleMesh(*mesh);
    }
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 0u);
}

// A cooked hull on a dynamic actor falls and rests on the ground on its lowest points.
TEST_F(PhysicsKitTest, CookedConvexHullRoundTripsAndCollides)
{
    NxConvexMeshDesc desc;
    // Points are enough here: no triangles are given, and the hull is built from the eight
    // corners.
    desc.numVertices = 8;
    desc.points = kBoxPoints;
    TestStream stream;
    ASSERT_TRUE(NxCookConvexMesh(desc, stream));
    NxConvexMesh* hull = sdk->createConvexMesh(stream);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getVertexCount(), 8u);
    Ground();
    NxConvexShapeDesc shape;
    shape.meshData = hull;
    NxBodyDesc body;
    body.mass = 2.0f;
    NxActorDesc actor;
    actor.body = &body;
    // The corners reach 1 below the centre, so the hull starts 2 m above the ground's top at y = 0
    // and should come to rest with its centre at y = 1.
    actor.globalPose.position = Vector3f(0, 3, 0);
    actor.shapes.push_back(&shape);
    NxActor* a = scene->createActor(actor);
    ASSERT_NE(a, nullptr);
    // The reference is held by the actor's shape, not by the description, and goes away with the
    // actor below.
    EXPECT_EQ(hull->getReferenceCount(), 1u);
    {
        LogCapture log;
        sdk->releaseConvexMesh(*hull);  // still in use: refused
        EXPECT_TRUE(log.ExactlyOneError("still used"));
    }
    Step(150);
    EXPECT_NEAR(a->getGlobalPosition().y, 1.0f, 0.05f);
    scene->releaseActor(*a);
    EXPECT_EQ(hull->getReferenceCount(), 0u);
    sdk->releaseConvexMesh(*hull);
}

// Outside input: every malformed stream is refused with one logged error, before any allocation
// that its counts would ask for.
TEST_F(PhysicsKitTest, MalformedCookedStreamsAreRefusedWithOneError)
{
    // A valid stream that the cases copy and then damage in one place, so the expected message
    // points to the check that caught it. The header's dwords sit at byte 0 (magic), 4 (version),
    // 8 (kind), 16 (vertex count) and 20 (triangle count); the points start at byte 24.
    TestStream good;
    ASSERT_TRUE(NxCookTriangleMesh(BoxMesh(), good));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "shorter than its header"});
    // 20 bytes cut the header off just before the triangle count.
    cases.push_back({"short header", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 20), "shorter than its header"});
    Case magic{"wrong magic", good.bytes, "not a cooked"};
    PutDword(magic.bytes, 0, 0x12345678);
    cases.push_back(magic);
    Case version{"wrong version", good.bytes, "not a cooked"};
    PutDword(version.bytes, 4, 99);
    cases.push_back(version);
    Case kind{"convex data read as a mesh", good.bytes, "not a cooked"};
    PutDword(kind.bytes, 8, NxCookedFormat::kKindConvexMesh);
    cases.push_back(kind);
    Case huge{"huge vertex count", good.bytes, "out of range"};
    PutDword(huge.bytes, 16, 0xFFFFFFFFu);
    cases.push_back(huge);
    Case promised{"counts promise more than the stream holds", good.bytes, "truncated"};
    // 1000 triangles would need 12000 bytes of indices, while the stream holds 144 after its
    // points.
    PutDword(promised.bytes, 20, 1000);
    cases.push_back(promised);
    // One byte short is enough: the last index is incomplete.
    cases.push_back({"truncated data", std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 1), "truncated"});
    Case index{"index out of range", good.bytes, "degenerate or has indices out of range"};
    // Skips the header, the 96 bytes of points and one index to reach the second index of the
    // first triangle. With 8 vertices the highest valid index is 7, so 8 is the smallest bad
    // value.
    PutDword(index.bytes, 24 + 8 * 12 + 4, 8);
    cases.push_back(index);
    Case nanPoint{"NaN point", good.bytes, "degenerate"};
    float nan = std::nanf("");
    std::memcpy(&nanPoint.bytes[24], &nan, 4);
    cases.push_back(nanPoint);
    // Header, counts and sizes all agree here, so the stream gets past the earlier checks and is
    // refused for its geometry alone.
    TestStream flatStream;  // every index 0
    flatStream.storeDword(NxCookedFormat::kMagic).storeDword(1).storeDword(NxCookedFormat::kKindTriangleMesh);
    flatStream.storeDword(0).storeDword(8).storeDword(12).storeBuffer(kBoxPoints, sizeof(kBoxPoints));
    for (int i = 0; i < 36; ++i)
        flatStream.storeDword(0);
    cases.push_back({"all triangles without area", flatStream.bytes, "degenerate"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestStream stream;
        stream.bytes = c.bytes;
        LogCapture log;
        EXPECT_EQ(sdk->createTriangleMesh(stream), nullptr);
        EXPECT_TRUE(log.ExactlyOneError(c.message));
        // A refused stream must not have been read past its end either.
        EXPECT_FALSE(stream.overrun);
    }
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 0u);

    TestStream flatHull;
    // Five points with y = 0: enough for a hull by number, but they enclose no volume.
    const float plane[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0.5f, 0, 0.5f};
    flatHull.storeDword(NxCookedFormat::kMagic).storeDword(1).storeDword(NxCookedFormat::kKindConvexMesh).storeDword(0);
    flatHull.storeDword(5).storeDword(0).storeBuffer(plane, sizeof(plane));
    LogCapture log;
    EXPECT_EQ(sdk->createConvexMesh(flatHull), nullptr);
    EXPECT_TRUE(log.ExactlyOneError("flat"));
}

TEST_F(PhysicsKitTest, DegenerateMeshDescriptionsAreNotCooked)
{
    // Three points on the x axis, so any triangle made of them has zero area.
    const float line[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t outOfRange[] = {0, 1, 3};
    struct Case
    {
        const char* name;
        uint32_t vertices, triangles;
        const void* points;
        const void* indices;
    };
    const Case cases[] = {
        {"no triangles", 3, 0, line, triangle},
        {"collinear points", 3, 1, line, triangle},
        {"index out of range", 3, 1, line, outOfRange},
        {"no points", 0, 1, nullptr, triangle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxTriangleMeshDesc desc;
        desc.numVertices = c.vertices;
        desc.numTriangles = c.triangles;
        desc.points = c.points;
        desc.triangles = c.indices;
        TestStream stream;
        LogCapture log;
        EXPECT_FALSE(NxCookTriangleMesh(desc, stream));
        EXPECT_TRUE(log.ExactlyOneError("NxCookTriangleMesh"));
        // A refusal leaves the stream untouched, so the description has to be checked before the
        // first byte is written.
        EXPECT_TRUE(stream.bytes.empty());
    }
    // meshData is left unset, which createActor must refuse as a whole instead of making an actor
    // without the shape.
    NxTriangleMeshShapeDesc noMesh;
    NxActorDesc actor;
    actor.shapes.push_back(&noMesh);
    LogCapture log;
    EXPECT_EQ(scene->createActor(actor), nullptr);
    EXPECT_TRUE(log.ExactlyOneError("createActor"));
}

// The box skeleton's triangles as the engine lists them wind inward (six times the volume is -48 at
// unit extents); the kit turns them outward, and leaves an outward sphere skeleton as it is.
TEST_F(PhysicsKitTest, SkeletonsAreOrientedOutward)
{
    NxSimpleTriangleMesh box = BoxMesh();
    float inward = 0.0f;
    for (int t = 0; t < 12; ++t)
    {
        Vector3f a(&kBoxPoints[kBoxTriangles[t * 3] * 3]), b(&kBoxPoints[kBoxTriangles[t * 3 + 1] * 3]),
            c(&kBoxPoints[kBoxTriangles[t * 3 + 2] * 3]);
        // Adds six times the signed volume of the tetrahedron between the origin and the triangle.
        // The first triangle has a = (1,-1,-1), b = (1,-1,1), c = (1,1,1): the cross product is
        // (-2,0,2) and the dot product -4, and twelve of these give -48.
        inward += Dot(a, Cross(b, c));
    }
    EXPECT_FLOAT_EQ(inward, -48.0f);
    NxCCDSkeleton* boxSkeleton = sdk->createCCDSkeleton(box);
    ASSERT_NE(boxSkeleton, nullptr);
    EXPECT_FLOAT_EQ(boxSkeleton->getSignedVolume6(), 48.0f);
    // The radius is the distance from the origin to a corner of the box, the square root of 1 + 1
    // + 1.
    EXPECT_NEAR(boxSkeleton->getBoundingRadius(), std::sqrt(3.0f), 1e-5f);

    const float a = 0.5f;
    // An octahedron with its corners 0.5 from the origin. Its triangles already wind outward, each
    // adding 0.5 cubed = 0.125 to the sum, so the index comparison below must find them unchanged.
    const float spherePoints[] = {0, -a, 0, -a, 0, 0, 0, 0, -a, a, 0, 0, 0, 0, a, 0, a, 0};
    const uint32_t sphereTriangles[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    NxSimpleTriangleMesh sphere;
    sphere.numVertices = 6;
    sphere.numTriangles = 8;
    sphere.points = spherePoints;
    sphere.triangles = sphereTriangles;
    NxCCDSkeleton* sphereSkeleton = sdk->createCCDSkeleton(sphere);
    ASSERT_NE(sphereSkeleton, nullptr);
    EXPECT_GT(sphereSkeleton->getSignedVolume6(), 0.0f);
    EXPECT_EQ(std::memcmp(sphereSkeleton->getIndices(), sphereTriangles, sizeof(sphereTriangles)), 0);
    sdk->releaseCCDSkeleton(*boxSkeleton);
    sdk->releaseCCDSkeleton(*sphereSkeleton);
}

// Continuous collision: a fast small ball tunnels through a thin wall unless its shape has the
// dynamic CCD flag or a skeleton and the SDK's continuous-collision switch (parameter 8) is on.
TEST_F(PhysicsKitTest, ContinuousCollisionStopsFastBodyAtThinWall)
{
    scene->setGravity(Vector3f(0, 0, 0));
    NxBoxShapeDesc wall;
    // These are half extents, so the wall is 0.04 m thick, from x = 4.98 to 5.02.
    wall.dimensions = Vector3f(0.02f, 5, 5);
    NxActorDesc wallActor;
    wallActor.globalPose.position = Vector3f(5, 0, 0);
    wallActor.shapes.push_back(&wall);
    scene->createActor(wallActor);
    // One skeleton serves all the cases, so it can be released only after the last ball that
    // refers to it is gone.
    NxCCDSkeleton* skeleton = sdk->createCCDSkeleton(BoxMesh());
    const struct { const char* name; uint32_t flags; bool skeleton; float continuous; bool stops; } cases[] = {
        {"discrete", 0, false, 1.0f, false},
        {"dynamic CCD flag", NX_SF_DYNAMIC_DYNAMIC_CCD, false, 1.0f, true},
        {"skeleton", 0, true, 1.0f, true},
        {"skeleton, switch off", 0, true, 0.0f, false},
        {"dynamic CCD flag, switch off", NX_SF_DYNAMIC_DYNAMIC_CCD, false, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The switch belongs to the SDK and keeps its value between cases, so each case sets it
        // before its ball is created.
        sdk->setParameter(NX_CONTINUOUS_CD, c.continuous);
        NxSphereShapeDesc ball;
        ball.radius = 0.1f;
        ball.shapeFlags = c.flags;
        ball.ccdSkeleton = c.skeleton ? skeleton : nullptr;
        NxBodyDesc body;
        body.mass = 1.0f;
        // At 0.02 s a step the ball moves 4 m at a time, from x = 4 to x = 8, and has no overlap
        // with the wall at either end.
        body.linearVelocity = Vector3f(200, 0, 0);
        NxActorDesc actor;
        actor.body = &body;
        actor.shapes.push_back(&ball);
        NxActor* a = scene->createActor(actor);
        ASSERT_NE(a, nullptr);
        Step(5);
        if (c.stops)
        {
            EXPECT_LT(a->getGlobalPosition().x, 5.0f);
        }
        else
        {
            EXPECT_GT(a->getGlobalPosition().x, 5.0f);
        }
        scene->releaseActor(*a);
    }
    // The setting outlives the loop, so it is turned off before the test ends.
    sdk->setParameter(NX_CONTINUOUS_CD, 0.0f);
    sdk->releaseCCDSkeleton(*skeleton);
}
