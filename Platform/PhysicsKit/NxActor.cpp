/*
 * Implements a rigid actor on top of Bullet: a dynamic actor owns a btRigidBody, a static one a
 * plain collision object, and trigger shapes get collision objects of their own. The members hold
 * the descriptive state (mass, mass frame, flags, damping, shapes), and RebuildBody turns it into
 * Bullet objects whenever shapes or the mass frame change, while ApplyFlagsToBody pushes mass,
 * flags and sleep thresholds into an existing body. Bullet keeps a dynamic body at its mass frame,
 * so poses are converted through m_MassLocalPose on the way in and out. Code that changes that
 * frame must read the actor's pose first and pass it to RebuildBody, or the actor would jump.
 */
#include "Platform/PhysicsKit/NxActor.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/NxWheelShape.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Wheels have no Bullet shape and triggers never push, so neither counts towards the body's
// collision shape, its group mask or its mass.
bool IsSolid(const NxShape& shape)
{
    return shape.getBackend()->shape != nullptr && !shape.isTrigger();
}

// The volume only weights mass between shapes. Types without a case here give 0, which makes
// updateMassFromShapes leave them out.
float ShapeVolume(const NxShape& shape)
{
    const float pi = 3.14159265f;
    switch (shape.getType())
    {
        case NX_SHAPE_BOX:
        {
            // The dimensions are half extents, hence the factor 8: (0.5, 1, 2) gives 8 * 1 = 8.
            Vector3f d = shape.getDimensions();
            return 8.0f * d.x * d.y * d.z;
        }
        case NX_SHAPE_SPHERE: return 4.0f / 3.0f * pi * shape.getRadius() * shape.getRadius() * shape.getRadius();
        case NX_SHAPE_CAPSULE:
        {
            // The height covers only the cylinder between the two caps, which together make one
            // sphere: radius 0.5 and height 2 give about 1.571 + 0.524 = 2.094.
            float r = shape.getRadius();
            return pi * r * r * shape.getHeight() + 4.0f / 3.0f * pi * r * r * r;
        }
        case NX_SHAPE_CONVEX:
        {
            // A convex shape is weighed by its bounding box, so the result is larger than the true
            // volume for anything that does not fill its box.
            btVector3 lo, hi;
            shape.getBackend()->shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 size = hi - lo;
            return size.x() * size.y() * size.z();
        }
        default: return 0.0f;
    }
}

bool IsFiniteNonNegative(float value) { return std::isfinite(value) && value >= 0.0f; }

bool IsIdentity(const btTransform& t)
{
    // q and -q are the same rotation, so the sign of w is dropped. The limits allow an offset of
    // about 1e-6 and a turn of roughly 0.16 degrees.
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::fabs(q.w()) > 1.0f - 1e-6f;
}

// Our damping d takes velocity down by exp(-d t); Bullet scales it by (1 - b)^t with b in [0, 1].
float BulletDamping(float damping) { return 1.0f - std::exp(-damping); }
}

bool NxBodyDesc::isValid() const
{
    if (!NxIsValidPose(massLocalPose) || !NxIsFinite(massSpaceInertia) || !NxIsFinite(linearVelocity) ||
        !NxIsFinite(angularVelocity))
        return false;
    // Zero mass and zero inertia components pass on purpose: they ask the actor's constructor to
    // work the values out from the shapes.
    if (!IsFiniteNonNegative(mass) || massSpaceInertia.x < 0.0f || massSpaceInertia.y < 0.0f || massSpaceInertia.z < 0.0f)
        return false;
    return IsFiniteNonNegative(linearDamping) && IsFiniteNonNegative(angularDamping) && std::isfinite(wakeUpCounter) &&
           wakeUpCounter >= 0.0f && solverIterationCount >= 1;
}

// Decides whether the NxActor constructor can build from this description. An empty shape list is
// accepted, a null entry in it is not, and density matters only when the body gives no mass.
bool NxActorDesc::isValid() const
{
    if (!NxIsValidPose(globalPose) || !std::isfinite(density) || density < 0.0f)
        return false;
    for (const NxShapeDesc* shape : shapes)
    {
        if (!shape || !shape->isValid())
            return false;
        if (body && shape->type == NX_SHAPE_MESH)
            return false;  // triangle meshes only on static actors
        if (!body && shape->type == NX_SHAPE_WHEEL)
            return false;  // a wheel needs a body to act on
    }
    if (body)
    {
        if (!body->isValid())
            return false;
        // The mass must come from somewhere.
        if (body->mass <= 0.0f && density <= 0.0f)
            return false;
    }
    return true;
}

