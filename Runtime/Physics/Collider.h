// Collider: the base of the collider components. It owns one kit shape and decides where it lives:
// on the actor of the nearest active Rigidbody on its GameObject or above, or else on a static actor
// of its own. It applies trigger, material, layer and continuous collision, and creates and releases
// the shape as the component is enabled, activated, re-parented or rescaled; the subclasses give
// the shape's kind, dimensions and skeleton.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

class NxCCDSkeleton;
class NxShape;
class PhysicMaterial;
class Rigidbody;
class Transform;
struct NxShapeDesc;

// A world pose: rotation first, then translation.
struct PhysicsPose
{
    Vector3f position;
    Quaternionf rotation;
};

class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component, 56, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The colliders' own bit of "OnTransformChanged": refresh the body's mass.
    enum { kRefreshMass = int(0x80000000u) };

    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(DeactivateOperation mode) override;

    // The Collider's own operations.
    virtual void SetEnabled(bool enabled);
    virtual void GetWorldBounds(Vector3f& center, Vector3f& extents) const;
    virtual void CreateShape(Rigidbody* ignoredBody) = 0;
    virtual void ApplyScale() = 0;
    virtual void ReleaseShape();
    virtual void RecreateShape();
    // False (with the infinity-or-nan error) when the pose cannot be expressed finitely.
    virtual bool GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform, PhysicsPose& pose) const;
    virtual void TransformChanged(int mask);
    virtual void SetStaticPoseFromTransform();
    // A small closed mesh standing for the shape in continuous collision; none by default.
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale);

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    // The physics module is shutting down and releases every kit object itself.
    void ForgetKitObjects() { m_Shape = nullptr; }
    NxShape* GetShape() const { return m_Shape; }
    // The body whose actor holds the shape; null for a static collider or without a shape.
    Rigidbody* GetRigidbody() const;
    void RefreshBodyMass();
    Rigidbody* FindAttachedRigidbody(const Rigidbody* ignored) const;
    NxShape* CreateShapeIfNeeded();
    void CreateIfActive(Rigidbody* ignored);
    void ForceRecreate();
    void LayersChanged();

protected:
    // Completes a subclass's description: trigger flags, body or static actor, material, group.
    void FinishShapeCreation(NxShapeDesc& desc, bool setMaterial, Rigidbody* ignoredBody);
    bool GetPoseRelativeToBodyWithCenter(const Transform& transform, const Transform& bodyTransform,
                                         const Vector3f& center, PhysicsPose& pose) const;
    void SetStaticPoseWithCenter(const Vector3f& center);
    // The subclasses' common re-pose after a transform change.
    void RePoseShape(int mask);
    // The shape's local pose from the Transforms (left as it is when that pose is not finite).
    void PoseShapeRelativeToBody(Rigidbody& body);
    bool IsActiveAndEnabled() const;

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;

    // Not serialized.
    NxShape* m_Shape;         // owned through its actor; user data is this Collider
};

// False (logging "Invalid parameter because it was infinity or nan.") for a non-finite pose.
bool CheckFinitePose(const PhysicsPose& pose, int instanceID);

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kDebugPropertyMask);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kDebugPropertyMask);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kEditorDisplaysCheckBoxMask);
    transfer.Align();
}
