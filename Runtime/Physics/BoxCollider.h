// BoxCollider: a box of `m_Size` around `m_Center` (both in the Transform's local space), scaled by
// the Transform's world scale before it reaches the kit.
#pragma once

#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override { FitToBounds(); }
    // Without renderer or mesh bounds to fit (none exist yet here): the reset's unit box.
    void FitToBounds();

    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // The half extents the kit gets under the Transform's current world scale.
    Vector3f GetScaledHalfExtents() const;

    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    bool GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform, PhysicsPose& pose) const override;
    void TransformChanged(int mask) override;
    void SetStaticPoseFromTransform() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
    transfer.Transfer(m_Center, "m_Center");
}