// Expects a description that passed isValid(): with neither mass nor density, updateMassFromShapes
// could return before a body exists, and the velocity calls below need one.
NxActor::NxActor(NxScene& scene, const NxActorDesc& desc, uint32_t serial)
    : userData(desc.userData), m_Scene(&scene), m_Dynamic(desc.body != nullptr), m_Group(desc.group), m_Serial(serial)
{
    m_Backend = MIREL_NEW(Backend, kMemPhysics)();
    m_Backend->info.actor = this;
    // Also set for dynamic actors, because getGlobalPose returns it until the first RebuildBody
    // has made a body.
    m_StaticPose = desc.globalPose;
    m_StaticPose.rotation = NxNormalize(desc.globalPose.rotation);
    if (m_Dynamic)
    {
        const NxBodyDesc& body = *desc.body;
        m_BodyFlags = body.flags;
        m_Mass = body.mass;
        m_Inertia = body.massSpaceInertia;
        m_MassLocalPose = body.massLocalPose;
        m_MassLocalPose.rotation = NxNormalize(body.massLocalPose.rotation);
        m_LinearDamping = body.linearDamping;
        m_AngularDamping = body.angularDamping;
        m_MaxAngularVelocity = body.maxAngularVelocity;
        m_SleepLinear = body.sleepLinearVelocity;
        m_SleepAngular = body.sleepAngularVelocity;
        m_SolverIterations = body.solverIterationCount;
    }
    for (const NxShapeDesc* shapeDesc : desc.shapes)
    {
        NxShape* shape = shapeDesc->type == NX_SHAPE_WHEEL
                             ? MIREL_NEW(NxWheelShape, kMemPhysics)(*this, static_cast<const NxWheelShapeDesc&>(*shapeDesc),
                                                                    scene.nextShapeSerial())
                             : MIREL_NEW(NxShape, kMemPhysics)(*this, *shapeDesc, scene.nextShapeSerial());
        m_Shapes.push_back(shape);
        // m_Wheels is a second view of the same objects; m_Shapes is the list the destructor
        // deletes from.
        if (shapeDesc->type == NX_SHAPE_WHEEL)
            m_Wheels.push_back(static_cast<NxWheelShape*>(shape));
    }
    if (m_Dynamic)
    {
        const NxBodyDesc& body = *desc.body;
        // One inertia component of zero is enough to have the whole inertia and the mass frame
        // recomputed, replacing those of the description. A positive mass is kept as the total to
        // distribute; otherwise the density decides.
        bool needMass = m_Mass <= 0.0f || m_Inertia.x <= 0.0f || m_Inertia.y <= 0.0f || m_Inertia.z <= 0.0f;
        if (needMass)
            updateMassFromShapes(m_Mass > 0.0f ? 0.0f : desc.density, m_Mass);
        else
            RebuildBody();
        btRigidBody* rb = m_Backend->body;
        rb->setLinearVelocity(ToBt(body.linearVelocity));
        rb->setAngularVelocity(ToBt(body.angularVelocity));
        // This comes after the velocities are set, and putToSleep clears them: a non-kinematic
        // actor described with a counter of 0 starts at rest whatever its velocities say.
        if (body.wakeUpCounter <= 0.0f)
            putToSleep();
        else
            wakeUp(body.wakeUpCounter);
    }
    else
        RebuildBody();
}

// Tears down from the outside in. The world holds raw pointers to the collision objects, and those
// and the compound point at the shapes' Bullet shapes, so the world lets go first and the shapes
// are deleted last.
NxActor::~NxActor()
{
    btDiscreteDynamicsWorld* world = m_Scene->getBackend()->world;
    for (NxShape* shape : m_Shapes)
    {
        if (shape->getBackend()->triggerObject)
            world->removeCollisionObject(shape->getBackend()->triggerObject);
    }
    if (m_Backend->body)
        world->removeRigidBody(m_Backend->body);
    else if (m_Backend->object)
        world->removeCollisionObject(m_Backend->object);
    // For a dynamic actor object and body are the same pointer, so only one of the two branches
    // may delete it.
    if (m_Backend->body)
        delete m_Backend->body;
    else if (m_Backend->object)
        delete m_Backend->object;
    if (m_Backend->compound)
        delete m_Backend->compound;
    for (NxShape* shape : m_Shapes)
        MIREL_DELETE(shape, kMemPhysics);
    MIREL_DELETE(m_Backend, kMemPhysics);
}

