// CapsuleCollider: a capsule of total height `m_Height` and radius `m_Radius` along the local axis
// `m_Direction` (0 X, 1 Y, 2 Z) through `m_Center`. The kit's capsule lies along its own Y axis, so
// the pose carries a fixed turn for the X and Z directions.
#pragma once

#include "Runtime/Physics/Collider.h"

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override { FitToBounds(); }
    void FitToBounds();

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    int GetDirection() const { return m_Direction; }
    // The kit's radius and cylinder height under the Transform's current world scale.
    void GetScaledDimensions(float& radius, float& cylinderHeight) const;
    // The fixed turn that lays the kit's Y-axis capsule along the direction.
    static Quaternionf DirectionRotation(int direction);

    void GetWorldBounds(Vector3f& center, Vector3f& extents) const override;
    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    bool GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform, PhysicsPose& pose) const override;
    void TransformChanged(int mask) override;
    void SetStaticPoseFromTransform() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

private:
    PhysicsPose GetWorldPose() const;

    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_Height, "m_Height", kDebugPropertyMask);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
