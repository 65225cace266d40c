/*
 * Ties a collider component to its shape in the physics kit. A subclass's CreateShape fills a
 * descriptor and hands it to FinishShapeCreation, which adds the shape to the actor of the nearest
 * Rigidbody at or above the GameObject, or else gives it a static actor of its own. The actor's
 * userData tells the two apart afterwards: it is the Rigidbody, or null when static. Messages
 * about layers, transforms and forced recreation come in through the handlers. m_Shape is null
 * while the collider has no shape, so code that touches it checks it first.
 */
#include "Runtime/Physics/Collider.h"

#include <cmath>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// The handlers are registered on the base class and so inherited by every class the registry
// derives from it, including classes whose component is not written yet: only real colliders act.
Collider* AsCollider(Object* receiver)
{
    return dynamic_cast<Collider*>(receiver);
}

void HandleLayersChanged(Object* receiver, int, MessageData&)
{
    if (Collider* collider = AsCollider(receiver))
        collider->LayersChanged();
}

void HandleForceRecreate(Object* receiver, int, MessageData&)
{
    if (Collider* collider = AsCollider(receiver))
        collider->ForceRecreate();
}

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    if (Collider* collider = AsCollider(receiver))
        collider->TransformChanged(data.GetInt());
}

bool IsFinite(float value) { return std::isfinite(value); }
} // namespace

// One nan or infinity among the seven numbers fails the pose; the callers here then leave the
// shape where it is or do not create it.
bool CheckFinitePose(const PhysicsPose& pose, int instanceID)
{
    const Vector3f& p = pose.position;
    const Quaternionf& q = pose.rotation;
    if (IsFinite(p.x) && IsFinite(p.y) && IsFinite(p.z) && IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) &&
        IsFinite(q.w))
        return true;
    ErrorStringObject("Invalid parameter because it was infinity or nan.", instanceID);
    return false;
}

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_IsTrigger(false), m_Enabled(true), m_Shape(nullptr)
{
}

Collider::~Collider()
{
    // The subclasses' shape goes first; ReleaseShape is not virtual by the time we get here.
    Collider::ReleaseShape();
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->ForgetQueuedComponent(this);
}

void Collider::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnLayersChanged, &HandleLayersChanged, 0);
    RegisterMessageCallback(GetClassIDStatic(), kForceRecreateCollider, &HandleForceRecreate, 0);
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &HandleTransformChanged, kIntMessageParameter);
}

bool Collider::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject && gameObject->IsActive() && m_Enabled;
}

Rigidbody* Collider::GetRigidbody() const
{
    // No shape and a static actor both give null.
    return m_Shape ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    m_Material = material;
    if (!m_Shape)
        return;
    // Without a material the index is 0, as in FinishShapeCreation.
    PhysicMaterial* resolved = material.Get();
    m_Shape->setMaterial(NxMaterialIndex(resolved ? resolved->GetMaterialIndex() : 0));
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (!m_Shape)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Without a manager, triggers stay open to raycasts, which matches FinishShapeCreation.
    const bool raycastsHitTriggers = manager ? manager->GetRaycastsHitTriggers() : true;
    m_Shape->setFlag(NX_TRIGGER_ENABLE, trigger);
    m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, trigger && !raycastsHitTriggers);
    RefreshBodyMass();
}

void Collider::RefreshBodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassFromShapes();
}

Rigidbody* Collider::FindAttachedRigidbody(const Rigidbody* ignored) const
{
    GameObject* gameObject = GetGameObject();
    if (!gameObject)
        return nullptr;
    Transform* transform = gameObject->QueryComponent<Transform>();
    for (Transform* t = transform; t; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObject();
        // An inactive GameObject is only stepped over: a body further up can still be found.
        if (!owner || !owner->IsActive())
            continue;
        Rigidbody* body = owner->QueryComponent<Rigidbody>();
        if (body && body != ignored)
            return body;
    }
    return nullptr;
}

