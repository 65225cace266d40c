/*
 * Edits and queries a clip's keyframed data, manages the life of its runtime constant and tells
 * dependents about changes. SetCurve routes a property by class and name prefix into the rotation,
 * position, scale or float records; it, ClearCurves and AddEvent finish in NotifyChange, which
 * messages users, drops the cached range and calls the process-wide hook with the clip's state
 * list. GetRange refills that cache on demand from curves and events. EnsureMuscleClip builds the
 * constant inside the clip's own allocator, so releasing the allocator ends the constant too.
 * CopyAnimationClipRange works from outside, through the record accessors.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Range searches start from the inverted pair (+infinity, -infinity), so the first real key
// replaces both ends; the same pair in m_CachedRange means not computed.
const float kInfinity = std::numeric_limits<float>::infinity();
const int kTransformClassID = 4;
// Blocks of the runtime clip constant's allocator.
const uint32_t kMuscleClipBlockSize = 4096;

AnimationClip::ClipChangedHook* s_ClipChangedHook = nullptr;

// A text shorter than the prefix gives false, because compare clips to the text's end and then
// finds unequal lengths.
bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The lane a Transform property's last character names, or -1.
int ComponentIndex(const std::string& propertyName, int componentCount)
{
    if (propertyName.empty())
        return -1;
    // The position in this string is the lane: "m_LocalPosition.y" gives 1, while a trailing "w"
    // gives 3 and is refused when componentCount is 3.
    const char* lanes = "xyzw";
    const char* found = std::strchr(lanes, propertyName.back());
    // strchr also matches the terminator of its string, so a name ending in a null character needs
    // its own test.
    if (!found || propertyName.back() == '\0')
        return -1;
    const int index = int(found - lanes);
    return index < componentCount ? index : -1;
}

// Returns the first match, or null; the pointer is good only until the array grows or loses a
// record.
template<class Records>
typename Records::value_type* FindByPath(Records& records, const std::string& path)
{
    for (auto& record : records)
        if (record.path == path)
            return &record;
    return nullptr;
}

// Rotation, position and scale curves: merge one lane, or remove the whole record.
template<class Records>
bool SetTransformCurve(Records& records, const std::string& path, const std::string& propertyName, const AnimationCurve* curve,
                       const char* localName, const char* removeMessage, int componentCount)
{
    if (curve)
    {
        auto* record = FindByPath(records, path);
        if (!record)
        {
            records.emplace_back();
            // Taken after the insertion, because growing the array may move its records.
            record = &records.back();
            record->path = path;
        }
        const int component = ComponentIndex(propertyName, componentCount);
        if (component < 0)
        {
            ErrorString("Can't assign curve because " + propertyName + " is not a valid Transform property.");
            return true;
        }
        CombineComponentCurve(*curve, component, record->curve);
        return true;
    }
    // Removal accepts only whole-property names. localName + 1 skips the leading "l", so
    // "localRotation" also admits "m_LocalRotation", but "m_LocalRotation.x" is an error and
    // removes nothing.
    if (propertyName != localName && propertyName != std::string("m_L") + (localName + 1))
    {
        ErrorString(std::string(removeMessage) + propertyName + " you must remove the entire animation curve with m_L" + (localName + 1) + ".");
        return false;
    }
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].path == path)
        {
            records.erase(records.begin() + i);
            return true;
        }
    // With no record at this path nothing changed, and false keeps SetCurve from notifying.
    return false;
}

// Widens the caller's pair, so successive calls for different arrays accumulate into one range.
// Curves without keys are skipped, having no first or last time to contribute.
template<class Records>
void ExtendRange(const Records& records, float& start, float& stop)
{
    for (const auto& record : records)
    {
        if (record.curve.GetKeyCount() == 0)
            continue;
        const std::pair<float, float> range = record.curve.GetRange();
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    }
}
} // namespace

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Motion(label, mode),
      m_RotationCurves(kMemAnimation),
      m_PositionCurves(kMemAnimation),
      m_ScaleCurves(kMemAnimation),
      m_FloatCurves(kMemAnimation),
      m_Events(kMemAnimation),
      m_MuscleClipAllocator(kMuscleClipBlockSize),
      m_CachedRange(kInfinity, -kInfinity),
      m_Bounds(AABB::zero)
{
}

// The order matters: the hook gets null for the clip while the state list is still filled, users
// are messaged with the constant pointer already null, and only then does the constant's memory
// go. Clearing the list last detaches nodes that the states own.
AnimationClip::~AnimationClip()
{
    if (s_ClipChangedHook)
        s_ClipChangedHook(nullptr, m_StateList);
    m_MuscleClip = nullptr;
    NotifyUsers(kOnDidModifyMotion);
    // The constant lives in the allocator's blocks: nothing to destroy record by record.
    m_MuscleClipAllocator.Release();
    m_StateList.clear();
}

void AnimationClip::PostInitializeClass()
{
    // Data stored under the former name m_UseCompression is matched to m_Compressed.
    AddTransferNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
}

DECLARE_ENGINE_HOOK(AnimationClip::SetAnimationClipChangedHook);
// There is one slot: a new hook replaces the previous one, and null turns the call off.
void AnimationClip::SetAnimationClipChangedHook(ClipChangedHook* hook)
{
    s_ClipChangedHook = hook;
}

void AnimationClip::NotifyChange()
{
    NotifyUsers(kOnDidModifyMotion);
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    // Called after the range reset, so a hook that asks for GetRange gets it computed from the
    // changed data.
    if (s_ClipChangedHook)
        s_ClipChangedHook(this, m_StateList);
}

// Reading fills the arrays directly and sends no notification of its own, so dependents learn of
// the loaded contents here.
void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyChange();
}

// Rotation, position and scale are recognised by prefix in both the stored ("m_LocalScale") and
// the script spelling ("localScale"), and their last character picks the lane. Other Transform
// properties fall through to the float curves.
void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& propertyName,
                             const AnimationCurve* curve)
{
    bool changed = false;
    if (classID == kTransformClassID && (BeginsWith(propertyName, "m_LocalRotation") || BeginsWith(propertyName, "localRotation")))
    {
        changed = SetTransformCurve(m_RotationCurves, path, propertyName, curve, "localRotation",
                                    "Can't remove individual animation rotation curve ", 4);
    }
    else if (classID == kTransformClassID && (BeginsWith(propertyName, "m_LocalPosition") || BeginsWith(propertyName, "localPosition")))
    {
        changed = SetTransformCurve(m_PositionCurves, path, propertyName, curve, "localPosition",
                                    "Can't remove individual position animation curve ", 3);
    }
    else if (classID == kTransformClassID && (BeginsWith(propertyName, "m_LocalScale") || BeginsWith(propertyName, "localScale")))
    {
        changed = SetTransformCurve(m_ScaleCurves, path, propertyName, curve, "localScale",
                                    "Can't remove individual scale animation curve ", 3);
    }
    else if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    else
    {
        // An index equal to the size stands for no match, both for adding and for removing.
        size_t found = m_FloatCurves.size();
        for (size_t i = 0; i < m_FloatCurves.size(); ++i)
        {
            const FloatCurve& record = m_FloatCurves[i];
            // The four fields together identify a float curve, so the same attribute on two
            // scripts at one path stays two records.
            if (record.classID == classID && record.path == path && record.attribute == propertyName && record.script == script)
            {
                found = i;
                break;
            }
        }
        if (curve)
        {
            if (found == m_FloatCurves.size())
            {
                m_FloatCurves.emplace_back();
                FloatCurve& record = m_FloatCurves.back();
                record.path = path;
                record.attribute = propertyName;
                record.classID = classID;
                record.script = script;
            }
            // Replaces the whole curve; an existing record keeps its cached hash, which stays
            // right because its address fields are unchanged.
            m_FloatCurves[found].curve = *curve;
            changed = true;
        }
        else if (found != m_FloatCurves.size())
        {
            m_FloatCurves.erase(m_FloatCurves.begin() + found);
            changed = true;
        }
    }
    if (changed)
        NotifyChange();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    NotifyChange();
}

// Key values may change but no record is added or removed; only the hook is called, so users get
// no message and the cached range stays.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        ::EnsureQuaternionContinuity(record.curve);
    if (s_ClipChangedHook)
        s_ClipChangedHook(this, m_StateList);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    AnimationEvent copy = event;
    // The stored copy carries no playback state, whatever the caller's event held.
    copy.state = nullptr;
    // Before the first event at the same or a later time: among equal times the newest comes first.
    auto position = std::find_if(m_Events.begin(), m_Events.end(), [&](const AnimationEvent& e) { return e.time >= copy.time; });
    // With events at 1, 2 and 2, a new one at 2 lands at index 1. This keeps the ascending order
    // that GetRange relies on.
    m_Events.insert(position, std::move(copy));
    NotifyChange();
}

std::pair<float, float> AnimationClip::GetRange()
{
    // One end differing from the inverted pair is enough to show that a range was stored.
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    float start = kInfinity, stop = -kInfinity;
    ExtendRange(m_RotationCurves, start, stop);
    ExtendRange(m_PositionCurves, start, stop);
    ExtendRange(m_ScaleCurves, start, stop);
    ExtendRange(m_FloatCurves, start, stop);
    if (!m_Events.empty())
    {
        // Events are sorted by time, so the first and last bound them all: curves over 0.5 to 2
        // with a last event at 3 give (0.5, 3).
        start = std::min(start, m_Events.front().time);
        stop = std::max(stop, m_Events.back().time);
    }
    // Neither a key nor an event was found; callers then get a finite one-second range instead of
    // infinities.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

// A constant whose clip is absent or has no curves counts as none, which separates a default
// constant from one with data to evaluate.
const motivar::ClipMuscleConstant* AnimationClip::GetValidMuscleClip() const
{
    if (!m_MuscleClip)
        return nullptr;
    const motivar::Clip* clip = m_MuscleClip->m_Clip.Get();
    if (!clip || clip->GetCurveCount() == 0)
        return nullptr;
    return m_MuscleClip;
}

motivar::ClipMuscleConstant& AnimationClip::EnsureMuscleClip()
{
    if (!m_MuscleClip)
    {
        // The stored size is a hint from the file: the first block takes it up to a bound, and
        // arrays past it get blocks of their own.
        const size_t kLargestReservation = 16u << 20;
        // A stored size of 64 MB reserves only 16 MB here, so a wrong size in the data cannot
        // force a huge first block.
        m_MuscleClipAllocator.Reserve(std::min<size_t>(m_MuscleClipSize, kLargestReservation));
        m_MuscleClip = m_MuscleClipAllocator.Construct<motivar::ClipMuscleConstant>(16);
        // A clip always has a constant; only a failed heap block leaves none, and then the
        // constant lives in a fresh chain after the next reservation attempt.
        if (!m_MuscleClip)
        {
            m_MuscleClipAllocator.Release();
            m_MuscleClipAllocator.Reserve(0);
            m_MuscleClip = m_MuscleClipAllocator.Construct<motivar::ClipMuscleConstant>(16);
        }
        MIREL_ASSERT(m_MuscleClip);
    }
    return *m_MuscleClip;
}

// Appends each record that CopyRange can cut to the range, and skips the others. The finish
// callback runs before the append, so it can add type-specific fields and a loop key to the local
// copy.
template<class Records, class Copy>
void CopyRecordsRange(Records& source, Records& destination, float start, float stop, Copy finish)
{
    for (auto& record : source)
    {
        typename Records::value_type copy;
        if (!record.curve.CopyRange(start, stop, copy.curve))
            continue;
        copy.path = record.path;
        copy.hash = record.hash;
        copy.curve.SetPreInfinity(kWrapModeOnce);
        copy.curve.SetPostInfinity(kWrapModeOnce);
        finish(record, copy);
        destination.push_back(copy);
    }
}

void CopyAnimationClipRange(AnimationClip& source, AnimationClip& destination, float time1, float time2, bool addLoopFrame)
{
    // The two times may come in either order.
    const float start = std::min(time1, time2);
    const float stop = std::max(time1, time2);
    // A clip without a usable rate closes its loop at the end of the range.
    const float rate = source.GetSampleRate();
    const float frame = rate > 0.0f && std::isfinite(rate) ? 1.0f / rate : 0.0f;
    // Measured from the copy's start at 0: a range of 1 to 3 at 60 frames per second puts the loop
    // key at 2 + 1/60, about 2.017.
    const float loopTime = (stop - start) + frame;
    CopyRecordsRange(source.GetRotationCurves(), destination.GetRotationCurves(), start, stop, [&](QuaternionCurve&, QuaternionCurve& copy) {
        if (addLoopFrame)
        {
            copy.curve.AddLoopKey(loopTime);
            // The added key can hold the opposite sign of the same rotation, so its continuity
            // with the key before it is settled after the append.
            EnsureLastKeyContinuity(copy.curve);
        }
    });
    auto vectorLoop = [&](Vector3Curve&, Vector3Curve& copy) {
        if (addLoopFrame)
            copy.curve.AddLoopKey(loopTime);
    };
    CopyRecordsRange(source.GetPositionCurves(), destination.GetPositionCurves(), start, stop, vectorLoop);
    CopyRecordsRange(source.GetScaleCurves(), destination.GetScaleCurves(), start, stop, vectorLoop);
    CopyRecordsRange(source.GetFloatCurves(), destination.GetFloatCurves(), start, stop, [&](FloatCurve& from, FloatCurve& copy) {
        // The shared helper copies only path, hash and curve; the remaining address fields of a
        // float curve are filled here.
        copy.attribute = from.attribute;
        copy.classID = from.classID;
        copy.script = from.script;
        if (addLoopFrame)
            copy.curve.AddLoopKey(loopTime);
    });
}
