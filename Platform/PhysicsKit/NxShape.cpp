/*
 * Builds the Bullet collision shape behind an actor's shape and keeps the two in step. A
 * description's isValid states what the constructor relies on; the constructor copies the values
 * and then has MakeBulletShape read them back through the getters. Setters that can refuse input
 * log an error and leave the shape as it was. Accepted changes are stored first, size changes then
 * replace the Bullet shape, and RebuildBody on the actor comes last so that it sees the new state.
 * Bounds and raycasts work from a global pose computed on demand.
 */
#include "Platform/PhysicsKit/NxShape.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace
{
// NaN fails both tests, so a size that passes can go straight to Bullet.
bool IsPositiveFinite(float value) { return std::isfinite(value) && value > 0.0f; }

// Bullet's boxes keep their margin inside the half extents, so thin boxes need a thin margin.
btBoxShape* MakeBox(const Vector3f& halfExtents)
{
    btBoxShape* box = new btBoxShape(ToBt(halfExtents));
    float smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
    // A tenth of the thinnest half extent, capped at 0.04: a smallest half extent of 0.1 gives a
    // margin of 0.01, and anything from 0.4 upwards gives 0.04.
    box->setMargin(std::min(0.04f, smallest * 0.1f));
    // Bullet stores the box core without its margin and adds the margin back when colliding. With
    // a half extent of 0.1 and a margin of 0.01 the core is 0.09, so the outer size stays 0.1.
    box->setImplicitShapeDimensions(ToBt(halfExtents) - btVector3(box->getMargin(), box->getMargin(), box->getMargin()));
    return box;
}

btCollisionShape* MakeBulletShape(const NxShape& shape)
{
    switch (shape.getType())
    {
        case NX_SHAPE_BOX: return MakeBox(shape.getDimensions());
        case NX_SHAPE_SPHERE: return new btSphereShape(shape.getRadius());
        // Bullet takes the cylinder length without the caps, as m_Height does: radius 0.5 and
        // height 1 make a capsule 2 units tall along Y.
        case NX_SHAPE_CAPSULE: return new btCapsuleShape(shape.getRadius(), shape.getHeight());
        case NX_SHAPE_CONVEX:
        {
            const NxConvexMesh* mesh = shape.getConvexMesh();
            btConvexHullShape* hull = new btConvexHullShape();
            // Passing false puts off the bounds update for each point; the single recalcLocalAabb
            // after the loop is then required, or the hull would keep stale bounds.
            for (uint32_t i = 0; i < mesh->getVertexCount(); ++i)
                hull->addPoint(ToBt(mesh->getVertices()[i]), false);
            hull->recalcLocalAabb();
            return hull;
        }
        case NX_SHAPE_MESH:
            // A wrapper per shape, so that the shared mesh carries no per-shape user pointer.
            return new btScaledBvhTriangleMeshShape(shape.getTriangleMesh()->getBackend()->shape,
                                                                       btVector3(1, 1, 1));
        // Types without a case here, such as planes and wheels, get no Bullet shape, so users of
        // the backend must allow for null.
        default: return nullptr;
    }
}
}

bool NxShapeDesc::isValid() const
{
    // Groups stop at 31 because group masks are 32-bit words with one bit per group.
    if (!NxIsValidPose(localPose) || group > 31)
        return false;
    if (NxIsTriggerFlags(shapeFlags) && type == NX_SHAPE_MESH)
        return false;
    return true;
}

bool NxBoxShapeDesc::isValid() const
{
    // A box flat on any axis has no volume for Bullet to collide with: refused like a negative one.
    return NxShapeDesc::isValid() && NxIsFinite(dimensions) && dimensions.x > 0.0f && dimensions.y > 0.0f &&
           dimensions.z > 0.0f;
}

bool NxSphereShapeDesc::isValid() const { return NxShapeDesc::isValid() && IsPositiveFinite(radius); }

bool NxCapsuleShapeDesc::isValid() const
{
    // A height of zero is accepted and leaves two caps that meet as a sphere; the radius must
    // still be positive.
    return NxShapeDesc::isValid() && IsPositiveFinite(radius) && std::isfinite(height) && height >= 0.0f;
}

bool NxConvexShapeDesc::isValid() const { return NxShapeDesc::isValid() && meshData != nullptr; }

bool NxTriangleMeshShapeDesc::isValid() const { return NxShapeDesc::isValid() && meshData != nullptr; }