// Rebuilds the Bullet side from the shapes and mass properties, keeping pose, velocities and sleep state.
void NxActor::RebuildBody(const NxPose* keepPose)
{
    Backend& b = *m_Backend;
    btDiscreteDynamicsWorld* world = m_Scene->getBackend()->world;
    NxPose pose = keepPose ? *keepPose : getGlobalPose();
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    int activation = ACTIVE_TAG;
    float deactivationTime = 0.0f;
    if (b.body)
    {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        activation = b.body->getActivationState();
        deactivationTime = b.body->getDeactivationTime();
    }
    // The object leaves the world before its shape is swapped, so that the broadphase entry and
    // the cached contacts made with the old shape go with it.
    if (b.inWorld)
    {
        if (b.body)
            world->removeRigidBody(b.body);
        else if (b.object)
            world->removeCollisionObject(b.object);
        b.inWorld = false;
    }
    if (!m_Dynamic && b.object)
    {
        delete b.object;
        b.object = nullptr;
    }
    // Deleting a compound does not delete its children, which belong to the NxShapes. A dynamic
    // body points at the deleted compound until it is given its new shape below.
    if (b.compound)
    {
        delete b.compound;
        b.compound = nullptr;
    }

    dynamic_array<NxShape*> solid(kMemPhysics);
    b.groupMask = 0;
    bool ccd = false;
    for (NxShape* shape : m_Shapes)
    {
        // Stays -1 for shapes that do not end up in a compound; setGlobalPose relies on that.
        shape->getBackend()->childIndex = -1;
        if (IsSolid(*shape))
        {
            solid.push_back(shape);
            // One bit per group in use: solid shapes in groups 0 and 3 give a mask of 9.
            b.groupMask |= 1u << shape->getGroup();
            ccd = ccd || shape->getCCDSkeleton() || shape->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD);
        }
    }

    btTransform actorPose = ToBt(pose);
    if (m_Dynamic)
    {
        // Bullet wants the body's origin at the centre of mass with its axes along the principal
        // axes, so each shape is moved from actor space into mass space by the inverse of this
        // transform.
        btTransform massLocal = ToBt(m_MassLocalPose);
        btTransform massInverse = massLocal.inverse();
        // One shape in the mass frame goes to Bullet as it is: Bullet's continuous collision and its
        // fast paths want a convex body shape, not a compound.
        btCollisionShape* collisionShape = nullptr;
        // It is the shape's pose relative to the mass frame that counts: a box at local (0, 1, 0)
        // qualifies when the centre of mass is at (0, 1, 0) too.
        if (solid.size() == 1 && IsIdentity(massInverse * ToBt(solid[0]->getLocalPose())))
            collisionShape = solid[0]->getBackend()->shape;
        else
        {
            // Also taken when there is no solid shape: Bullet needs some collision shape for a
            // body, and an empty compound collides with nothing.
            b.compound = new btCompoundShape(false, int(solid.size()));
            for (NxShape* shape : solid)
            {
                shape->getBackend()->childIndex = b.compound->getNumChildShapes();
                b.compound->addChildShape(massInverse * ToBt(shape->getLocalPose()), shape->getBackend()->shape);
            }
            collisionShape = b.compound;
        }
        if (!b.body)
        {
            // There is no motion state, so the body's world transform is the one place where the
            // pose of a dynamic actor lives.
            btRigidBody::btRigidBodyConstructionInfo info(m_Mass, nullptr, collisionShape, ToBt(m_Inertia));
            b.body = new btRigidBody(info);
            b.body->setUserPointer(&b.info);
            b.object = b.body;
        }
        else
            b.body->setCollisionShape(collisionShape);
        // The inverse of what getGlobalPose does. An unrotated actor at (5, 2, 0) with its centre
        // of mass at (0, -1, 0) puts the body at (5, 1, 0).
        btTransform bodyPose = actorPose * massLocal;
        b.body->setWorldTransform(bodyPose);
        // Bullet derives a kinematic body's velocity from the difference between these two
        // transforms, so both are set to keep a change of place from counting as motion.
        b.body->setInterpolationWorldTransform(bodyPose);
        b.body->setLinearVelocity(linear);
        b.body->setAngularVelocity(angular);
        b.body->setDamping(BulletDamping(m_LinearDamping), BulletDamping(m_AngularDamping));
        // Continuous collision: a swept sphere of the smallest solid extent kicks in above a motion
        // of that size, while the SDK's switch is on (the scene applies it every step).
        b.ccdExtent = 0.0f;
        if (ccd && !solid.empty())
        {
            btVector3 lo, hi;
            collisionShape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 size = hi - lo;
            // A shape measuring 0.2 by 1 by 2 gives an extent of 0.1. The floor of 0.001 keeps a
            // flat shape from ending at 0, which means no continuous collision.
            b.ccdExtent = std::max(0.001f, std::min(size.x(), std::min(size.y(), size.z())) * 0.5f);
        }
        ApplyContinuousCollision(b, m_Scene->getPhysicsSDK());
        // Must come before the body is added: Bullet looks at the static and gravity flags at that
        // moment to decide whether to integrate the body and give it the world's gravity.
        ApplyFlagsToBody();
        // Group and mask of -1 have all bits set, so Bullet's own filter bits rule out no pair;
        // the defaults would sort static and moving objects into different groups.
        world->addRigidBody(b.body, -1, -1);
        b.inWorld = true;
        // Restored after the add, because Bullet puts a body to sleep when it is added with the
        // static flag, which the zero mass of a kinematic body sets. The forced call is needed as
        // the ordinary one does not leave DISABLE_DEACTIVATION.
        b.body->forceActivationState(activation);
        b.body->setDeactivationTime(deactivationTime);
        if (readBodyFlag(NX_BF_KINEMATIC))
            b.body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else if (!solid.empty())
    {
        b.object = new btCollisionObject();
        b.object->setUserPointer(&b.info);
        // A single static shape needs no compound: the object itself sits at the shape's world
        // pose instead of the actor's, and setGlobalPose has to allow for that.
        if (solid.size() == 1)
        {
            b.object->setCollisionShape(solid[0]->getBackend()->shape);
            b.object->setWorldTransform(actorPose * ToBt(solid[0]->getLocalPose()));
        }
        else
        {
            b.compound = new btCompoundShape(true, int(solid.size()));
            for (NxShape* shape : solid)
            {
                shape->getBackend()->childIndex = b.compound->getNumChildShapes();
                b.compound->addChildShape(ToBt(shape->getLocalPose()), shape->getBackend()->shape);
            }
            b.object->setCollisionShape(b.compound);
            b.object->setWorldTransform(actorPose);
        }
        b.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world->addCollisionObject(b.object, -1, -1);
        b.inWorld = true;
    }

    // Trigger shapes are objects of their own that report overlaps and never push.
    b.hasTriggers = false;
    for (NxShape* shape : m_Shapes)
    {
        NxShape::Backend& sb = *shape->getBackend();
        bool wantTrigger = sb.shape && shape->isTrigger();
        // Covers a shape that was a trigger at the last rebuild and is one no longer.
        if (sb.triggerObject && !wantTrigger)
        {
            world->removeCollisionObject(sb.triggerObject);
            delete sb.triggerObject;
            sb.triggerObject = nullptr;
        }
        if (!wantTrigger)
            continue;
        // A kept trigger object is taken out and added again below, so that the broadphase sees
        // its current shape and place.
        if (sb.triggerObject)
            world->removeCollisionObject(sb.triggerObject);
        else
        {
            sb.triggerObject = new btCollisionObject();
            sb.triggerInfo.actor = this;
            sb.triggerInfo.trigger = shape;
            sb.triggerObject->setUserPointer(&sb.triggerInfo);
        }
        sb.triggerObject->setCollisionShape(sb.shape);
        sb.triggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        sb.triggerObject->setWorldTransform(actorPose * ToBt(shape->getLocalPose()));
        // Bullet skips pairs in which neither object is active, so a trigger that fell asleep
        // would miss a sleeping body inside it.
        sb.triggerObject->forceActivationState(DISABLE_DEACTIVATION);
        world->addCollisionObject(sb.triggerObject, -1, -1);
        b.hasTriggers = true;
    }
}

