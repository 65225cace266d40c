// Determinism: a fixed scene (a pile of boxes and a driven, steered truck) stepped a fixed number
// of times ends in a state whose hash is stored here. CTest runs this in separate processes at 1
// and several job workers (MIREL_JOB_WORKERS), with copies of the scene stepped side by side as
// jobs, as the engine steps scenes on its workers: the result must not depend on the build, the
// run, the worker count or what the other scenes do.
#include "Runtime/Utilities/JobScheduler.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"
#include "Tests/TestSupport/PhysicsKitTruck.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// The FNV-1a hash of every actor's final pose, in actor order.
// Recorded again when the scenes began to honour the skin width and the bounce threshold, and when
// rays against convex shapes (the wheels' among them) began to land on the surface.
const uint64_t kStoredFinalStateHash = 11587847019361274464ull;

const int kSceneCopies = 4;
const int kSteps = 200;

struct DeterminismScene
{
    NxScene* scene = nullptr;
};

NxScene* BuildScene(NxPhysicsSDK& sdk)
{
    NxSceneDesc sceneDesc;
    sceneDesc.gravity = Vector3f(0, -9.81f, 0);
    NxScene* scene = sdk.createScene(sceneDesc);
    NxBoxShapeDesc groundBox;
    groundBox.dimensions = Vector3f(20, 0.5f, 20);
    NxActorDesc ground;
    ground.globalPose.position = Vector3f(0, -0.5f, 0);
    ground.shapes.push_back(&groundBox);
    scene->createActor(ground);
    NxBoxShapeDesc box;
    box.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    body.mass = 1.0f;
    for (int i = 0; i < 40; ++i)
    {
        NxActorDesc actor;
        actor.body = &body;
        actor.shapes.push_back(&box);
        actor.globalPose.position = Vector3f(float(i % 4) * 0.3f, 0.6f + float(i) * 1.05f, float(i % 3) * 0.2f);
        actor.globalPose.rotation = NxNormalize(Quaternionf(0.1f * float(i % 5), 0.0f, 0.05f, 1.0f));
        scene->createActor(actor);
    }
    Truck truck = MakeTruck(*scene, TruckSetup(), Vector3f(8, 0.5f, -10));
    truck.SetMotorTorque(150.0f);
    truck.Steer(0.1f);
    return scene;
}

int StepScene(void* userData)
{
    NxScene* scene = static_cast<DeterminismScene*>(userData)->scene;
    scene->simulate(0.02f);
    scene->fetchResults();
    return 0;
}

uint64_t FinalStateHash(NxScene& scene)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t i = 0; i < scene.getNbActors(); ++i)
    {
        NxPose pose = scene.getActors()[i]->getGlobalPose();
        float values[7] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                           pose.rotation.y, pose.rotation.z, pose.rotation.w};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
        for (size_t b = 0; b < sizeof(values); ++b)
            hash = (hash ^ bytes[b]) * 1099511628211ull;
    }
    return hash;
}

// MIREL_JOB_WORKERS, or 2 when it is not set.
int WorkerCount()
{
    const char* text = std::getenv("MIREL_JOB_WORKERS");
    return text && *text ? std::atoi(text) : 2;
}
} // namespace

TEST(PhysicsKitDeterminism, FinalStateHashIsTheStoredOneAtEveryWorkerCount)
{
    const int workers = WorkerCount();
    ASSERT_GE(workers, 0);
    SCOPED_TRACE("job workers: " + std::to_string(workers));
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
    ASSERT_NE(sdk, nullptr);
    std::vector<DeterminismScene> scenes(kSceneCopies);
    for (DeterminismScene& copy : scenes)
        copy.scene = BuildScene(*sdk);
    {
        JobScheduler scheduler(workers, 1);
        ASSERT_EQ(workers, scheduler.GetWorkerCount());
        for (int step = 0; step < kSteps; ++step)
        {
            const int group = scheduler.BeginGroup(kSceneCopies);
            ASSERT_GE(group, 0);
            for (DeterminismScene& copy : scenes)
                ASSERT_TRUE(scheduler.SubmitJob(group, &StepScene, &copy, nullptr));
            scheduler.WaitForGroup(group);
        }
    }
    for (int i = 0; i < kSceneCopies; ++i)
    {
        SCOPED_TRACE("scene copy " + std::to_string(i));
        EXPECT_EQ(kStoredFinalStateHash, FinalStateHash(*scenes[size_t(i)].scene));
    }
    sdk->release();
}
