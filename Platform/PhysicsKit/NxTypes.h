// Shared value types and numbers of the physics kit: poses, bounds, rays, hits, force modes and flags.
// Supports: the body flags, shape flags, shape types, trigger/contact events and force modes the engine passes.
#pragma once

#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>
#include <cstdint>

typedef uint16_t NxCollisionGroup;   // shape group 0..31 (the engine's layers)
typedef uint16_t NxActorGroup;       // contact-report group of an actor (0, 1, 2 in use)
typedef uint16_t NxMaterialIndex;    // 0 is the scene's default material

// A rigid transform: the rotation is applied first, then the translation.
struct NxPose
{
    Vector3f position;
    Quaternionf rotation;
};

struct NxBounds3
{
    Vector3f min;
    Vector3f max;
};

// A ray: origin and unit direction.
struct NxRay
{
    Vector3f orig;
    Vector3f dir;
};

class NxShape;

struct NxRaycastHit
{
    NxShape* shape = nullptr;
    Vector3f worldImpact;
    Vector3f worldNormal;
    uint32_t faceID = 0;     // triangle index for mesh shapes, 0 otherwise
    float distance = 0.0f;
    float u = 0.0f;          // barycentric coordinates inside the hit triangle (0 for primitives)
    float v = 0.0f;
};

enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_SMOOTH_IMPULSE = 3,
    NX_SMOOTH_VELOCITY_CHANGE = 4,
    NX_ACCELERATION = 5
};

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1,
    NX_BF_FROZEN_POS_X = 2,
    NX_BF_FROZEN_POS_Y = 4,
    NX_BF_FROZEN_POS_Z = 8,
    NX_BF_FROZEN_ROT_X = 16,
    NX_BF_FROZEN_ROT_Y = 32,
    NX_BF_FROZEN_ROT_Z = 64,
    NX_BF_KINEMATIC = 128
};

enum NxShapeFlag
{
    NX_TRIGGER_ON_ENTER = 1,
    NX_TRIGGER_ON_LEAVE = 2,
    NX_TRIGGER_ON_STAY = 4,
    NX_TRIGGER_ENABLE = 7,
    NX_SF_DISABLE_RAYCASTING = 64,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 0x2000
};

enum NxShapeType
{
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_WHEEL = 4,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6
};

enum NxShapesType
{
    NX_STATIC_SHAPES = 1,
    NX_DYNAMIC_SHAPES = 2,
    NX_ALL_SHAPES = 3
};

// Trigger status passed to the trigger report.
enum NxTriggerFlag
{
    NX_TRIGGER_STATUS_ENTER = 1,
    NX_TRIGGER_STATUS_LEAVE = 2,
    NX_TRIGGER_STATUS_STAY = 4
};

// Contact events of an actor pair (actor-group pair flags use the same bits).
enum NxContactPairFlag
{
    NX_NOTIFY_ON_START_TOUCH = 2,
    NX_NOTIFY_ON_END_TOUCH = 4,
    NX_NOTIFY_ON_TOUCH = 8
};

// Friction and restitution combine modes of materials; the higher mode of the two wins.
enum NxCombineMode
{
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3
};

enum NxSimulationStatus
{
    NX_RIGID_BODY_FINISHED = 1
};

// True when every component is finite.
inline bool NxIsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool NxIsFinite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A pose is usable when finite and its rotation is not degenerate.
inline bool NxIsValidPose(const NxPose& pose)
{
    if (!NxIsFinite(pose.position) || !NxIsFinite(pose.rotation))
        return false;
    const Quaternionf& q = pose.rotation;
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-6f;
}

inline bool NxIsTriggerFlags(uint32_t shapeFlags) { return (shapeFlags & NX_TRIGGER_ENABLE) != 0; }

// Unit quaternion; identity for a degenerate one.
inline Quaternionf NxNormalize(const Quaternionf& q)
{
    float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 1e-12f) || !std::isfinite(lengthSquared))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}