// Pushes everything the body derives from the flags, mass and sleep members in one go, so setters
// store their value and call this. Does nothing for static actors.
void NxActor::ApplyFlagsToBody()
{
    btRigidBody* body = m_Backend->body;
    if (!body)
        return;
    bool kinematic = readBodyFlag(NX_BF_KINEMATIC);
    int flags = body->getCollisionFlags();
    flags = kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT) : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setCollisionFlags(flags);
    // A mass of 0 makes the body immovable to Bullet. m_Mass and m_Inertia keep the real values,
    // so they come back when the kinematic flag is cleared.
    if (kinematic)
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        body->setMassProps(m_Mass, ToBt(m_Inertia));
    // The world inertia is derived from the local one and the orientation; without this call
    // torques applied before the next step would still use the old tensor.
    body->updateInertiaTensor();
    body->setLinearFactor(btVector3(readBodyFlag(NX_BF_FROZEN_POS_X) ? 0.0f : 1.0f,
                                    readBodyFlag(NX_BF_FROZEN_POS_Y) ? 0.0f : 1.0f,
                                    readBodyFlag(NX_BF_FROZEN_POS_Z) ? 0.0f : 1.0f));
    body->setAngularFactor(btVector3(readBodyFlag(NX_BF_FROZEN_ROT_X) ? 0.0f : 1.0f,
                                     readBodyFlag(NX_BF_FROZEN_ROT_Y) ? 0.0f : 1.0f,
                                     readBodyFlag(NX_BF_FROZEN_ROT_Z) ? 0.0f : 1.0f));
    bool noGravity = readBodyFlag(NX_BF_DISABLE_GRAVITY);
    body->setFlags(noGravity ? (body->getFlags() | BT_DISABLE_WORLD_GRAVITY) : (body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY));
    // Bullet stores gravity as a force computed from the current mass, so this has to follow
    // setMassProps. That is also why a new mass goes through this whole method.
    body->setGravity(noGravity ? btVector3(0, 0, 0) : ToBt(m_Scene->getGravity()));
    const NxPhysicsSDK& sdk = m_Scene->getPhysicsSDK();
    // A negative threshold means the SDK's default, which is kept squared: a parameter of 0.0225
    // gives 0.15.
    float linear = m_SleepLinear >= 0.0f ? m_SleepLinear : std::sqrt(std::max(0.0f, sdk.getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED)));
    float angular = m_SleepAngular >= 0.0f ? m_SleepAngular : std::sqrt(std::max(0.0f, sdk.getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED)));
    body->setSleepingThresholds(linear, angular);
}

// Trigger objects are not attached to the body, so they stay behind unless this runs after the
// actor has moved.
void NxActor::SyncTriggers()
{
    btTransform pose = ToBt(getGlobalPose());
    for (NxShape* shape : m_Shapes)
        if (shape->getBackend()->triggerObject)
            shape->getBackend()->triggerObject->setWorldTransform(pose * ToBt(shape->getLocalPose()));
}

