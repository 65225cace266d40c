// AnimationClip: the animation asset. Keyframed curves addressed by the relative path of a
// Transform below the animated root (rotation, position and scale curves, and float curves for any
// other property), the clip's events, sample rate, default wrap mode and local bounds, and the
// runtime clip constant that an Animator evaluates.
#pragma once

#include <string>
#include <type_traits>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/motivar/ChainedAllocator.h"
#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class AnimationState;
typedef List<ListNode<AnimationState>> AnimationStateList;

struct QuaternionCurve
{
    std::string path; // Transform path relative to the animated root; empty for the root
    AnimationCurveQuat curve;
    uint32_t hash = 0; // binding hash cache of the Animation's binding; 0 = not computed; not stored

    static const char* GetTypeString() { return "QuaternionCurve"; }
    static constexpr size_t kMinimumStreamSize = 12 + 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    static constexpr size_t kMinimumStreamSize = 12 + 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    std::string path;
    std::string attribute; // the animated property: a script field, a material property, ...
    int32_t classID = 0;   // class of the animated component
    PPtr<MonoScript> script; // the script class when classID is 114
    AnimationCurve curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    static constexpr size_t kMinimumStreamSize = 12 + 4 + 4 + 4 + 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip, Motion, 74, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<AnimationEvent> Events;
    // The single process-wide clip-changed hook: (clip or null, its state list).
    typedef void ClipChangedHook(AnimationClip* clip, AnimationStateList& states);

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // Registers the rename of the former compression field.
    static void PostInitializeClass();

    // Adds, replaces (curve given) or removes (null) one curve; ends with the change notification
    // unless nothing changed.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& propertyName,
                  const AnimationCurve* curve);
    // Removes every curve; events stay.
    void ClearCurves();
    void EnsureQuaternionContinuity();
    // Inserts a copy before the first event at the same or a later time.
    void AddEvent(const AnimationEvent& event);

    // (start, stop) over every curve and event; (0, 1) for an empty clip; cached until a change.
    std::pair<float, float> GetRange();

    // The runtime clip constant when it holds curve data, else null.
    const motivar::ClipMuscleConstant* GetValidMuscleClip() const;
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    bool IsHumanClip() const { return m_AnimationType == 3; }
    // Null until the clip was read or written.
    const motivar::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClip; }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    int GetAnimationType() const { return m_AnimationType; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    const Events& GetEvents() const { return m_Events; }
    AnimationStateList& GetStateList() { return m_StateList; }

    static void SetAnimationClipChangedHook(ClipChangedHook* hook);

    // The clip's four transfers; the template above dispatches to them.
    void TransferClipRead(BinaryReadTransfer& transfer);
    void TransferClipWrite(BinaryWriteTransfer& transfer);
    void TransferClipTypeTree(TypeTreeTransfer& transfer);
    void TransferClipRemap(RemapPPtrTransfer& transfer);

private:
    // "OnDidModifyMotion" to the users, the cached range reset, then the clip-changed hook.
    void NotifyChange();
    // The constant's allocator gets its first block and a default constant when there is none.
    motivar::ClipMuscleConstant& EnsureMuscleClip();
    // Drops a stored constant that refers outside its curves (one error naming the clip).
    void ValidateMuscleClip();

    AnimationStateList m_StateList; // states playing this clip; the states own the nodes
    float m_SampleRate = 60.0f;      // frames per second of the source animation
    bool m_Compressed = false;       // rotation curves written compressed
    int32_t m_WrapMode = 0;          // the default public wrap mode
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;                 // ascending by time
    int32_t m_AnimationType = 1;     // 1 legacy, 3 human
    motivar::memory::ChainedAllocator m_MuscleClipAllocator; // owns the constant and its arrays
    motivar::ClipMuscleConstant* m_MuscleClip = nullptr;     // inside m_MuscleClipAllocator
    uint32_t m_MuscleClipSize = 0;   // bytes of the constant with its arrays, as stored
    std::pair<float, float> m_CachedRange; // (+infinity, -infinity) until computed
    AABB m_Bounds;
};

// Appends to destination the curves of source cut to [min, max] of the times, shifted to start at
// 0; with addLoopFrame each copied curve is closed by a loop key one frame after its end.
void CopyAnimationClipRange(AnimationClip& source, AnimationClip& destination, float time1, float time2, bool addLoopFrame);

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        TransferClipRead(transfer);
    else if constexpr (std::is_same<TransferFunction, BinaryWriteTransfer>::value)
        TransferClipWrite(transfer);
    else if constexpr (std::is_same<TransferFunction, TypeTreeTransfer>::value)
        TransferClipTypeTree(transfer);
    else if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        TransferClipRemap(transfer);
    else
    {
        // Other visitors (descriptions) see the plain settings; curves go through SetCurve.
        Super::Transfer(transfer);
        transfer.Transfer(m_Compressed, "m_Compressed");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_Bounds, "m_Bounds");
    }
}
