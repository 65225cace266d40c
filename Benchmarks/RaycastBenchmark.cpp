// Rays per second on 1 to 8 threads. The scene: 64 static unit boxes in an 8 x 8 grid 3 m apart,
// and 256 vertical segments of 10 m over the grid, half of them hitting a box. The engine side
// runs each thread's batches through the engine's ray interface (shape gathering, box filters and
// the shape tests under its one lock); the reference casts the same segments with Bullet's
// rayTest on a collision world of the same boxes. An iteration is one batch of 256 segments.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/IRaycast.h"

#include <btBulletCollisionCommon.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
const int kGrid = 8;
const float kSpacing = 3.0f;
const int kSegments = 256;

Vector3f BoxPosition(int index)
{
    return Vector3f(float(index % kGrid) * kSpacing, 0.0f, float(index / kGrid) * kSpacing);
}

// Segment i runs down from y = 5 to y = -5 over a box when i is even, between boxes when odd.
RaycastSegment SegmentAt(int i)
{
    const Vector3f box = BoxPosition((i / 2) % (kGrid * kGrid));
    const Vector3f offset = (i % 2 == 0) ? Vector3f(0.2f, 0.0f, -0.1f) : Vector3f(kSpacing * 0.5f, 0.0f, 0.0f);
    RaycastSegment segment;
    segment.start = box + offset + Vector3f(0.0f, 5.0f, 0.0f);
    segment.end = box + offset - Vector3f(0.0f, 5.0f, 0.0f);
    return segment;
}

const dynamic_array<RaycastSegment>& Segments()
{
    static const dynamic_array<RaycastSegment> segments = [] {
        dynamic_array<RaycastSegment> list;
        for (int i = 0; i < kSegments; ++i)
            list.push_back(SegmentAt(i));
        return list;
    }();
    return segments;
}

IRaycast* StartEngine()
{
    static IRaycast* raycast = []() -> IRaycast* {
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            GameObject& box = CreateGameObjectWithTransform("Box");
            box.QueryComponent<Transform>()->SetPosition(BoxPosition(i));
            AddComponent(box, BoxCollider::kClassID);
        }
        return GetRaycastInterface();
    }();
    return raycast;
}

void RaysOnMirel(benchmark::State& state)
{
    IRaycast* raycast = StartEngine();
    if (!raycast)
    {
        state.SkipWithError("no ray interface");
        return;
    }
    dynamic_array<RaycastSegmentHit> hits;
    hits.reserve(kSegments);
    size_t hitCount = 0;
    for (auto _ : state)
    {
        hits.clear();
        hitCount += raycast->IntersectSegments(Segments(), hits, 0xFFFFFFFFu, true);
    }
    if (hitCount != size_t(state.iterations()) * kSegments / 2)
        state.SkipWithError("the engine's batch did not hit every other segment");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments);
}

struct BulletRayWorld
{
    BulletRayWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), shape(btVector3(0.5f, 0.5f, 0.5f))
    {
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            objects.emplace_back(new btCollisionObject());
            const Vector3f p = BoxPosition(i);
            objects.back()->setCollisionShape(&shape);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BulletRayWorld()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btBoxShape shape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

BulletRayWorld& BulletWorld()
{
    static BulletRayWorld world;
    return world;
}

void RaysOnBullet(benchmark::State& state)
{
    BulletRayWorld& bullet = BulletWorld();
    size_t hitCount = 0;
    for (auto _ : state)
    {
        for (const RaycastSegment& segment : Segments())
        {
            const btVector3 from(segment.start.x, segment.start.y, segment.start.z);
            const btVector3 to(segment.end.x, segment.end.y, segment.end.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bullet.world.rayTest(from, to, callback);
            hitCount += callback.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hitCount);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments);
}

// Both worlds exist before the threads start.
void Setup(const benchmark::State&)
{
    StartEngine();
    BulletWorld();
}
} // namespace

BENCHMARK(RaysOnMirel)->Name("Rays256@mirel")->Setup(Setup)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(RaysOnBullet)->Name("Rays256@bullet")->Setup(Setup)->ThreadRange(1, 8)->UseRealTime();
