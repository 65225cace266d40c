// AnimationClip's stored form: the field list, plain or compressed rotation curves, and the
// hand-over of the runtime clip constant to the clip's own allocator.
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/Animation/ClipMuscleConstantTransfer.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
typedef dynamic_array<CompressedAnimationCurve> CompressedCurves;

// The type and the compression flag come as references because a free function cannot reach the
// clip's private fields.
template<class V, class Clip>
void TransferHead(V& transfer, Clip& clip, int32_t& animationType, bool& compressed)
{
    // The qualified call reaches the base class fields; the clip's own Transfer would dispatch
    // straight back here.
    clip.Motion::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(animationType, "m_AnimationType");
    transfer.Transfer(compressed, "m_Compressed", kNotEditableMask);
    // The one-byte flag would otherwise leave the next field at an unaligned offset.
    transfer.Align();
}

// The fields between the rotation curves and the runtime constant, the same for every visitor.
template<class V>
void TransferSettings(V& transfer, AnimationClip::Vector3Curves& positions, AnimationClip::Vector3Curves& scales,
                      AnimationClip::FloatCurves& floats, float& sampleRate, int32_t& wrapMode, AABB& bounds)
{
    transfer.Transfer(positions, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(scales, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(floats, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(sampleRate, "m_SampleRate");
    transfer.Transfer(wrapMode, "m_WrapMode");
    transfer.Transfer(bounds, "m_Bounds");
}
} // namespace

void AnimationClip::TransferClipRead(BinaryReadTransfer& transfer)
{
    // The head comes first because m_Compressed, read here, decides which of the two rotation
    // arrays is used below.
    TransferHead(transfer, *this, m_AnimationType, m_Compressed);
    // Loaded records start over: their binding hashes belong to the previous contents.
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_Events.clear();
    if (m_Compressed)
    {
        // Both rotation arrays are in the stream in either mode, so the unused one is read into a
        // temporary to bring the position to the next field.
        QuaternionCurves ignored(kMemTempAlloc);
        transfer.Transfer(ignored, "m_RotationCurves", kHideInEditorMask);
        CompressedCurves compressed(kMemTempAlloc);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        // Records correspond by index, so a curve that fails to decompress still keeps its slot
        // and the others load normally.
        m_RotationCurves.resize(compressed.size());
        for (size_t i = 0; i < compressed.size(); ++i)
            if (!compressed[i].DecompressQuatCurve(m_RotationCurves[i]))
                ErrorString(Format("AnimationClip '%s': compressed rotation curve '%s' is corrupt and was left empty", GetName(),
                                   compressed[i].m_Path.c_str()));
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        CompressedCurves ignored(kMemTempAlloc);
        transfer.Transfer(ignored, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    TransferSettings(transfer, m_PositionCurves, m_ScaleCurves, m_FloatCurves, m_SampleRate, m_WrapMode, m_Bounds);
    // Must be read before EnsureMuscleClip runs, which uses it as the reservation size when it
    // builds a constant.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    TransferClipMuscleConstant(transfer, EnsureMuscleClip(), m_MuscleClipAllocator);
    // Checked as soon as it is read; this does not touch the stream, so the events after it still
    // load when the constant is refused.
    ValidateMuscleClip();
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
    // Marks the range as not computed; the notification itself follows in AwakeFromLoad.
    m_CachedRange = std::make_pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
}

void AnimationClip::TransferClipWrite(BinaryWriteTransfer& transfer)
{
    TransferHead(transfer, *this, m_AnimationType, m_Compressed);
    if (m_Compressed)
    {
        // An empty array holds the place of the plain curves, keeping the field order that reading
        // expects.
        QuaternionCurves none(kMemTempAlloc);
        transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
        CompressedCurves compressed(kMemTempAlloc);
        compressed.resize(m_RotationCurves.size());
        bool warned = false;
        for (size_t i = 0; i < m_RotationCurves.size(); ++i)
        {
            const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
            // Keys are in time order, so key 0 shows whether a curve starts below zero. The small
            // tolerance lets rounding noise pass: -0.000001 is ignored, -0.001 is reported, once
            // per write however many curves are affected.
            if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
            {
                MIREL_LOG_ENTRY(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, "
                                       "as negative time keys are not supported in compressed animation clips!",
                                       GetName()),
                                kLogModeLog, GetInstanceID());
                warned = true;
            }
            compressed[i].CompressQuatCurve(m_RotationCurves[i]);
        }
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        CompressedCurves none(kMemTempAlloc);
        transfer.Transfer(none, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    TransferSettings(transfer, m_PositionCurves, m_ScaleCurves, m_FloatCurves, m_SampleRate, m_WrapMode, m_Bounds);
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    // A clip that was never read gets a default constant here, so there is always one to write.
    TransferClipMuscleConstant(transfer, EnsureMuscleClip(), m_MuscleClipAllocator);
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}

// Lists both rotation arrays whatever m_Compressed says, since the stored layout contains both;
// the empty temporary supplies the compressed element type.
void AnimationClip::TransferClipTypeTree(TypeTreeTransfer& transfer)
{
    TransferHead(transfer, *this, m_AnimationType, m_Compressed);
    transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
    CompressedCurves compressed(kMemTempAlloc);
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    TransferSettings(transfer, m_PositionCurves, m_ScaleCurves, m_FloatCurves, m_SampleRate, m_WrapMode, m_Bounds);
    TransferNamedScalar(transfer, m_MuscleClipSize, "m_MuscleClipSize", "UInt32");
    // Described over a temporary default constant: describing changes nothing in the clip.
    motivar::ClipMuscleConstant described;
    // Begin and end must stay paired: the constant's fields go under this node, and m_Events after
    // it belongs to the clip again.
    transfer.BeginTransfer("m_MuscleClip", "ClipMuscleConstant", &described, 0);
    TransferClipMuscleConstant(transfer, described, m_MuscleClipAllocator);
    transfer.EndTransfer();
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}

// Visits just the object references, so remapping need not walk keys or the runtime constant. Base
// class references go first.
void AnimationClip::TransferClipRemap(RemapPPtrTransfer& transfer)
{
    Motion::Transfer(transfer);
    // Only float curves (their script) and events (their object argument) hold references.
    transfer.PushMetaFlag(kHideInEditorMask);
    for (FloatCurve& record : m_FloatCurves)
        transfer.Transfer(record.script, "script");
    // The flag covers the scripts alone and is popped before the events are visited.
    transfer.PopMetaFlag();
    for (AnimationEvent& event : m_Events)
        transfer.Transfer(event.objectReferenceParameter, "objectReferenceParameter");
}

// Leaves the clip with a usable constant in either case: an accepted one is kept, a refused one is
// reported and replaced.
void AnimationClip::ValidateMuscleClip()
{
    std::string reason;
    if (!m_MuscleClip || ValidateClipMuscleConstant(*m_MuscleClip, reason))
        return;
    ErrorString(Format("AnimationClip '%s': the stored runtime clip constant is refused (%s)", GetName(), reason.c_str()));
    // A fresh default constant replaces it, so nothing samples outside the curves.
    m_MuscleClip = nullptr;
    m_MuscleClipAllocator.Release();
    // Builds a new constant only because the pointer was cleared above; otherwise it would return
    // the one whose memory was just released.
    EnsureMuscleClip();
}
