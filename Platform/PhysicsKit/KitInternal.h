// Private to the physics kit: the Bullet objects behind the Nx objects and the conversions.
// Never included by a public header of the kit.
#pragma once

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

inline btVector3 ToBt(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3f FromBt(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w).normalized(); }
inline Quaternionf FromBt(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
inline btTransform ToBt(const NxPose& pose) { return btTransform(ToBt(pose.rotation), ToBt(pose.position)); }
inline NxPose FromBt(const btTransform& t)
{
    NxPose pose;
    pose.position = FromBt(t.getOrigin());
    pose.rotation = FromBt(t.getRotation());
    return pose;
}

// The user pointer of every Bullet collision object the kit creates.
struct KitObjectInfo
{
    NxActor* actor = nullptr;
    NxShape* trigger = nullptr;  // set for the separate object of a trigger shape
};

struct NxActor::Backend
{
    btRigidBody* body = nullptr;          // dynamic actors
    btCollisionObject* object = nullptr;  // the body, or the static object; null without solid shapes (static)
    btCompoundShape* compound = nullptr;  // dynamic actors always; static ones with more than one solid shape
    KitObjectInfo info;
    uint32_t groupMask = 0;               // bit of every solid shape's group
    bool inWorld = false;
    bool queued = false;                  // a static body waiting in the scene's batch
    size_t queueIndex = 0;                // its place there
    bool hasTriggers = false;             // some shape has its own trigger object
    // Half the smallest extent of a body that wants continuous collision (a shape with a skeleton
    // or the dynamic flag), 0 otherwise; the scene applies it while the SDK has it switched on.
    float ccdExtent = 0.0f;
};

// Sets the body's continuous collision from its extent and the SDK's switch and epsilon.
inline void ApplyContinuousCollision(NxActor::Backend& backend, const NxPhysicsSDK& sdk)
{
    if (!backend.body)
        return;
    const float extent = backend.ccdExtent;
    if (extent <= 0.0f || sdk.getParameter(NX_CONTINUOUS_CD) == 0.0f)
    {
        backend.body->setCcdMotionThreshold(0.0f);
        return;
    }
    const float epsilon = std::max(0.0f, sdk.getParameter(NX_CCD_EPSILON));
    backend.body->setCcdMotionThreshold(extent);
    backend.body->setCcdSweptSphereRadius(std::max(extent - epsilon, extent * 0.5f));
}

struct NxShape::Backend
{
    btCollisionShape* shape = nullptr;              // null for wheels
    btCollisionObject* triggerObject = nullptr;     // trigger shapes only
    KitObjectInfo triggerInfo;
    int childIndex = -1;                            // index in the actor's compound
};

struct NxTriangleMesh::Backend
{
    btTriangleIndexVertexArray* array = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
};

struct NxConvexMesh::Backend
{
};

struct NxJoint::Backend
{
    btGeneric6DofSpring2Constraint* constraint = nullptr;
};

struct KitContactRecord
{
    NxActor* actors[2];
    Vector3f normalForce;
    Vector3f frictionForce;
    std::vector<NxContactPoint, stl_allocator<NxContactPoint, kMemPhysics>> points;
    uint32_t events = 0;
};

struct KitTriggerRecord
{
    NxShape* trigger;
    NxShape* other;
    NxTriggerFlag status;
};

typedef std::pair<uint32_t, uint32_t> KitPairKey;  // serials, smaller first for actors

struct NxScene::Backend
{
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;

    // Pairs touching in the last step, for enter/leave and start/end events.
    std::map<KitPairKey, std::pair<NxShape*, NxShape*>, std::less<KitPairKey>,
             stl_allocator<std::pair<const KitPairKey, std::pair<NxShape*, NxShape*>>, kMemPhysics>> triggerPairs;
    std::map<KitPairKey, std::pair<NxActor*, NxActor*>, std::less<KitPairKey>,
             stl_allocator<std::pair<const KitPairKey, std::pair<NxActor*, NxActor*>>, kMemPhysics>> contactPairs;

    // Reports waiting for fetchResults, in delivery order.
    std::vector<KitTriggerRecord, stl_allocator<KitTriggerRecord, kMemPhysics>> pendingTriggers;
    std::vector<KitContactRecord, stl_allocator<KitContactRecord, kMemPhysics>> pendingContacts;
    std::vector<NxJoint*, stl_allocator<NxJoint*, kMemPhysics>> pendingBreaks;
    bool anyTriggers = false;  // set by simulate from the actors

    // Static actors whose body waits for the broadphase, in creation order; null where one left.
    std::vector<NxActor*, stl_allocator<NxActor*, kMemPhysics>> queuedStatics;
};

// Distance below which a manifold point counts as touching, metres.
const float kKitTouchDistance = 0.005f;

// Reports a refused call or bad data: through the SDK's output stream when one is installed, else
// to the engine log.
void KitError(const NxPhysicsSDK* sdk, const std::string& message, int line);
#define KIT_ERROR(sdk, message) KitError((sdk), (message), __LINE__)

// The kit's collision rule for two objects: group flags, no static-static, no trigger-trigger.
bool KitShouldCollide(const btCollisionObject* a, const btCollisionObject* b);
// The kit shape of a manifold point's side (child index for compounds).
NxShape* KitShapeOfObject(const btCollisionObject* object, int childIndex);
