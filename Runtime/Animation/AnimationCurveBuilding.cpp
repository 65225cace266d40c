// The operations that build and reshape clip curves on top of AnimationCurve's keys and searches:
// sub-range copies, loop closing, rotation sign continuity, segment splits and lane merges.
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
// Here a tolerance on the normalized position s, not on seconds.
const float kTimeEpsilon = 0.00001f;
// Keys of a lane curve this close to a target key count as the same key when merging.
const float kMergeEpsilon = 0.000002f;
// Cut points this close to a key take the key itself.
const float kRangeEpsilon = 0.001f;

} // namespace

// Splits a segment without bending it: end values and slopes fix a cubic, so taking value and
// derivative at the split keeps both halves on the original. Between (0, 0) and (2, 1) with flat
// slopes, time 1 gives s = 0.5, value 0.5, derivative 1.5 and slope 1.5 / 2 = 0.75.
template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    typedef KeyframeTpl<T> Key;
    const float dx = rhs.time - lhs.time;
    // Two keys at one time have no segment between them: the split lies on the left key.
    const float s = dx != 0.0f ? (time - lhs.time) / dx : 0.0f;
    // Outside the segment the nearer key's value is held with flat slopes. CombineComponentCurve
    // relies on this, as FindIndex gives it an end segment for times beyond the keys.
    if (s < -kTimeEpsilon)
        return Key(time, lhs.value);
    if (s > 1.0f + kTimeEpsilon)
        return Key(time, rhs.value);

    const float s2 = s * s;
    const float s3 = s2 * s;
    Key result(time, lhs.value);
    bool anyStepped = false;
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
    {
        const float out = CurveComponent(lhs.outSlope, i);
        const float in = CurveComponent(rhs.inSlope, i);
        const float l = CurveComponent(lhs.value, i);
        const float r = CurveComponent(rhs.value, i);
        const bool stepped = out == kInfinity || in == kInfinity;
        anyStepped = anyStepped || stepped;
        float slope;
        float value;
        if (stepped)
        {
            // Stepping on both sides makes each half hold the left value, as the whole segment
            // did.
            slope = kInfinity;
            value = l;
        }
        else
        {
            const float derivative = l * (6.0f * s2 - 6.0f * s) + dx * out * (3.0f * s2 - 4.0f * s + 1.0f) +
                                     dx * in * (3.0f * s2 - 2.0f * s) + r * (6.0f * s - 6.0f * s2);
            // A segment shorter than a hundredth of a degree's worth of time counts as vertical.
            slope = dx > 1.7453293e-7f ? derivative / dx : 5729578.0f;
            value = (2.0f * s3 - 3.0f * s2 + 1.0f) * l + (s3 - 2.0f * s2 + s) * dx * out + (s3 - s2) * dx * in +
                    (3.0f * s2 - 2.0f * s3) * r;
        }
        CurveComponent(result.value, i) = value;
        CurveComponent(result.inSlope, i) = slope;
        CurveComponent(result.outSlope, i) = slope;
    }
    // One stepped lane holds the whole rotation, so lanes interpolated above go back to the left
    // key's values too.
    if (std::is_same<T, Quaternionf>::value && anyStepped)
        result.value = lhs.value;
    return result;
}

// Only the first key at or after time and the one before it can be closest. A tie goes to the
// earlier key: with keys at 0 and 2, time 1 gives index 0. An empty curve gives -1.
template<class T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float time) const
{
    const int count = GetKeyCount();
    const Keyframe* keys = m_Curve.data();
    const int p = int(std::lower_bound(keys, keys + count, time, [](const Keyframe& k, float v) { return k.time < v; }) - keys);
    if (p == count)
        return count - 1;
    const int q = std::max(p - 1, 0);
    return std::fabs(keys[p].time - time) < std::fabs(keys[q].time - time) ? p : q;
}

template<class T>
void AnimationCurveTpl<T>::SmoothTangentsLooped(int index, float bias)
{
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    m_Curve.make_owned();
    // The first and last key stand for the same point of the loop, so the neighbour across the
    // seam is the one beyond that duplicate.
    const int prev = index == 0 ? count - 2 : index - 1;
    const int next = index + 1 == count ? 1 : index + 1;
    Keyframe& key = m_Curve[size_t(index)];
    // Both one-sided slopes take the stored times as they are: no loop length is added.
    const T slope = WeightedSlope(GuardedSlope(m_Curve[size_t(prev)], key), GuardedSlope(key, m_Curve[size_t(next)]), bias);
    key.inSlope = slope;
    key.outSlope = slope;
    InvalidateCache();
}

// The closing key has to lie past the present last key, because the second smoothing finds it by
// the last index. Smoothing reads only times and values, so the order of the two calls does not
// matter.
template<class T>
void AnimationCurveTpl<T>::AddLoopKey(float time)
{
    if (GetKeyCount() < 2)
        return;
    const Keyframe first = m_Curve[0];
    AddKey(Keyframe(time, first.value, first.outSlope, first.outSlope));
    SmoothTangentsLooped(0, 0.0f);
    SmoothTangentsLooped(GetKeyCount() - 1, 0.0f);
}