// Expects m_Shape to be null already, which the box and the capsule ensure by calling ReleaseShape
// first. It stays null on failure, so callers learn the outcome from m_Shape.
void Collider::FinishShapeCreation(NxShapeDesc& desc, bool setMaterial, Rigidbody* ignoredBody)
{
    NxScene* scene = GetPhysicsScene();
    GameObject* gameObject = GetGameObject();
    if (!scene || !gameObject)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_IsTrigger)
    {
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        if (manager && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    Rigidbody* body = FindAttachedRigidbody(ignoredBody);
    desc.userData = this;
    if (setMaterial)
    {
        PhysicMaterial* material = m_Material.Get();
        desc.materialIndex = NxMaterialIndex(material ? material->GetMaterialIndex() : 0);
    }
    desc.group = NxCollisionGroup(gameObject->GetLayer());
    // Checked before any actor is touched, so bad values leave the scene as it was.
    if (!desc.isValid())
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.",
                          GetInstanceID());
        return;
    }
    if (body)
    {
        if (body->GetCollisionDetectionMode() != 0)
        {
            if (body->GetCollisionDetectionMode() == 2)
                desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
            // At half scale the skeleton lies inside the shape; the base class returns null,
            // meaning no skeleton.
            desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
        }
        body->Create(true);
        NxActor* actor = body->GetActor();
        if (!actor)
        {
            ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        Transform* transform = gameObject->QueryComponent<Transform>();
        Transform* bodyTransform = body->QueryComponent<Transform>();
        PhysicsPose pose;
        // With a bad pose no shape takes over the skeleton, so it is released at once.
        if (transform && bodyTransform && GetPoseRelativeToBody(*transform, *bodyTransform, pose))
        {
            desc.localPose.position = pose.position;
            desc.localPose.rotation = pose.rotation;
            m_Shape = actor->createShape(desc);
        }
        else if (desc.ccdSkeleton)
            GetPhysicsSDK()->releaseCCDSkeleton(*desc.ccdSkeleton);
        if (m_Shape && !m_IsTrigger)
            body->UpdateMassFromShapes();
        return;
    }
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&desc);
    // Without a body description the actor is static. Its userData stays unset, which GetRigidbody
    // and ReleaseShape read as having no Rigidbody.
    NxActor* actor = scene->createActor(actorDesc);
    if (!actor || actor->getNbShapes() == 0)
    {
        ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    m_Shape = actor->getShapes()[0];
    // The actor was described without a pose and is moved to the Transform only now; the call is
    // virtual, so a subclass adds its centre or turn.
    SetStaticPoseFromTransform();
    // Gives the new actor its group, since SupportedMessagesDidChange does nothing while there is
    // no shape.
    SupportedMessagesDidChange(int(gameObject->GetSupportedMessages()));
}

void Collider::ReleaseShape()
{
    if (!m_Shape)
        return;
    NxShape* shape = m_Shape;
    m_Shape = nullptr;
    // Skeleton and actor must be read while the shape still exists. The skeleton is released last,
    // because the shape refers to it until then.
    NxCCDSkeleton* skeleton = shape->getCCDSkeleton();
    NxActor& actor = shape->getActor();
    // A Rigidbody's actor loses just this shape; a static actor was made for this shape alone and
    // goes whole.
    if (actor.userData)
        actor.releaseShape(*shape);
    else
        actor.getScene().releaseActor(actor);
    if (skeleton && GetPhysicsSDK())
        GetPhysicsSDK()->releaseCCDSkeleton(*skeleton);
}

// Acts only on a live shape, unlike ForceRecreate, which also creates one where there is none.
void Collider::RecreateShape()
{
    if (!m_Shape)
        return;
    ReleaseShape();
    CreateShape(nullptr);
}

NxShape* Collider::CreateShapeIfNeeded()
{
    if (!m_Shape && IsActiveAndEnabled())
        CreateShape(nullptr);
    return m_Shape;
}

void Collider::CreateIfActive(Rigidbody* ignored)
{
    if (IsActiveAndEnabled())
        CreateShape(ignored);
}

void Collider::ForceRecreate()
{
    if (IsActiveAndEnabled())
        CreateShape(nullptr);
}

void Collider::LayersChanged()
{
    if (!m_Shape)
        return;
    if (GameObject* gameObject = GetGameObject())
        m_Shape->setGroup(NxCollisionGroup(gameObject->GetLayer()));
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    ReleaseShape();
    CreateShapeIfNeeded();
}

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActiveAndEnabled())
    {
        ReleaseShape();
        return;
    }
    // A live shape takes the loaded values here; a new one reads them during its creation.
    if (m_Shape)
    {
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateShapeIfNeeded();
}

void Collider::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    ReleaseShape();
}