// A refused description returns null and leaves the actor as it was. Mass, inertia and mass frame
// are not recomputed for the new shape; that takes a call to updateMassFromShapes.
NxShape* NxActor::createShape(const NxShapeDesc& desc)
{
    if (!desc.isValid() || (m_Dynamic && desc.type == NX_SHAPE_MESH) || (!m_Dynamic && desc.type == NX_SHAPE_WHEEL))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::createShape: invalid shape description");
        return nullptr;
    }
    NxShape* shape = desc.type == NX_SHAPE_WHEEL
                         ? MIREL_NEW(NxWheelShape, kMemPhysics)(*this, static_cast<const NxWheelShapeDesc&>(desc),
                                                                m_Scene->nextShapeSerial())
                         : MIREL_NEW(NxShape, kMemPhysics)(*this, desc, m_Scene->nextShapeSerial());
    m_Shapes.push_back(shape);
    if (desc.type == NX_SHAPE_WHEEL)
        m_Wheels.push_back(static_cast<NxWheelShape*>(shape));
    RebuildBody();
    return shape;
}

void NxActor::releaseShape(NxShape& shape)
{
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (found == m_Shapes.end())
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::releaseShape: the shape does not belong to this actor");
        return;
    }
    // The scene is told while the shape is still whole and belongs to the actor.
    m_Scene->onShapeReleased(shape);
    m_Shapes.erase(found);
    // Compared as shapes: a downcast of a shape that is not a wheel would be undefined.
    auto wheel = std::find_if(m_Wheels.begin(), m_Wheels.end(),
                              [&shape](const NxWheelShape* candidate) { return static_cast<const NxShape*>(candidate) == &shape; });
    if (wheel != m_Wheels.end())
        m_Wheels.erase(wheel);
    // The rebuild walks m_Shapes, which no longer holds this shape, so its trigger object has to
    // leave the world here.
    if (shape.getBackend()->triggerObject)
        m_Scene->getBackend()->world->removeCollisionObject(shape.getBackend()->triggerObject);
    // The compound still points at the shape's Bullet shape until the rebuild replaces it.
    RebuildBody();
    MIREL_DELETE(&shape, kMemPhysics);
}

NxPose NxActor::getGlobalPose() const
{
    if (!m_Dynamic || !m_Backend->body)
        return m_StaticPose;
    // Undoes the mass offset: a body at (5, 1, 0) with its centre of mass at (0, -1, 0) gives an
    // actor at (5, 2, 0).
    return FromBt(m_Backend->body->getWorldTransform() * ToBt(m_MassLocalPose).inverse());
}

// Teleports the actor. An invalid pose changes nothing. A dynamic body keeps its velocities and is
// not woken.
void NxActor::setGlobalPose(const NxPose& pose)
{
    if (!NxIsValidPose(pose))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setGlobalPose: the pose is infinite, NaN or has a zero rotation; the actor stays where it is");
        return;
    }
    NxPose clean = pose;
    clean.rotation = NxNormalize(pose.rotation);
    if (!m_Dynamic)
    {
        m_StaticPose = clean;
        if (m_Backend->object)
        {
            btTransform t = ToBt(clean);
            // Without a compound there is exactly one solid shape and the object sits at that
            // shape's pose, so the local pose is applied once: an actor at (10, 0, 0) with its
            // shape at (0, 2, 0) puts the object at (10, 2, 0).
            if (!m_Backend->compound)
            {
                for (NxShape* shape : m_Shapes)
                    if (shape->getBackend()->childIndex == -1 && IsSolid(*shape))
                        t = t * ToBt(shape->getLocalPose());
            }
            m_Backend->object->setWorldTransform(t);
            // Refreshes the broadphase box at once, so that queries made before the next step find
            // the object in its new place.
            m_Scene->getBackend()->world->updateSingleAabb(m_Backend->object);
        }
        SyncTriggers();
        return;
    }
    btTransform bodyPose = ToBt(clean) * ToBt(m_MassLocalPose);
    m_Backend->body->setWorldTransform(bodyPose);
    m_Backend->body->setInterpolationWorldTransform(bodyPose);
    // A target left from moveGlobalPose would otherwise stay pending and contradict the teleport.
    m_HasKinematicTarget = false;
    m_Scene->getBackend()->world->updateSingleAabb(m_Backend->body);
    SyncTriggers();
}

void NxActor::setGlobalPosition(const Vector3f& position)
{
    NxPose pose = getGlobalPose();
    pose.position = position;
    setGlobalPose(pose);
}

void NxActor::setGlobalOrientationQuat(const Quaternionf& rotation)
{
    NxPose pose = getGlobalPose();
    pose.rotation = rotation;
    setGlobalPose(pose);
}

// For a kinematic actor this only records the target, and a later call replaces an earlier one;
// the body itself is not touched here. Other actors are teleported at once.
void NxActor::moveGlobalPose(const NxPose& pose)
{
    if (!NxIsValidPose(pose))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::moveGlobalPose: the pose is infinite, NaN or has a zero rotation; the move is ignored");
        return;
    }
    if (!m_Dynamic || !readBodyFlag(NX_BF_KINEMATIC))
    {
        setGlobalPose(pose);
        return;
    }
    m_KinematicTarget = pose;
    m_KinematicTarget.rotation = NxNormalize(pose.rotation);
    m_HasKinematicTarget = true;
}

