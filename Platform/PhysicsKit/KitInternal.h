// Private to the physics kit: the Bullet objects behind the Nx objects and the conversions.
// Never included by a public header of the kit.
#pragma once

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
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

// A pair report waiting for fetchResults; its points are pointCount entries of the scene's
// pending points from firstPoint on.
struct KitContactRecord
{
    NxActor* actors[2];
    Vector3f normalForce;
    Vector3f frictionForce;
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    uint32_t events = 0;
};

struct KitTriggerRecord
{
    NxShape* trigger;
    NxShape* other;
    NxTriggerFlag status;
};

typedef std::pair<uint32_t, uint32_t> KitPairKey;  // serials, smaller first for actors

template<class T>
using KitVector = std::vector<T, stl_allocator<T, kMemPhysics>>;

// A pair touching in a step, kept sorted by key from one step to the next.
template<class Party>
struct KitTouchingPair
{
    KitPairKey key;
    Party* first;
    Party* second;
};

// One touching manifold of a reported actor pair, as the step's gathering found it; its points
// sit in the gathered points from firstPoint on.
struct KitGatheredManifold
{
    KitPairKey key;
    uint32_t sequence;  // manifold order, which orders the points of one pair
    NxActor* actors[2];
    uint32_t firstPoint;
    uint32_t pointCount;
};

struct KitGatheredPoint
{
    NxContactPoint contact;
    Vector3f normalForce;
    Vector3f frictionForce;
};

struct NxScene::Backend
{
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;

    // Pairs touching in the last step, sorted by key, for enter/leave and start/end events.
    KitVector<KitTouchingPair<NxShape>> triggerPairs;
    KitVector<KitTouchingPair<NxActor>> contactPairs;

    // Reports waiting for fetchResults, in delivery order, and the contact records' points.
    KitVector<KitTriggerRecord> pendingTriggers;
    KitVector<KitContactRecord> pendingContacts;
    KitVector<NxContactPoint> pendingPoints;
    KitVector<NxJoint*> pendingBreaks;
    bool anyTriggers = false;  // set by simulate from the actors

    // Working space of the report gathering and delivery, kept between steps so that a step in
    // the steady state allocates nothing.
    KitVector<KitTouchingPair<NxShape>> stepTriggerPairs;
    KitVector<KitTouchingPair<NxActor>> stepContactPairs;
    KitVector<KitGatheredManifold> stepManifolds;
    KitVector<KitGatheredPoint> stepPoints;
    KitVector<KitTriggerRecord> deliveringTriggers;
    KitVector<KitContactRecord> deliveringContacts;
    KitVector<NxContactPoint> deliveringPoints;
    KitVector<NxJoint*> deliveringBreaks;
    bool delivering = false;  // fetchResults is handing the reports out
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
