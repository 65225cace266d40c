// Callback interfaces the engine implements: allocator, output stream, trigger, contact and joint reports.
// Supports: reports called only inside NxScene::fetchResults on the calling thread, in a stable order.
#pragma once

#include "Platform/PhysicsKit/NxTypes.h"

#include <cstddef>

class NxActor;
class NxJoint;
class NxShape;

class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() {}
    virtual void* malloc(size_t size) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
};

// Codes passed to NxUserOutputStream::reportError.
enum NxErrorCode
{
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2
};

// Receives the kit's errors; without one the kit writes them to the engine log.
class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() {}
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() {}
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
};

// One contact point of a shape pair. The normal points from the second actor's shape towards the first.
struct NxContactPoint
{
    NxShape* shape0;   // shape of actor 0 (null when released)
    NxShape* shape1;   // shape of actor 1
    Vector3f point;
    Vector3f normal;
    float separation;
};

struct NxContactPair
{
    NxActor* actors[2];         // actors[0] was created before actors[1]
    Vector3f sumNormalForce;    // newtons, acting on actor 0
    Vector3f sumFrictionForce;  // newtons, acting on actor 0
    const NxContactPoint* points;
    uint32_t pointCount;
    bool isDeletedActor[2];
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() {}
    virtual void onContactNotify(NxContactPair& pair, uint32_t events) = 0;
};

class NxUserNotify
{
public:
    virtual ~NxUserNotify() {}
    // Return true to let the kit release the joint right after the call.
    virtual bool onJointBreak(float breakingImpulse, NxJoint& brokenJoint) = 0;
};