void NxActor::moveGlobalPosition(const Vector3f& position)
{
    // Starts from the pending target when there is one, so that a position move followed by a
    // rotation move adds up to one target instead of the second undoing the first.
    NxPose pose = m_HasKinematicTarget ? m_KinematicTarget : getGlobalPose();
    pose.position = position;
    moveGlobalPose(pose);
}

void NxActor::moveGlobalOrientationQuat(const Quaternionf& rotation)
{
    NxPose pose = m_HasKinematicTarget ? m_KinematicTarget : getGlobalPose();
    pose.rotation = rotation;
    moveGlobalPose(pose);
}

void NxActor::setMass(float mass)
{
    // Zero is refused because Bullet reads it as immovable. The inertia is left as it is, so a
    // changed mass does not scale the resistance to turning.
    if (!m_Dynamic || !std::isfinite(mass) || mass <= 0.0f)
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), Format("NxActor::setMass: mass %g refused (dynamic actors only, positive and finite)", double(mass)));
        return;
    }
    m_Mass = mass;
    ApplyFlagsToBody();
}

void NxActor::setMassSpaceInertiaTensor(const Vector3f& inertia)
{
    if (!m_Dynamic || !NxIsFinite(inertia) || inertia.x <= 0.0f || inertia.y <= 0.0f || inertia.z <= 0.0f)
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setMassSpaceInertiaTensor: the inertia must be positive and finite (dynamic actors only)");
        return;
    }
    m_Inertia = inertia;
    ApplyFlagsToBody();
}

void NxActor::setCMassOffsetLocalPosition(const Vector3f& position)
{
    if (!m_Dynamic || !NxIsFinite(position))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setCMassOffsetLocalPosition: the position must be finite (dynamic actors only)");
        return;
    }
    // Read before the offset changes, since getGlobalPose depends on it. The rebuild is needed
    // because the children of the compound are placed relative to the mass frame.
    const NxPose pose = getGlobalPose();
    m_MassLocalPose.position = position;
    RebuildBody(&pose);
}

Vector3f NxActor::getCMassGlobalPosition() const
{
    if (!m_Backend->body)
        return getGlobalPosition();
    return FromBt(m_Backend->body->getWorldTransform().getOrigin());
}

// A positive totalMass wins over density and is shared out by volume. Boxes of volume 1 and 8 with
// a total of 18 get 2 and 16; a density of 2 without a total gives the same masses. Mass, mass
// frame and inertia are all replaced, while the actor's pose is kept.
void NxActor::updateMassFromShapes(float density, float totalMass)
{
    if (!m_Dynamic)
        return;
    dynamic_array<NxShape*> solid(kMemPhysics);
    dynamic_array<btScalar> masses(kMemPhysics);
    float volume = 0.0f;
    for (NxShape* shape : m_Shapes)
        if (IsSolid(*shape) && ShapeVolume(*shape) > 0.0f)
        {
            solid.push_back(shape);
            volume += ShapeVolume(*shape);
        }
    // With only wheels, triggers or no shapes there is nothing to weigh: the given total, else the
    // current mass, else 1 is used, with unit inertia and the mass frame at the actor's origin.
    if (solid.empty() || !(volume > 0.0f))
    {
        if (totalMass > 0.0f)
            m_Mass = totalMass;
        if (!(m_Mass > 0.0f))
            m_Mass = 1.0f;
        const NxPose pose = getGlobalPose();
        m_MassLocalPose = NxPose();
        m_Inertia = Vector3f(1.0f, 1.0f, 1.0f);
        RebuildBody(&pose);
        return;
    }
    float sum = 0.0f;
    // A temporary compound in actor space, so the principal frame computed from it is directly the
    // mass-local pose. The masses must be in the same order as its children.
    btCompoundShape compound(false, int(solid.size()));
    for (NxShape* shape : solid)
    {
        float shapeVolume = ShapeVolume(*shape);
        float mass = totalMass > 0.0f ? totalMass * shapeVolume / volume : density * shapeVolume;
        masses.push_back(mass);
        sum += mass;
        compound.addChildShape(ToBt(shape->getLocalPose()), shape->getBackend()->shape);
    }
    if (!(sum > 0.0f))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::updateMassFromShapes: neither density nor total mass gives the actor a mass");
        return;
    }
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    const NxPose pose = getGlobalPose();
    m_Mass = sum;
    m_MassLocalPose = FromBt(principal);
    // Bullet treats an inertia of 0 as infinite and would never turn the body about that axis,
    // hence the small floor.
    m_Inertia = Vector3f(std::max(inertia.x(), 1e-6f), std::max(inertia.y(), 1e-6f), std::max(inertia.z(), 1e-6f));
    RebuildBody(&pose);
}

void NxActor::setLinearDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setLinearDamping: the damping must be finite and not negative");
        return;
    }
    m_LinearDamping = damping;
    if (m_Backend->body)
        m_Backend->body->setDamping(BulletDamping(m_LinearDamping), BulletDamping(m_AngularDamping));
}

void NxActor::setAngularDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setAngularDamping: the damping must be finite and not negative");
        return;
    }
    m_AngularDamping = damping;
    if (m_Backend->body)
        m_Backend->body->setDamping(BulletDamping(m_LinearDamping), BulletDamping(m_AngularDamping));
}