// Plain moves are ignored here. A new parent may put the collider under another Rigidbody, and as
// the shape belongs to its actor, it then has to be made again.
void Collider::TransformChanged(int mask)
{
    if (!m_Shape || !(mask & Transform::kParentingChanged))
        return;
    if (FindAttachedRigidbody(nullptr) != GetRigidbody())
        RecreateShape();
}

void Collider::PoseShapeRelativeToBody(Rigidbody& body)
{
    Transform* transform = QueryComponent<Transform>();
    Transform* bodyTransform = body.QueryComponent<Transform>();
    PhysicsPose pose;
    if (m_Shape && transform && bodyTransform && GetPoseRelativeToBody(*transform, *bodyTransform, pose))
        m_Shape->setLocalPose(NxPose{pose.position, pose.rotation});
}

void Collider::RePoseShape(int mask)
{
    // Qualified on purpose: the virtual call would lead from the subclass back to here without
    // end. The shape may be replaced or lost in it, hence the test that follows.
    Collider::TransformChanged(mask);
    if (!m_Shape)
        return;
    Rigidbody* body = GetRigidbody();
    if (body)
    {
        PoseShapeRelativeToBody(*body);
        // A collider on the body's own GameObject keeps its relative pose when moved, so its mass
        // is redone just for a scale change or on request; on a child object a move can shift the
        // mass.
        if (body->GetGameObjectInstanceID() != GetGameObjectInstanceID() || (mask & Transform::kScaleChanged) ||
            (mask & kRefreshMass))
            body->UpdateMassFromShapes();
    }
    else
        SetStaticPoseFromTransform();
    // The pose holds no scale, so the dimensions have to be computed again.
    if (mask & Transform::kScaleChanged)
        ApplyScale();
}

void Collider::SupportedMessagesDidChange(int mask)
{
    if (!m_Shape || m_Shape->getActor().userData)
        return;
    // Bit 0 wins over bit 1: masks 1 and 3 give group 2, mask 2 gives group 1 and mask 4 gives
    // group 0.
    m_Shape->getActor().setGroup(NxActorGroup((mask & 1) ? 2 : (mask & 2) ? 1 : 0));
}

void Collider::GetWorldBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape)
    {
        NxBounds3 bounds;
        m_Shape->getWorldBounds(bounds);
        center = (bounds.min + bounds.max) * 0.5f;
        extents = (bounds.max - bounds.min) * 0.5f;
        return;
    }
    Transform* transform = QueryComponent<Transform>();
    center = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    extents = Vector3f(0.0f, 0.0f, 0.0f);
}

bool Collider::GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform, PhysicsPose& pose) const
{
    // On the body's own GameObject the relative pose is the identity by definition, so no rounding
    // gets in.
    if (&transform == &bodyTransform)
    {
        pose = PhysicsPose{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
        return true;
    }
    return GetPoseRelativeToBodyWithCenter(transform, bodyTransform, Vector3f(0.0f, 0.0f, 0.0f), pose);
}

// The body's scale is not taken off, so the offset stays in world units. With the body at (10, 0,
// 0) turned 90 degrees about Y and the centre at world (10, 0, 2), the offset (0, 0, 2) is turned
// back to (-2, 0, 0).
bool Collider::GetPoseRelativeToBodyWithCenter(const Transform& transform, const Transform& bodyTransform,
                                               const Vector3f& center, PhysicsPose& pose) const
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf inverse = Inverse(bodyRotation);
    const Vector3f worldCenter = transform.TransformPoint(center);
    pose.position = RotateVectorByQuat(inverse, worldCenter - bodyPosition);
    pose.rotation = inverse * transform.GetRotation();
    return CheckFinitePose(pose, GetInstanceID());
}

void Collider::SetStaticPoseFromTransform()
{
    SetStaticPoseWithCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void Collider::SetStaticPoseWithCenter(const Vector3f& center)
{
    Transform* transform = QueryComponent<Transform>();
    if (!m_Shape || !transform)
        return;
    PhysicsPose pose{transform->TransformPoint(center), transform->GetRotation()};
    if (CheckFinitePose(pose, GetInstanceID()))
        m_Shape->getActor().setGlobalPose(NxPose{pose.position, pose.rotation});
}

NxCCDSkeleton* Collider::CreateCCDSkeleton(float)
{
    return nullptr;
}
