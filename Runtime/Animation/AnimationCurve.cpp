/*
 * Samples, searches and edits keyframe curves whose keys are joined by cubic segments. Evaluation
 * first tries a cached segment; on a miss it applies the wrap rule, finds the keys around the time
 * and stores their polynomial for the next call. Wrap-aware and clamped evaluation each have their
 * own mutable cache, so both write to the curve although they are const. The edits here keep the
 * keys in time order, on which the searches rely, and drop both caches, which would otherwise
 * answer from old keys.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
// Times closer than this count as one time where a division would follow.
const float kTimeEpsilon = 0.00001f;

template<class T> bool IsStepped(const T& outSlope, int lane) { return CurveComponent(outSlope, lane) == kInfinity; }

template<class T>
bool AnyLaneStepped(const T& outSlope, const T& inSlope)
{
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        if (CurveComponent(outSlope, i) == kInfinity || CurveComponent(inSlope, i) == kInfinity)
            return true;
    return false;
}

// Rotation lanes step together: a rotation with one held lane is not a rotation.
template<class T> constexpr bool StepsAllLanes() { return std::is_same<T, Quaternionf>::value; }

// With three zero coefficients the cubic reduces to its constant term, so ordinary cache
// evaluation returns value. start must be finite: an infinite one would make u infinite, and 0
// times infinity is NaN.
template<class T>
void FillConstant(typename AnimationCurveTpl<T>::Cache& cache, float start, float end, const T& value)
{
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroCurveValue<T>();
    cache.coeff[3] = value;
}
} // namespace

// Once, Default, ClampForever and unknown numbers all become clamp, so kWrapModeOnce (1) reads
// back as kWrapModeClampForever (8).
template<class T>
int AnimationCurveTpl<T>::PublicToInternalWrap(int publicWrapMode)
{
    if (publicWrapMode == kWrapModeLoop)
        return kInternalRepeat;
    if (publicWrapMode == kWrapModePingPong)
        return kInternalPingPong;
    return kInternalClamp;
}

template<class T>
int AnimationCurveTpl<T>::InternalToPublicWrap(int internalWrap)
{
    if (internalWrap == kInternalRepeat)
        return kWrapModeLoop;
    if (internalWrap == kInternalPingPong)
        return kWrapModePingPong;
    return kWrapModeClampForever;
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int publicWrapMode)
{
    m_PreInfinity = PublicToInternalWrap(publicWrapMode);
    // A constant cached under clamp would otherwise still answer for times before the first key
    // after a switch to repeat.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int publicWrapMode)
{
    m_PostInfinity = PublicToInternalWrap(publicWrapMode);
    InvalidateCache();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

// Picks as lhs a key at or before t, probing nearby keys from the cached index before a binary
// search. With keys at 0, 1 and 2, t = 1 gives 1 and 2. Before the first or past the last key both
// results name that end key. Needs at least one key.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int count = int(m_Curve.size());
    const int hint = cache.index;
    if (hint != -1 && hint < count)
    {
        if (m_Curve[size_t(hint)].time < t)
        {
            for (int j = 0; j < 3; ++j)
            {
                const int n = hint + j + 1;
                if (n < count && m_Curve[size_t(n)].time > t)
                {
                    lhs = hint + j;
                    rhs = std::min(n, count - 1);
                    return;
                }
            }
        }
        else
        {
            for (int j = 0; j < 3; ++j)
            {
                const int i = hint - j;
                if (i >= 0 && m_Curve[size_t(i)].time <= t)
                {
                    lhs = i;
                    rhs = std::min(i + 1, count - 1);
                    return;
                }
            }
        }
    }
    // a = number of leading keys with time ≤ t.
    const Keyframe* keys = m_Curve.data();
    const int a = int(std::upper_bound(keys, keys + count, t, [](float value, const Keyframe& key) { return value < key.time; }) - keys);
    lhs = std::max(a - 1, 0);
    rhs = std::min(a, count - 1);
}

// Gives the segment whose left key is before t and whose right key is at or after it. Unlike in
// FindIndexForSampling, a time on an inner key belongs to the segment ending there: with keys at
// 0, 1 and 2, t = 1 gives 0.
template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    const int count = int(m_Curve.size());
    if (count == 0 || t <= m_Curve.front().time || t >= m_Curve.back().time)
        return -1;
    const Keyframe* keys = m_Curve.data();
    const int below = int(std::lower_bound(keys, keys + count, t, [](const Keyframe& key, float value) { return key.time < value; }) - keys);
    return std::clamp(below - 1, 0, std::max(count - 2, 0));
}

// The probes return without writing hint; only the binary search updates it, and a hint of -1
// forces that search. Times outside the keys get an end segment, so with two or more keys index +
// 1 is valid too. A time on a key may give either adjoining segment.
template<class T>
int AnimationCurveTpl<T>::FindIndex(int& hint, float t) const
{
    const int count = int(m_Curve.size());
    if (hint != -1 && hint < count)
    {
        if (t > m_Curve[size_t(hint)].time && hint + 3 < count)
        {
            for (int i = 0; i < 3; ++i)
                if (t < m_Curve[size_t(hint + i + 1)].time)
                    return hint + i;
        }
        else if (t <= m_Curve[size_t(hint)].time && hint - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (m_Curve[size_t(hint - i - 1)].time < t)
                    return hint - i - 1;
        }
    }
    const Keyframe* keys = m_Curve.data();
    const int below = int(std::lower_bound(keys, keys + count, t, [](const Keyframe& key, float value) { return key.time < value; }) - keys);
    hint = std::clamp(below - 1, 0, std::max(count - 2, 0));
    return hint;
}

// Rewrites the Hermite segment in powers of u. Rising from 0 to 1 over 2 seconds with flat slopes
// gives a = -2/8 = -0.25, b = 3/4 = 0.75 and c = 0, hence 0.5 at u = 1 and 1 at u = 2. timeOffset
// moves the covered interval, not the shape.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& l = m_Curve[size_t(lhs)];
    const Keyframe& r = m_Curve[size_t(rhs)];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // The floor keeps the divisions finite when both indices name one key. The interval is then
    // empty, so no later call is answered from it.
    const float dx = std::max(r.time - l.time, 0.0001f);
    const bool allStepped = StepsAllLanes<T>() && AnyLaneStepped(l.outSlope, r.inSlope);
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
    {
        const float out = CurveComponent(l.outSlope, i);
        const float in = CurveComponent(r.inSlope, i);
        const float dy = CurveComponent(r.value, i) - CurveComponent(l.value, i);
        const float m1 = out * dx;
        const float m2 = in * dx;
        float a = (m1 + m2 - 2.0f * dy) / (dx * dx * dx);
        float b = (3.0f * dy - 2.0f * m1 - m2) / (dx * dx);
        float c = out;
        // A stepped tangent holds the left value; so does a -infinity slope, whose cubic would
        // otherwise come out as infinity minus infinity.
        if (allStepped || out == kInfinity || in == kInfinity || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
            a = b = c = 0.0f;
        CurveComponent(cache.coeff[0], i) = a;
        CurveComponent(cache.coeff[1], i) = b;
        CurveComponent(cache.coeff[2], i) = c;
        CurveComponent(cache.coeff[3], i) = CurveComponent(l.value, i);
    }
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    int mode;
    float bound;
    if (t < first)
    {
        mode = m_PreInfinity;
        bound = first;
    }
    else if (t > last)
    {
        mode = m_PostInfinity;
        bound = last;
    }
    else
    {
        return t;
    }
    const float length = last - first;
    // A curve whose keys share one time has nothing to repeat: it holds at its first key.
    if (mode == kInternalClamp || !(length > 0.0f))
        return mode == kInternalClamp ? bound : first;
    // With keys from 0 to 2, t = 3.5 repeats to 3.5 - 2 = 1.5. Ping-pong has a period of 4 and
    // turns at 2: 3.5 lies 1.5 past the turn, giving 2 - 1.5 = 0.5. floor rounds down, so times
    // before the first key wrap alike.
    const float v = t - first;
    if (mode == kInternalPingPong)
        return first + length - std::fabs(v - 2.0f * length * std::floor(v / (2.0f * length)) - length);
    return first + v - length * std::floor(v / length);
}

template<class T>
float AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    if constexpr (!std::is_same<T, float>::value)
    {
        (void)t;
        return 0.0f;
    }
    else
    {
        const int count = int(m_Curve.size());
        if (count == 0)
            return 0.0f;
        if (count == 1)
            return m_Curve[0].value;
        const float w = WrapTime(t);
        int lhs = 0, rhs = 0;
        FindIndexForSampling(m_Cache, w, lhs, rhs);
        const Keyframe& l = m_Curve[size_t(lhs)];
        const Keyframe& r = m_Curve[size_t(rhs)];
        const float dx = r.time - l.time;
        // A time clamped to the last key finds that key twice, so dx is 0 and its value is the
        // answer.
        if (!(dx > 0.0f))
        {
            // Repeat and ping-pong of a zero span hold the first key, as WrapTime does.
            const bool zeroSpan = !(m_Curve.back().time > m_Curve.front().time);
            return zeroSpan ? m_Curve[0].value : l.value;
        }
        if (l.outSlope == kInfinity || r.inSlope == kInfinity)
            return l.value;
        // s runs from 0 to 1 over the segment. Slopes are per second, so the basis terms below
        // scale them by dx.
        const float s = (w - l.time) / dx;
        const float s2 = s * s;
        const float s3 = s2 * s;
        const float result = (2.0f * s3 - 3.0f * s2 + 1.0f) * l.value + (s3 - 2.0f * s2 + s) * dx * l.outSlope +
                             (s3 - s2) * dx * r.inSlope + (3.0f * s2 - 2.0f * s3) * r.value;
        return std::isfinite(result) ? result : l.value;
    }
}

template<class T>
float AnimationCurveTpl<T>::EvaluateSlow(float t) const
{
    if constexpr (!std::is_same<T, float>::value)
    {
        (void)t;
        return 0.0f;
    }
    else
    {
        const int count = int(m_Curve.size());
        if (count == 0)
            return 0.0f;
        if (count == 1)
            return m_Curve[0].value;
        // NaN matches no segment and no wrap: it gets the first value rather than leaving as NaN.
        if (std::isnan(t))
            return m_Curve[0].value;
        const float first = m_Curve.front().time;
        const float last = m_Curve.back().time;
        int mode = -1;
        // The last key's own time already counts as past the end, so repeat is back at the first
        // key there.
        if (t >= last)
        {
            mode = m_PostInfinity;
            if (mode == kInternalClamp)
            {
                FillConstant<T>(m_Cache, last, kInfinity, m_Curve.back().value);
                m_Cache.index = count - 1;
                return EvaluateCurveCache<T>(m_Cache, t);
            }
        }
        else if (t < first)
        {
            mode = m_PreInfinity;
            if (mode == kInternalClamp)
            {
                // Reaching 1000 seconds below t lets earlier times hit the cache too: with the
                // first key at 0, t = -5 covers -1005 up to 0.
                FillConstant<T>(m_Cache, t - 1000.0f, first, m_Curve.front().value);
                m_Cache.index = 0;
                return EvaluateCurveCache<T>(m_Cache, t);
            }
        }
        // Every second ping-pong pass runs backwards, which the cache's forward offset cannot
        // express. m_Cache stays valid for the segment it already holds.
        if (mode == kInternalPingPong)
            return EvaluateWithoutCache(t);

        int lhs = 0, rhs = 0;
        if (mode == kInternalRepeat)
        {
            const float length = last - first;
            if (!(length > 0.0f))
                return m_Curve[0].value;
            // With keys at 1, 2 and 3, t = 6.5 is 5.5 past the first key, or two whole lengths of
            // 2 and a rest, so w = 2.5. The offset t - w = 4 then makes the cached segment cover 6
            // to 7.
            const float w = first + (t - first) - length * std::floor((t - first) / length);
            FindIndexForSampling(m_Cache, w, lhs, rhs);
            // The cached segment covers the current repetition in unwrapped time.
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
        }
        else
        {
            FindIndexForSampling(m_Cache, t, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        }
        return EvaluateCurveCache<T>(m_Cache, t);
    }
}

// Ignores the wrap modes and fills its own cache, so mixing it with Evaluate evicts neither
// segment. Lanes are interpolated independently, and a rotation is not normalized here.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t) const
{
    if (m_ClampCache.Covers(t))
        return EvaluateCurveCache<T>(m_ClampCache, t);
    const int count = int(m_Curve.size());
    if (count == 0)
        return ZeroCurveValue<T>();
    if (std::isnan(t))
        return m_Curve[0].value;
    if (t > m_Curve.back().time)
    {
        FillConstant<T>(m_ClampCache, m_Curve.back().time, kInfinity, m_Curve.back().value);
    }
    else if (t < m_Curve.front().time)
    {
        FillConstant<T>(m_ClampCache, t - 1000.0f, m_Curve.front().time, m_Curve.front().value);
    }
    else
    {
        int lhs = 0, rhs = 0;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return EvaluateCurveCache<T>(m_ClampCache, t);
}

// Refuses only an exactly equal time, so keys may lie very close together; GuardedSlope handles
// such pairs. The position becomes an index before the insert, which may move the storage.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const Keyframe* keys = m_Curve.data();
    const size_t count = m_Curve.size();
    const Keyframe* p = std::lower_bound(keys, keys + count, key.time, [](const Keyframe& k, float value) { return k.time < value; });
    if (p != keys + count && p->time == key.time)
        return -1;
    const size_t index = size_t(p - keys);
    m_Curve.insert(m_Curve.begin() + index, key);
    return int(index);
}

// The new key changes a one-sided slope of each neighbour, so these are smoothed as well and lose
// their earlier tangents, stepped ones included. Adding (1, 1) to a curve of (0, 0) and (2, 0)
// gives slopes 1, 0 and -1.
template<class T>
int AnimationCurveTpl<T>::AddKeySmoothed(float time, const T& value)
{
    const int i = AddKey(Keyframe(time, value));
    if (i == -1)
        return -1;
    if (i > 0)
        SmoothTangents(i - 1, 0.0f);
    SmoothTangents(i, 0.0f);
    if (i + 1 < GetKeyCount())
        SmoothTangents(i + 1, 0.0f);
    return i;
}

// The range is half-open and clamped, so a reversed one removes nothing.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    first = std::clamp(first, 0, GetKeyCount());
    last = std::clamp(last, first, GetKeyCount());
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

// Removes the key first, so that the search and closeness test see only the others. With keys at
// 0, 1, 2 and 3, moving the key at 1 to 2.000001 lands too near 2, so the new value and slopes go
// in at time 1.
template<class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Keyframe& key)
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const float oldTime = m_Curve[size_t(index)].time;
    RemoveKeys(index, index + 1);
    Keyframe moved = key;
    const int b = FindIndex(key.time);
    const int count = GetKeyCount();
    if (b >= 0)
    {
        auto near = [&](int i) { return std::fabs(m_Curve[size_t(i)].time - key.time) < kTimeEpsilon; };
        // Moving onto a neighbour's time would drop the key: it keeps its old time instead.
        if ((b > 0 && near(b - 1)) || near(b) || (b + 1 < count && near(b + 1)) || near(count - 1))
            moved.time = oldTime;
    }
    return AddKey(moved);
}

template<class T>
T AnimationCurveTpl<T>::GuardedSlope(const Keyframe& a, const Keyframe& b)
{
    const float dt = b.time - a.time;
    if (!(std::fabs(dt) > kTimeEpsilon))
        return ZeroCurveValue<T>();
    T slope;
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        CurveComponent(slope, i) = (CurveComponent(b.value, i) - CurveComponent(a.value, i)) / dt;
    return slope;
}

// A bias of 1 keeps only the left slope and -1 only the right. Slopes 2 and 4 with bias 0.5 give
// 0.75 * 2 + 0.25 * 4 = 2.5.
template<class T>
T AnimationCurveTpl<T>::WeightedSlope(const T& before, const T& after, float bias)
{
    T slope;
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        CurveComponent(slope, i) = (1.0f + bias) * 0.5f * CurveComponent(before, i) + (1.0f - bias) * 0.5f * CurveComponent(after, i);
    return slope;
}

// End keys have a single one-sided slope, so bias has no effect on them. Both tangents are
// overwritten, which removes a step.
template<class T>
void AnimationCurveTpl<T>::SmoothTangents(int index, float bias)
{
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    // Keys loaded from a resource image are not owned by the array. Ownership is taken before the
    // reference is formed, because it may move the storage.
    m_Curve.make_owned();
    Keyframe& key = m_Curve[size_t(index)];
    T slope;
    // Keys that share a time (scripts may set them) get a flat tangent instead of a division by 0.
    if (index == 0)
        slope = GuardedSlope(m_Curve[0], m_Curve[1]);
    else if (index == count - 1)
        slope = GuardedSlope(m_Curve[size_t(index - 1)], key);
    else
    {
        slope = WeightedSlope(GuardedSlope(m_Curve[size_t(index - 1)], key), GuardedSlope(key, m_Curve[size_t(index + 1)]), bias);
    }
    key.inSlope = slope;
    key.outSlope = slope;
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    m_Curve.assign(first, last);
    // std::sort is not stable, so keys with equal times may end up in either order.
    std::sort(m_Curve.begin(), m_Curve.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    InvalidateCache();
}

// The member bodies live in source files, so each value type is instantiated here and, for the
// members defined there, in AnimationCurveBuilding.cpp. A new type needs both.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