void NxActor::setLinearVelocity(const Vector3f& velocity)
{
    if (!m_Backend->body || !NxIsFinite(velocity))
    {
        if (!NxIsFinite(velocity))
            KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setLinearVelocity: the velocity is infinite or NaN");
        return;
    }
    m_Backend->body->setLinearVelocity(ToBt(velocity));
    // Setting a zero velocity does not wake a sleeping body; any other velocity does, since a
    // sleeping body is not moved.
    if (!velocity.x && !velocity.y && !velocity.z)
        return;
    m_Backend->body->activate(true);
}

Vector3f NxActor::getLinearVelocity() const
{
    return m_Backend->body ? FromBt(m_Backend->body->getLinearVelocity()) : Vector3f();
}

void NxActor::setAngularVelocity(const Vector3f& velocity)
{
    if (!m_Backend->body || !NxIsFinite(velocity))
    {
        if (!NxIsFinite(velocity))
            KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::setAngularVelocity: the velocity is infinite or NaN");
        return;
    }
    m_Backend->body->setAngularVelocity(ToBt(velocity));
    if (velocity.x || velocity.y || velocity.z)
        m_Backend->body->activate(true);
}

Vector3f NxActor::getAngularVelocity() const
{
    return m_Backend->body ? FromBt(m_Backend->body->getAngularVelocity()) : Vector3f();
}

Vector3f NxActor::getPointVelocity(const Vector3f& worldPoint) const
{
    if (!m_Backend->body)
        return Vector3f();
    btRigidBody* body = m_Backend->body;
    // Adds the spin to the linear velocity as v + w x r, with r measured from the centre of mass:
    // v (1, 0, 0), w (0, 0, 2) and r (3, 0, 0) give (1, 6, 0).
    return FromBt(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
}

// Common path of the force and torque calls, with vectors in world space. Forces and accelerations
// gather until the step, while the remaining modes change the velocity at once. Static and
// kinematic actors ignore it silently; worldPoint has no effect on a torque.
void NxActor::ApplyForceInternal(const Vector3f& force, const Vector3f* worldPoint, NxForceMode mode, bool torque)
{
    btRigidBody* body = m_Backend->body;
    if (!body || readBodyFlag(NX_BF_KINEMATIC))
        return;
    if (!NxIsFinite(force) || (worldPoint && !NxIsFinite(*worldPoint)))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxActor::addForce: the force or its point is infinite or NaN; ignored");
        return;
    }
    btVector3 f = ToBt(force);
    if (torque)
    {
        // Accelerations and velocity changes scale by the world inertia.
        if (mode == NX_ACCELERATION || mode == NX_VELOCITY_CHANGE || mode == NX_SMOOTH_VELOCITY_CHANGE)
        {
            // The body offers only the inverse world inertia, so inverting it again gives the
            // inertia that turns an angular acceleration into a torque.
            btMatrix3x3 inverse = body->getInvInertiaTensorWorld();
            f = inverse.inverse() * f;
        }
        if (mode == NX_FORCE || mode == NX_ACCELERATION)
            body->applyTorque(f);
        else
            body->applyTorqueImpulse(f);
        return;
    }
    // Bullet divides by the mass, so multiplying here makes the result independent of it: an
    // acceleration of 3 on a mass of 2 is applied as a force of 6.
    if (mode == NX_ACCELERATION || mode == NX_VELOCITY_CHANGE || mode == NX_SMOOTH_VELOCITY_CHANGE)
        f *= m_Mass;
    // Bullet takes the point relative to the centre of mass. Without a point the offset is zero
    // and the push causes no spin.
    btVector3 relative(0, 0, 0);
    if (worldPoint)
        relative = ToBt(*worldPoint) - body->getCenterOfMassPosition();
    if (mode == NX_FORCE || mode == NX_ACCELERATION)
        body->applyForce(f, relative);
    else
        body->applyImpulse(f, relative);
}

void NxActor::addForce(const Vector3f& force, NxForceMode mode, bool wakeup)
{
    ApplyForceInternal(force, nullptr, mode, false);
    if (wakeup)
        wakeUp();
}

void NxActor::addLocalForce(const Vector3f& force, NxForceMode mode, bool wakeup)
{
    // Local means the actor's axes, not those of the mass frame, which may be turned against them.
    addForce(RotateVectorByQuat(getGlobalOrientationQuat(), force), mode, wakeup);
}

void NxActor::addForceAtPos(const Vector3f& force, const Vector3f& worldPoint, NxForceMode mode, bool wakeup)
{
    ApplyForceInternal(force, &worldPoint, mode, false);
    if (wakeup)
        wakeUp();
}

// Only the point is local, measured from the actor's origin rather than the centre of mass; the
// force stays in world space.
void NxActor::addForceAtLocalPos(const Vector3f& force, const Vector3f& localPoint, NxForceMode mode, bool wakeup)
{
    NxPose pose = getGlobalPose();
    Vector3f world = RotateVectorByQuat(pose.rotation, localPoint) + pose.position;
    addForceAtPos(force, world, mode, wakeup);
}

void NxActor::addTorque(const Vector3f& torque, NxForceMode mode, bool wakeup)
{
    ApplyForceInternal(torque, nullptr, mode, true);
    if (wakeup)
        wakeUp();
}