NxShape::NxShape(NxActor& actor, const NxShapeDesc& desc, uint32_t serial)
    : userData(desc.userData), m_Actor(&actor), m_Type(desc.type), m_LocalPose(desc.localPose),
      m_Flags(desc.shapeFlags), m_Group(desc.group), m_Material(desc.materialIndex), m_Skeleton(desc.ccdSkeleton),
      m_Serial(serial)
{
    // isValid accepts rotations that are not of unit length, so the stored one is normalised
    // before any transform is built from it.
    m_LocalPose.rotation = NxNormalize(m_LocalPose.rotation);
    switch (desc.type)
    {
        // The casts rely on the type tag, which each derived description sets in its own
        // constructor; a tag that disagreed with the real class would read the wrong fields.
        case NX_SHAPE_BOX: m_Dimensions = static_cast<const NxBoxShapeDesc&>(desc).dimensions; break;
        case NX_SHAPE_SPHERE: m_Radius = static_cast<const NxSphereShapeDesc&>(desc).radius; break;
        case NX_SHAPE_CAPSULE:
            m_Radius = static_cast<const NxCapsuleShapeDesc&>(desc).radius;
            m_Height = static_cast<const NxCapsuleShapeDesc&>(desc).height;
            break;
        case NX_SHAPE_CONVEX:
            m_ConvexMesh = static_cast<const NxConvexShapeDesc&>(desc).meshData;
            m_MeshFlags = static_cast<const NxConvexShapeDesc&>(desc).meshFlags;
            // Counts this shape as a user of the shared mesh until the destructor takes the count
            // back. The pointer is not tested here, so the description must already have passed
            // isValid.
            m_ConvexMesh->m_ReferenceCount++;
            break;
        case NX_SHAPE_MESH:
            m_TriangleMesh = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData;
            m_MeshFlags = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshFlags;
            m_TriangleMesh->m_ReferenceCount++;
            break;
        default: break;
    }
    m_Backend = MIREL_NEW(Backend, kMemPhysics)();
    // Has to follow the switch above, since MakeBulletShape reads the type, sizes and mesh from
    // this object.
    m_Backend->shape = MakeBulletShape(*this);
    if (m_Backend->shape)
        m_Backend->shape->setUserPointer(this);
}

NxShape::~NxShape()
{
    if (m_ConvexMesh)
        m_ConvexMesh->m_ReferenceCount--;
    if (m_TriangleMesh)
        m_TriangleMesh->m_ReferenceCount--;
    if (m_Backend->triggerObject)
        delete m_Backend->triggerObject;
    if (m_Backend->shape)
        delete m_Backend->shape;
    MIREL_DELETE(m_Backend, kMemPhysics);
}

void NxShape::setGroup(NxCollisionGroup group)
{
    if (group > 31)
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), Format("NxShape::setGroup: group %u is outside 0..31", unsigned(group)));
        return;
    }
    m_Group = group;
    m_Actor->RebuildBody();
}

void NxShape::setFlag(NxShapeFlag flag, bool value)
{
    uint32_t before = m_Flags;
    // The new flags are stored before the check so that isTrigger sees the result; a refusal
    // restores the saved value.
    m_Flags = value ? (m_Flags | uint32_t(flag)) : (m_Flags & ~uint32_t(flag));
    if (m_Type == NX_SHAPE_MESH && isTrigger())
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxShape::setFlag: a triangle-mesh shape cannot be a trigger");
        m_Flags = before;
        return;
    }
    // The body depends on whether any trigger bit is set, not on which. Going from 7 to 3 stays a
    // trigger and needs no rebuild, while going from 1 to 0 does, as does a change of the CCD bit.
    if (NxIsTriggerFlags(before) != isTrigger() || ((before ^ m_Flags) & NX_SF_DYNAMIC_DYNAMIC_CCD))
        m_Actor->RebuildBody();
}

void NxShape::setLocalPose(const NxPose& pose)
{
    if (!NxIsValidPose(pose))
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxShape::setLocalPose: the pose is infinite, NaN or has a zero rotation; the shape keeps its pose");
        return;
    }
    m_LocalPose = pose;
    m_LocalPose.rotation = NxNormalize(pose.rotation);
    m_Actor->RebuildBody();
}

NxPose NxShape::getGlobalPose() const
{
    // The local pose applies first, then the actor's, so the offset turns with the actor. An
    // unrotated actor at (0, 5, 0) with a local offset of (1, 0, 0) gives (1, 5, 0).
    return FromBt(ToBt(m_Actor->getGlobalPose()) * ToBt(m_LocalPose));
}

