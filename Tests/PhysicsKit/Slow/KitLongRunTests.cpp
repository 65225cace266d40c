#include "Platform/PhysicsKit/NxCooking.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"
#include "Tests/TestSupport/PhysicsKitTruck.h"

#include <cmath>
#include <vector>

// A minute of driving over bumpy mesh ground with throttle, brake and steering changes: the truck
// stays finite, on the ground and upright.
TEST_F(PhysicsKitTest, TruckDrivesAMinuteOverBumpsWithoutNaN)
{
    // A 1 km wide strip along z, 800 m long, with 0.1 m bumps every 2 m.
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    const int rows = 801;
    for (int r = 0; r < rows; ++r)
    {
        float z = -400.0f + float(r);
        float y = 0.1f * std::sin(z * 3.14159265f / 2.0f);
        points.insert(points.end(), {-500.0f, y, z, 500.0f, y, z});
    }
    for (int r = 0; r + 1 < rows; ++r)
    {
        uint32_t a = uint32_t(r * 2);
        triangles.insert(triangles.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = uint32_t(points.size() / 3);
    desc.numTriangles = uint32_t(triangles.size() / 3);
    desc.points = points.data();
    desc.triangles = triangles.data();
    TestStream stream;
    ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
    NxTriangleMesh* mesh = sdk->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    NxTriangleMeshShapeDesc ground;
    ground.meshData = mesh;
    NxActorDesc groundActor;
    groundActor.shapes.push_back(&ground);
    ASSERT_NE(scene->createActor(groundActor), nullptr);
    scene->setGroupCollisionFlag(9, 10, false);
    Truck truck = MakeTruck(*scene, TruckSetup(), Vector3f(0, 0.6f, 0));
    ASSERT_NE(truck.body, nullptr);
    for (int second = 0; second < 60; ++second)
    {
        int phase = second % 10;
        // Steering only while slow: the scene's weaker rear grip oversteers above about 8 m/s.
        truck.SetMotorTorque(phase < 3 ? 150.0f : 0.0f);
        truck.SetBrakeTorque(phase >= 7 ? 2000.0f : 0.0f);
        truck.Steer(phase == 0 ? 0.1f : (phase == 1 ? -0.1f : 0.0f));
        Step(50);
        NxPose pose = truck.body->getGlobalPose();
        ASSERT_TRUE(NxIsFinite(pose.position) && NxIsFinite(pose.rotation)) << "second " << second;
        ASSERT_TRUE(NxIsFinite(truck.body->getLinearVelocity()));
        Vector3f up = RotateVectorByQuat(pose.rotation, Vector3f(0, 1, 0));
        EXPECT_GT(up.y, 0.9f) << "second " << second << " at " << pose.position.x << ", " << pose.position.z;
        EXPECT_GT(pose.position.y, 0.2f) << "second " << second;
        EXPECT_LT(pose.position.y, 1.0f) << "second " << second;
        for (NxWheelShape* wheel : truck.wheels)
            ASSERT_TRUE(std::isfinite(wheel->getAxleSpeed()));
    }
}

// A large pile settles and falls asleep, with every pose finite.
TEST_F(PhysicsKitTest, LargePileSettlesAndSleeps)
{
    Ground();
    std::vector<NxActor*> boxes;
    for (int i = 0; i < 500; ++i)
        boxes.push_back(Box(Vector3f(float(i % 10) * 1.2f, 0.5f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.2f),
                            Vector3f(0.5f, 0.5f, 0.5f)));
    Step(500);
    size_t sleeping = 0;
    for (NxActor* box : boxes)
    {
        ASSERT_TRUE(NxIsFinite(box->getGlobalPosition()));
        EXPECT_GT(box->getGlobalPosition().y, 0.4f);
        sleeping += box->isSleeping();
    }
    EXPECT_EQ(sleeping, boxes.size());
}
