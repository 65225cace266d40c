// Transform: the component every GameObject carries. It holds the local pose, the parent and the
// ordered children, tells the engine when a pose or the hierarchy changes, and derives the
// world-space pose and a cached local-to-world matrix (TransformWorldSpace.cpp).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TaggedObjectRef.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class MessageIdentifier;
struct MessageData;

class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component, 4, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef TaggedObjectRef<Transform> TransformRef;
    typedef dynamic_array<TransformRef> TransformComList;

    // Bits of a change notification; children receive their parent's flags with 1 added.
    enum ChangeFlags
    {
        kPositionChanged = 1,
        kRotationChanged = 2,
        kScaleChanged = 8,
        kParentingChanged = 0x20,
        kPositionRotationAndScaleChanged = 11,
        kEverythingChanged = 0x2B
    };

    // Transform-type bits, shared with the graphics device; the scale types use the same values.
    enum TransformType
    {
        kNoScaleTransform = 0,
        kUniformScaleTransform = 1,
        kNonUniformScaleTransform = 2,
        kOddNegativeScaleTransform = 4
    };

    enum { kWorldPositionStays = 1 };          // SetParent option
    enum { kSupportsTransformChanged = 8 };    // the supported-message bit a transform keeps
    enum { kMaxFindNesting = 2000 };
    enum { kTransformMatrixStackSize = 31 };   // chain length computed without the iterative routine

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    // Life cycle.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t GetSupportedMessages() override;
    void SupportedMessagesDidChange(int mask) override;

    // Local pose; every setter stores, then notifies.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    // Recomputes scaleType from the local scale; callers that write the scale directly call it.
    void UpdateScaleType();
    // Sets the local pose fields (each when given) with no notification and no invalidation: for
    // writers that run off the main thread and notify the hierarchy afterwards, on the main thread.
    void SetLocalPoseWithoutNotification(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale);
    int GetScaleType() const { return scaleType; }
    // 0 unit, 1 uniform, 2 non-uniform, 6 non-uniform and mirroring (a negative uniform scale too).
    static int ClassifyScale(const Vector3f& scale);

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Get(); }
    // The caller checks the bound.
    Transform* GetChild(int index) const { return m_Children[size_t(index)].Get(); }
    int GetChildrenCount() const { return int(m_Children.size()); }
    bool SetParent(Transform* newParent, int options = kWorldPositionStays);
    void RemoveFromParent();
    Transform* GetRoot();
    bool IsChildOf(const Transform* other) const;
    int GetDepth() const;
    Transform* Find(const char* path);
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    // For the loader and cloning, which set up links without notifications.
    TransformComList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    void SetParentInstanceIDInternal(int instanceID) { m_Father.SetInstanceID(instanceID); }

    // Notification.
    void SendTransformChanged(int changeFlags);
    void MarkHierarchyChanged();
    bool GetHasChanged() const { return hasChanged != 0; }
    void SetHasChanged(bool changed) { hasChanged = changed ? 1 : 0; }
    bool IsWorldMatrixValid() const { return worldMatrixValid != 0; }
    int GetChangeMessageMask() const { return changeMessageMask; }

    // World space (TransformWorldSpace.cpp).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    int GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    Vector3f GetLossyScale() const;

    int CalculateLocalMatrix(Matrix4x4f& matrix) const;
    int CalculateTransformMatrix(Matrix4x4f& matrix);
    int CalculateTransformMatrixIterative(Matrix4x4f& matrix);
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int CalculateTransformMatrixDisableNonUniformScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix,
                                                       float& uniformScale) const;
    int CalculateTransformMatrixScaleDelta(Matrix4x4f& scaleMatrix);
    int GetWorldMatrixType() const { return worldMatrixType; }

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& rotationAndScale);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationNormalized(const Vector3f& position, const Quaternionf& rotation);
    // Puts a body back to its last simulated pose: no notification, the cache and hasChanged stay.
    void SetPositionAndRotationFromPhysics(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithLocalOffset(const Vector3f& worldPosition, const Vector3f& localOffset);

    // Angles in radians.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);
    void RotateAroundLocalUnitAxis(const Vector3f& unitAxis, float angle);
    void RotateAround(const Vector3f& worldAxis, float angle);

    // Combines scale-type bits over this transform and its ancestors: bit 4 becomes the parity of
    // the mirroring scales, and bit 1 is cleared when bit 2 is set.
    static int CombineTransformType(int bits, const Transform* transform);

private:
    // Local rotation for a world rotation under the current parent.
    Quaternionf WorldToLocalRotation(const Quaternionf& rotation) const;
    Vector3f WorldToLocalPosition(const Vector3f& position) const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;

    // Not serialized.
    Matrix4x4f worldMatrixCache;  // valid while worldMatrixValid is set
    uint8_t worldMatrixType;      // transform-type bits of worldMatrixCache
    uint8_t worldMatrixValid;     // cleared by every change of this transform or an ancestor
    uint8_t hasChanged;           // set by every change; only scripts clear it
    uint8_t scaleType;            // ClassifyScale of m_LocalScale
    uint8_t changeMessageMask;    // 8 when a component of the GameObject handles OnTransformChanged

    // Serialized; the record keeps its field order (pose, cache, links). A link read from a file
    // holds a tagged instance ID until first use; resolving it in place is why the links are
    // mutable. The children's storage uses the Transform label.
    mutable TransformComList m_Children;
    mutable TransformRef m_Father;  // null for a root
};

// An address-sized word: the address, or an even instance ID with the low bit set.
static_assert(sizeof(Transform::TransformRef) == sizeof(uintptr_t), "a transform reference is one address-sized word");

// Lookup among the active GameObjects (tagged list first); a leading "/" only finds roots.
Transform* FindGameObjectByPath(const char* path);

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    // Value records carry the flow-mapping bit on their own node.
    const int poseFlags = kDebugPropertyMask | kTransferUsingFlowMappingStyle;
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", poseFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", poseFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", poseFlags);
    if (transfer.IsReading())
        UpdateScaleType();

    // Clones get their links from the cloning code, not from the copy.
    if (transfer.GetFlags() & TransferOptionCloning)
        return;

    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    children.resize(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children[i].SetInstanceID(m_Children[i].GetInstanceID());
    transfer.Transfer(children, "m_Children", kHideInEditorMask | kStrongPPtrMask | kIgnoreWithInspectorUndoMask);

    PPtr<Transform> father(m_Father.GetInstanceID());
    transfer.Transfer(father, "m_Father", kHideInEditorMask | kIgnoreWithInspectorUndoMask);

    // Loaded and remapped references stay unresolved until first use.
    if (transfer.IsReadingPPtr())
    {
        m_Children.resize(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            m_Children[i].SetInstanceID(children[i].GetInstanceID());
        m_Father.SetInstanceID(father.GetInstanceID());
    }
}