// Builds the result in scratch and swaps it in last, so destination is untouched on failure and
// may be this same curve. Wrap modes are not copied.
template<class T>
bool AnimationCurveTpl<T>::CopyRange(float start, float stop, AnimationCurveTpl& destination) const
{
    const int count = GetKeyCount();
    if (count < 2)
        return false;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    const float s = std::clamp(start, first, last);
    const float e = stop < first ? first : std::min(stop, last);
    // Written as a negation so that a NaN bound is refused along with a range that is too short.
    if (!(std::fabs(s - e) >= kRangeEpsilon))
        return false;

    // With keys at 0, 1, 2 and 3, a cut from 0.4 to 2.3 starts with i = 0 and j = 2. Both cuts are
    // interpolated and move their index on, to 1 and 3, so keys 1 and 2 are copied between them.
    // After the shift the times are 0, 0.6, 1.6 and 1.9.
    int i = FindClosestKeyIndex(s);
    int j = FindClosestKeyIndex(e);
    KeyframeContainer scratch(m_Curve.get_memory_label());
    scratch.reserve(j >= i ? size_t(j - i + 3) : 3);

    int hint = -1;
    if (std::fabs(s - m_Curve[size_t(i)].time) < kRangeEpsilon)
    {
        // The key keeps its own slopes; advancing i keeps it out of the inner copy.
        scratch.push_back(m_Curve[size_t(i)]);
        ++i;
    }
    else
    {
        const int segment = FindIndex(hint, s);
        scratch.push_back(InterpolateKeyframe(m_Curve[size_t(segment)], m_Curve[size_t(segment + 1)], s));
        if (s > m_Curve[size_t(i)].time)
            ++i;
    }
    if (std::fabs(e - m_Curve[size_t(j)].time) < kRangeEpsilon)
    {
        // j stays put, so the half-open copy below stops before this key.
        scratch.push_back(m_Curve[size_t(j)]);
    }
    else
    {
        hint = -1;
        const int segment = FindIndex(hint, e);
        scratch.push_back(InterpolateKeyframe(m_Curve[size_t(segment)], m_Curve[size_t(segment + 1)], e));
        if (e > m_Curve[size_t(j)].time)
            ++j;
    }
    if (i < j)
        scratch.insert(scratch.begin() + 1, m_Curve.begin() + i, m_Curve.begin() + j);

    // The shift uses the requested start, not the clamped s: with the first key at 1 and start 0,
    // the copied key stays at 1.
    for (Keyframe& key : scratch)
        key.time -= start;
    destination.m_Curve.swap(scratch);
    destination.InvalidateCache();
    return true;
}

// Merges key times first and lane data second. Target keys at 0 and 2 with lane keys at 0, 1 and 2
// end as 0, 1 and 2. A lane index out of range changes nothing.
template<class T>
void CombineComponentCurve(const AnimationCurve& component, int c, AnimationCurveTpl<T>& target)
{
    typedef KeyframeTpl<T> Key;
    if (c < 0 || c >= CurveValueTraits<T>::kComponents)
        return;
    // The wrap rule belongs to the whole curve, so lane 0 sets it and the other lanes leave it
    // alone.
    if (c == 0)
    {
        target.SetPreInfinityInternal(component.GetPreInfinityInternal());
        target.SetPostInfinityInternal(component.GetPostInfinityInternal());
    }
    auto& keys = target.GetKeys();
    const int componentCount = component.GetKeyCount();
    // The lane's keys are already sorted and can be taken over directly; the other lanes are 0
    // until their own curves are merged.
    if (keys.empty())
    {
        keys.reserve(size_t(componentCount));
        for (int k = 0; k < componentCount; ++k)
        {
            const Keyframe& from = component.GetKey(k);
            Key key(from.time, ZeroCurveValue<T>());
            CurveComponent(key.value, c) = from.value;
            CurveComponent(key.inSlope, c) = from.inSlope;
            CurveComponent(key.outSlope, c) = from.outSlope;
            keys.push_back(key);
        }
        target.InvalidateCache();
        return;
    }

    // First the union of both key sets: the target gains a key at every lane key time, holding
    // the target's own interpolated values in the other lanes.
    int hint = -1;
    for (int k = 0; k < componentCount; ++k)
    {
        const float time = component.GetKey(k).time;
        // A segment needs two keys. A lone key is copied to the new time with its other lanes, and
        // AddKey refuses the copy if the times are equal.
        if (target.GetKeyCount() < 2)
        {
            Key moved = target.GetKey(0);
            moved.time = time;
            target.AddKey(moved);
            continue;
        }
        const int idx = target.FindIndex(hint, time);
        const Key& l = target.GetKey(idx);
        const Key& r = target.GetKey(idx + 1);
        if (std::fabs(time - l.time) >= kMergeEpsilon && std::fabs(time - r.time) >= kMergeEpsilon)
        {
            // The new key is a separate object, built before the insert that may leave l and r
            // dangling. Later indices shift, so the hint is dropped.
            target.AddKey(InterpolateKeyframe(l, r, time));
            hint = -1;
        }
    }

    // Then the lane's value and slopes at every target key.
    auto& merged = target.GetKeys();
    hint = -1;
    for (Key& key : merged)
    {
        float value = 0.0f, in = 0.0f, out = 0.0f;
        // Without a segment to search, a single lane key acts as a constant and no key as 0, both
        // with flat slopes.
        if (componentCount < 2)
        {
            value = componentCount == 1 ? component.GetKey(0).value : 0.0f;
        }
        else
        {
            const int idx = component.FindIndex(hint, key.time);
            const Keyframe& l = component.GetKey(idx);
            const Keyframe& r = component.GetKey(idx + 1);
            Keyframe from;
            // A matching lane key is copied whole, so differing arriving and leaving slopes
            // survive; interpolation would give both sides one slope.
            if (std::fabs(l.time - key.time) < kMergeEpsilon)
                from = l;
            else if (std::fabs(r.time - key.time) < kMergeEpsilon)
                from = r;
            else
                from = InterpolateKeyframe(l, r, key.time);
            value = from.value;
            in = from.inSlope;
            out = from.outSlope;
        }
        CurveComponent(key.value, c) = value;
        CurveComponent(key.inSlope, c) = in;
        CurveComponent(key.outSlope, c) = out;
    }
    target.InvalidateCache();
}

