// Test helpers for the physics kit: an SDK-and-scene fixture, body builders, a byte stream and
// report recorders that copy what the kit delivers.
#pragma once

#include "Platform/PhysicsKit/NxPhysicsSDK.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A growable byte stream over std::vector; reads past the end return zeros and set `overrun`.
class TestStream : public NxStream
{
public:
    std::vector<uint8_t> bytes;
    // The stream is const while it is read, so the cursor and the overrun flag are mutable.
    mutable size_t position = 0;
    mutable bool overrun = false;

    // The typed readers start from a zeroed local, which is where the zero for a failed read comes
    // from; readBuffer itself leaves the caller's memory as it was.
    uint8_t readByte() const override { uint8_t v = 0; readBuffer(&v, 1); return v; }
    uint16_t readWord() const override { uint16_t v = 0; readBuffer(&v, 2); return v; }
    uint32_t readDword() const override { uint32_t v = 0; readBuffer(&v, 4); return v; }
    float readFloat() const override { float v = 0; readBuffer(&v, 4); return v; }
    double readDouble() const override { double v = 0; readBuffer(&v, 8); return v; }
    void readBuffer(void* buffer, uint32_t size) const override
    {
        // A read that does not fit copies nothing and leaves the position alone. With 3 bytes
        // left, readDword gives 0 and sets overrun, yet a readWord after it still gets its 2
        // bytes. The flag stays set until the test clears it.
        if (position + size > bytes.size())
        {
            overrun = true;
            return;
        }
        std::memcpy(buffer, bytes.data() + position, size);
        position += size;
    }
    NxStream& storeByte(uint8_t b) override { return storeBuffer(&b, 1); }
    NxStream& storeWord(uint16_t w) override { return storeBuffer(&w, 2); }
    NxStream& storeDword(uint32_t d) override { return storeBuffer(&d, 4); }
    NxStream& storeFloat(float f) override { return storeBuffer(&f, 4); }
    NxStream& storeDouble(double f) override { return storeBuffer(&f, 8); }
    NxStream& storeBuffer(const void* buffer, uint32_t size) override
    {
        const uint8_t* b = static_cast<const uint8_t*>(buffer);
        // Writes go to the end whatever the read position is, so a test can store values and then
        // read them from the start without rewinding. Values keep the host's byte order.
        bytes.insert(bytes.end(), b, b + size);
        return *this;
    }
    size_t getAvailableBytes() const override { return bytes.size() - position; }
};

// The shapes are kept by address, so follow the pointers only while the shapes exist.
struct RecordedTrigger
{
    NxShape* trigger;
    NxShape* other;
    NxTriggerFlag status;
};

class TriggerRecorder : public NxUserTriggerReport
{
public:
    std::vector<RecordedTrigger> events;
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override
    {
        events.push_back({&trigger, &other, status});
    }
};

struct RecordedContact
{
    NxActor* actors[2];
    uint32_t events;
    Vector3f normalForce;
    std::vector<NxContactPoint> points;
};

class ContactRecorder : public NxUserContactReport
{
public:
    std::vector<RecordedContact> events;
    void onContactNotify(NxContactPair& pair, uint32_t events_) override
    {
        // The contact points are copied into the record, so it does not depend on the pair's array
        // after the callback; the actors remain plain pointers.
        RecordedContact c{{pair.actors[0], pair.actors[1]}, events_, pair.sumNormalForce,
                          std::vector<NxContactPoint>(pair.points, pair.points + pair.pointCount)};
        events.push_back(c);
    }
};

class BreakRecorder : public NxUserNotify
{
public:
    std::vector<std::pair<float, NxJoint*>> breaks;
    bool onJointBreak(float impulse, NxJoint& joint) override
    {
        // The joint is kept by address, enough to tell which one broke.
        breaks.push_back({impulse, &joint});
        return true;
    }
};

inline NxPose PoseAt(float x, float y, float z)
{
    NxPose pose;
    pose.position = Vector3f(x, y, z);
    return pose;
}

class PhysicsKitTest : public ::testing::Test
{
protected:
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;

    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
        // A failed assertion returns from SetUp at once, so createScene is not called through a
        // null SDK. TearDown still runs after such a failure, hence its own null check.
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }

    void TearDown() override
    {
        if (sdk)
            sdk->release();
    }

    // Each step is simulated, flushed and then waited for, so results are in place when the call
    // returns. Step(50) at the default dt covers one second.
    void Step(int count, float dt = 0.02f)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(dt);
            scene->flushStream();
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    // A static ground box whose top face is at y = 0.
    NxActor* Ground(NxCollisionGroup group = 0, float halfSize = 50.0f)
    {
        NxBoxShapeDesc box;
        // Dimensions are half extents: a half height of 0.5 about a centre at y = -0.5 puts the
        // top face at 0. With no body given, the actor is static.
        box.dimensions = Vector3f(halfSize, 0.5f, halfSize);
        box.group = group;
        NxActorDesc actor;
        actor.globalPose = PoseAt(0.0f, -0.5f, 0.0f);
        actor.shapes.push_back(&box);
        return scene->createActor(actor);
    }

    // Makes a dynamic box, unlike Ground. The shape and body descriptions are locals passed by
    // address, so they must stay in scope until createActor returns.
    NxActor* Box(const Vector3f& position, const Vector3f& halfExtents, float mass = 1.0f, NxCollisionGroup group = 0,
                 uint32_t bodyFlags = 0, uint32_t shapeFlags = 0)
    {
        NxBoxShapeDesc box;
        box.dimensions = halfExtents;
        box.group = group;
        box.shapeFlags = shapeFlags;
        NxBodyDesc body;
        body.mass = mass;
        body.flags = bodyFlags;
        NxActorDesc actor;
        actor.globalPose.position = position;
        actor.body = &body;
        actor.shapes.push_back(&box);
        return scene->createActor(actor);
    }

    NxActor* Sphere(const Vector3f& position, float radius, bool dynamic, NxCollisionGroup group = 0)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = radius;
        sphere.group = group;
        NxBodyDesc body;
        body.mass = 1.0f;
        NxActorDesc actor;
        actor.globalPose.position = position;
        // The body description is filled in either way but attached only for a dynamic sphere;
        // without it the actor is static and the mass plays no part.
        actor.body = dynamic ? &body : nullptr;
        actor.shapes.push_back(&sphere);
        return scene->createActor(actor);
    }
};