void NxActor::addLocalTorque(const Vector3f& torque, NxForceMode mode, bool wakeup)
{
    addTorque(RotateVectorByQuat(getGlobalOrientationQuat(), torque), mode, wakeup);
}

void NxActor::raiseBodyFlag(NxBodyFlag flag)
{
    if (!m_Dynamic)
        return;
    // The flag is stored first because ApplyFlagsToBody reads m_BodyFlags to decide what the body
    // gets.
    m_BodyFlags |= uint32_t(flag);
    if (flag == NX_BF_KINEMATIC)
    {
        m_Backend->body->setLinearVelocity(btVector3(0, 0, 0));
        m_Backend->body->setAngularVelocity(btVector3(0, 0, 0));
        m_Backend->body->forceActivationState(DISABLE_DEACTIVATION);
    }
    ApplyFlagsToBody();
}

void NxActor::clearBodyFlag(NxBodyFlag flag)
{
    if (!m_Dynamic)
        return;
    // Remembered before the bit goes, so that clearing the kinematic flag on an actor that was not
    // kinematic neither adds the body again nor wakes it.
    bool wasKinematic = readBodyFlag(NX_BF_KINEMATIC);
    m_BodyFlags &= ~uint32_t(flag);
    ApplyFlagsToBody();
    if (flag == NX_BF_KINEMATIC && wasKinematic)
    {
        // Bullet sorts a body into the bodies it integrates, and gives it the world's gravity, only
        // when the body is added: one added while kinematic (a shape added then rebuilds it) would
        // otherwise stay still for good. Adding it again sorts it anew.
        Backend& b = *m_Backend;
        if (b.inWorld && b.body)
        {
            btDiscreteDynamicsWorld* world = m_Scene->getBackend()->world;
            world->removeRigidBody(b.body);
            world->addRigidBody(b.body, -1, -1);
        }
        m_HasKinematicTarget = false;
        // Forced, because the ordinary setter does not leave the DISABLE_DEACTIVATION state that
        // raiseBodyFlag put the body in.
        m_Backend->body->forceActivationState(ACTIVE_TAG);
        m_Backend->body->setDeactivationTime(0.0f);
    }
}

void NxActor::wakeUp(float wakeCounter)
{
    btRigidBody* body = m_Backend->body;
    if (!body || readBodyFlag(NX_BF_KINEMATIC))
        return;
    body->activate(true);
    // Bullet puts a body to sleep after it rested for gDeactivationTime; starting the clock that much
    // earlier keeps it awake for the counter's seconds.
    float counter = std::isfinite(wakeCounter) ? std::max(0.0f, wakeCounter) : 0.4f;
    // Set after activate(), which resets the time to 0. With gDeactivationTime at 2, a counter of
    // 0.4 starts the clock at 1.6. A counter above gDeactivationTime ends at 0, so it buys no more
    // than that much rest.
    body->setDeactivationTime(std::max(0.0f, gDeactivationTime - counter));
}

void NxActor::putToSleep()
{
    btRigidBody* body = m_Backend->body;
    if (!body || readBodyFlag(NX_BF_KINEMATIC))
        return;
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    // Velocities are cleared first, so the body does not resume its old motion when something
    // wakes it.
    body->forceActivationState(ISLAND_SLEEPING);
}

bool NxActor::isSleeping() const
{
    return m_Backend->body && m_Backend->body->getActivationState() == ISLAND_SLEEPING;
}

// A negative value goes back to the SDK's default threshold, as ApplyFlagsToBody resolves it.
void NxActor::setSleepLinearVelocity(float threshold)
{
    m_SleepLinear = threshold;
    ApplyFlagsToBody();
}

void NxActor::setSleepAngularVelocity(float threshold)
{
    m_SleepAngular = threshold;
    ApplyFlagsToBody();
}

void NxActor::setCCDMotionThreshold(float threshold)
{
    if (m_Backend->body && std::isfinite(threshold) && threshold >= 0.0f)
    {
        // Replaces the extent RebuildBody worked out, and lasts until the next rebuild computes it
        // again. 0 switches continuous collision off for this body.
        m_Backend->ccdExtent = threshold;
        ApplyContinuousCollision(*m_Backend, m_Scene->getPhysicsSDK());
    }
}

// Fills a description from which a like body can be made: the positive mass and inertia let the
// constructor keep this mass frame instead of deriving one. Returns false for static actors and
// leaves desc alone.
bool NxActor::saveBodyToDesc(NxBodyDesc& desc) const
{
    if (!m_Dynamic)
        return false;
    desc.massLocalPose = m_MassLocalPose;
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    // Not the time left, only asleep or awake: 0 makes the constructor put the new actor to sleep,
    // and 0.4 is the value wakeUp also falls back on.
    desc.wakeUpCounter = isSleeping() ? 0.0f : 0.4f;
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.flags = m_BodyFlags;
    desc.sleepLinearVelocity = m_SleepLinear;
    desc.sleepAngularVelocity = m_SleepAngular;
    desc.solverIterationCount = m_SolverIterations;
    return true;
}
