// SphereCollider: a sphere of `m_Radius` around `m_Center`, its radius scaled by the largest
// absolute axis of the Transform's world scale.
#pragma once

#include "Runtime/Physics/Collider.h"

// The fields hold local, unscaled values, and GetScaledRadius works out the shape's size from the
// Transform on each call. Nothing scaled is cached, so after a scale change ApplyScale only has to
// send the radius again.
class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Goes through the setters, so a live shape follows at once, whereas Reset writes only the
    // fields.
    void SmartReset() override { FitToBounds(); }
    void FitToBounds();

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    float GetScaledRadius() const;

    void GetWorldBounds(Vector3f& center, Vector3f& extents) const override;
    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    bool GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform, PhysicsPose& pose) const override;
    void TransformChanged(int mask) override;
    void SetStaticPoseFromTransform() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

private:
    float m_Radius;
    Vector3f m_Center;
};

// The order of these calls is the field order in a binary stream, so moving one changes how stored
// data is read.
template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_Center, "m_Center");
}
