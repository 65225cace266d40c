// Box piles on a plane at 1/50 s: the kit layer against a raw Bullet world of the same bodies,
// with the same solver iterations, margins, damping and sleep thresholds; the kit's angular-velocity
// cap is off and its wake counter is Bullet's 2 s, so both worlds run the same motion. Each iteration builds the pile
// (untimed) and times 100 steps (2 s) of it falling and settling.
#include "Platform/PhysicsKit/NxPhysicsSDK.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace
{
// Drops the same columns of boxes in the kit and in raw Bullet, and times the steps alone. Both
// take their starting poses from BoxPosition and share the step length, step count and solver
// iterations, so a change to these reaches both sides. An iteration builds its own SDK or world
// and tears it down with the timer paused. The small functions at the end fix the sleep flag, as
// the registered functions take only the state.
const float kStep = 1.0f / 50.0f;
const int kSteps = 100;
const int kColumnHeight = 10;
const uint32_t kIterations = 8;

Vector3f BoxPosition(int index)
{
    // Index 57 is level 7 of column 5, which the formula below places at (7.55, 7.85, 0.03).
    int column = index / kColumnHeight;
    int level = index % kColumnHeight;
    int side = 1;
    // Finds the smallest square grid that holds 2000 boxes in columns of ten: 14 * 14 * 10 = 1960
    // is too few, 15 * 15 * 10 = 2250 is enough. The width stays 15 for smaller counts, so 100
    // boxes stand as ten columns in one row.
    while (side * side * kColumnHeight < 2000)
        ++side;
    // Columns 1.5 m apart, each box a little offset so the stacks topple and pile.
    return Vector3f(float(column % side) * 1.5f + 0.05f * float(level % 3), 0.5f + float(level) * 1.05f,
                    float(column / side) * 1.5f + 0.03f * float(level % 2));
}

void KitPile(benchmark::State& state, bool sleep)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
        // The same dynamics as the raw world: no angular-velocity cap, Bullet's own 2 s before sleep.
        sdk->setParameter(NX_MAX_ANGULAR_VELOCITY, 0.0f);
        NxSceneDesc sceneDesc;
        sceneDesc.gravity = Vector3f(0, -9.81f, 0);
        sceneDesc.maxIter = kIterations;
        NxScene* scene = sdk->createScene(sceneDesc);
        NxBoxShapeDesc groundBox;
        // Dimensions are half extents: 0.5 here around a centre at -0.5 puts the top at 0, as in
        // the Bullet world.
        groundBox.dimensions = Vector3f(200, 0.5f, 200);
        NxActorDesc ground;
        ground.globalPose.position = Vector3f(0, -0.5f, 0);
        ground.shapes.push_back(&groundBox);
        scene->createActor(ground);
        NxBoxShapeDesc box;
        box.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.mass = 1.0f;
        body.wakeUpCounter = 2.0f;
        if (!sleep)
            body.sleepLinearVelocity = body.sleepAngularVelocity = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            NxActorDesc actor;
            actor.body = &body;
            actor.shapes.push_back(&box);
            actor.globalPose.position = BoxPosition(i);
            scene->createActor(actor);
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
        {
            scene->simulate(kStep);
            scene->flushStream();
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        state.PauseTiming();
        // The ground was created first, so with 100 boxes the list has 101 actors and index 100 is
        // the last one.
        benchmark::DoNotOptimize(scene->getActors()[count]->getGlobalPosition());
        sdk->release();
        state.ResumeTiming();
    }
}

void BulletPile(benchmark::State& state, bool sleep)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        // Declared after its parts, so it is destroyed before the solver, broadphase, dispatcher
        // and configuration it points to.
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = int(kIterations);
        btBoxShape groundShape(btVector3(200, 0.5f, 200));
        btCollisionObject ground;
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&ground);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        std::vector<btRigidBody*> bodies;
        for (int i = 0; i < count; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            btRigidBody* body = new btRigidBody(info);
            Vector3f p = BoxPosition(i);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Bullet scales angular velocity by (1 - damping) to the power of the step time, so
            // this value gives exp(-0.05 * t): about 95 % is left after one second.
            body->setDamping(0.0f, 1.0f - std::exp(-0.05f));
            // Bullet compares with a strict less-than, so a zero threshold is never met and the
            // body stays awake.
            body->setSleepingThresholds(sleep ? 0.15f : 0.0f, sleep ? 0.14f : 0.0f);
            world.addRigidBody(body);
            bodies.push_back(body);
        }
        state.ResumeTiming();
        // Zero substeps makes Bullet take one step of exactly kStep, with no leftover time carried
        // over.
        for (int s = 0; s < kSteps; ++s)
            world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        benchmark::DoNotOptimize(bodies[0]->getWorldTransform().getOrigin());
        for (btRigidBody* body : bodies)
        {
            world.removeRigidBody(body);
            delete body;
        }
        // The ground is a local declared after the world, so it is destroyed first and has to be
        // taken out before that.
        world.removeCollisionObject(&ground);
        state.ResumeTiming();
    }
}

void BoxPileSleepOnMirel(benchmark::State& state) { KitPile(state, true); }
void BoxPileSleepOnBullet(benchmark::State& state) { BulletPile(state, true); }
void BoxPileSleepOffMirel(benchmark::State& state) { KitPile(state, false); }
void BoxPileSleepOffBullet(benchmark::State& state) { BulletPile(state, false); }
}

BENCHMARK(BoxPileSleepOnMirel)->Name("BoxPileSleepOn@mirel")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxPileSleepOnBullet)->Name("BoxPileSleepOn@bullet")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxPileSleepOffMirel)->Name("BoxPileSleepOff@mirel")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxPileSleepOffBullet)->Name("BoxPileSleepOff@bullet")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