void NxShape::getWorldBounds(NxBounds3& bounds) const
{
    btTransform world = ToBt(getGlobalPose());
    // With no Bullet shape to ask, the bounds are a cube reaching m_Radius from the centre along
    // each axis.
    if (!m_Backend->shape)
    {
        Vector3f r(m_Radius, m_Radius, m_Radius);
        bounds.min = FromBt(world.getOrigin()) - r;
        bounds.max = FromBt(world.getOrigin()) + r;
        return;
    }
    btVector3 lo, hi;
    m_Backend->shape->getAabb(world, lo, hi);
    bounds.min = FromBt(lo);
    bounds.max = FromBt(hi);
}

bool NxShape::raycast(const NxRay& ray, float maxDistance, uint32_t, NxRaycastHit& hit, bool) const
{
    // Writing the distance test as a negation also turns away NaN.
    if (!m_Backend->shape || !NxIsFinite(ray.orig) || !NxIsFinite(ray.dir) || !(maxDistance > 0.0f))
        return false;
    // Keeps the end point finite when a caller passes the largest float as "no limit"; even
    // squared, 1e18 gives 1e36, which still fits in a float.
    float length = std::min(maxDistance, 1e18f);
    btVector3 from = ToBt(ray.orig);
    btVector3 to = from + ToBt(ray.dir) * length;
    // A temporary object lets Bullet test this one shape outside any world, so group, trigger and
    // no-raycast flags play no part in the result.
    btCollisionObject probe;
    probe.setCollisionShape(m_Backend->shape);
    btTransform world = ToBt(getGlobalPose());
    probe.setWorldTransform(world);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    // The default ray-versus-convex cast misses rays that start within the shape's collision
    // margin of its surface, so a segment starting a centimetre above a box passes through it;
    // the GJK cast finds those hits.
    callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &probe, m_Backend->shape, world,
                                    callback);
    if (!callback.hasHit())
        return false;
    hit.shape = const_cast<NxShape*>(this);
    hit.worldImpact = FromBt(callback.m_hitPointWorld);
    hit.worldNormal = FromBt(callback.m_hitNormalWorld.normalized());
    // The fraction runs along the clamped segment: 0.2 of a length of 50 is a distance of 10,
    // given a unit direction.
    hit.distance = callback.m_closestHitFraction * length;
    hit.faceID = 0;
    hit.u = hit.v = 0.0f;
    return true;
}

void NxShape::setDimensions(const Vector3f& halfExtents)
{
    if (m_Type != NX_SHAPE_BOX || !NxIsFinite(halfExtents) || !(halfExtents.x > 0.0f) || !(halfExtents.y > 0.0f) ||
        !(halfExtents.z > 0.0f))
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxShape::setDimensions: only boxes take dimensions, and they must be finite and positive");
        return;
    }
    // Stored before the rebuild because MakeBulletShape takes the half extents from getDimensions.
    m_Dimensions = halfExtents;
    delete m_Backend->shape;
    m_Backend->shape = MakeBulletShape(*this);
    // The replacement is a new Bullet object, so the link back to this shape must be set again.
    m_Backend->shape->setUserPointer(this);
    m_Actor->RebuildBody();
}

void NxShape::setRadius(float radius)
{
    if ((m_Type != NX_SHAPE_SPHERE && m_Type != NX_SHAPE_CAPSULE) || !IsPositiveFinite(radius))
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxShape::setRadius: only spheres, capsules and wheels take a radius, and it must be positive");
        return;
    }
    m_Radius = radius;
    delete m_Backend->shape;
    // For a capsule this also reads m_Height, so changing the radius keeps the cylinder length and
    // alters the total height.
    m_Backend->shape = MakeBulletShape(*this);
    m_Backend->shape->setUserPointer(this);
    m_Actor->RebuildBody();
}

void NxShape::setHeight(float height)
{
    if (m_Type != NX_SHAPE_CAPSULE || !std::isfinite(height) || height < 0.0f)
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxShape::setHeight: only capsules take a height, and it must be finite and not negative");
        return;
    }
    m_Height = height;
    delete m_Backend->shape;
    m_Backend->shape = MakeBulletShape(*this);
    m_Backend->shape->setUserPointer(this);
    m_Actor->RebuildBody();
}