// A quaternion and its negation are the same rotation, but lanes are interpolated separately:
// halfway from (0, 0, 0, 1) to (0, 0, 0, -1) with flat slopes every lane is 0. A negative dot
// product marks such a pair.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    auto& keys = curve.GetKeys();
    // The first key is compared with the last, so a looping curve stays in one hemisphere.
    Quaternionf previous = keys[size_t(count - 1)].value;
    for (auto& key : keys)
    {
        if (Dot(previous, key.value) < 0.0f)
            key.value = -key.value;
        // Carries the sign just chosen, so a flip is passed on to the keys that follow.
        previous = key.value;
    }
    // Smoothing reads both neighbours, so it waits until all signs are settled. It replaces
    // stepped and hand-set tangents as well.
    for (int i = 0; i < count; ++i)
        curve.SmoothTangents(i, 0.0f);
    curve.InvalidateCache();
}

void EnsureLastKeyContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    auto& keys = curve.GetKeys();
    if (Dot(keys[size_t(count - 2)].value, keys[size_t(count - 1)].value) < 0.0f)
        keys[size_t(count - 1)].value = -keys[size_t(count - 1)].value;
    // Runs after the sign choice, since the slope comes from the values. The looped form gives the
    // last key a right neighbour, key 1.
    curve.SmoothTangentsLooped(count - 1, 0.0f);
}

// These bodies are visible only in this source file, so a type missing from the list does not
// link; merging a lane into a float curve is one such case.
template KeyframeTpl<float> InterpolateKeyframe(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> InterpolateKeyframe(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> InterpolateKeyframe(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, float);
template void CombineComponentCurve(const AnimationCurve&, int, AnimationCurveTpl<Vector3f>&);
template void CombineComponentCurve(const AnimationCurve&, int, AnimationCurveTpl<Quaternionf>&);
// The class instantiations in AnimationCurve.cpp cover only members whose definitions are visible
// there, so the ones defined here are named singly.
template int AnimationCurveTpl<float>::FindClosestKeyIndex(float) const;
template int AnimationCurveTpl<Vector3f>::FindClosestKeyIndex(float) const;
template int AnimationCurveTpl<Quaternionf>::FindClosestKeyIndex(float) const;
template void AnimationCurveTpl<float>::SmoothTangentsLooped(int, float);
template void AnimationCurveTpl<Vector3f>::SmoothTangentsLooped(int, float);
template void AnimationCurveTpl<Quaternionf>::SmoothTangentsLooped(int, float);
template void AnimationCurveTpl<float>::AddLoopKey(float);
template void AnimationCurveTpl<Vector3f>::AddLoopKey(float);
template void AnimationCurveTpl<Quaternionf>::AddLoopKey(float);
template bool AnimationCurveTpl<float>::CopyRange(float, float, AnimationCurveTpl<float>&) const;
template bool AnimationCurveTpl<Vector3f>::CopyRange(float, float, AnimationCurveTpl<Vector3f>&) const;
template bool AnimationCurveTpl<Quaternionf>::CopyRange(float, float, AnimationCurveTpl<Quaternionf>&) const;
