// AnimationCurve: the engine's keyframed curve, a time-sorted list of keys joined by cubic Hermite
// segments with a wrap rule before the first and after the last key. The float curve serves audio
// rolloff, particles, clips and scripts; the Vector3f and Quaternionf curves live in clips only.
// Evaluation keeps the segment last used, so steadily advancing times cost one cubic each.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/BaseClasses/TransferDefines.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Number of float lanes of a curve value, and access to them.
template<class T> struct CurveValueTraits;
template<> struct CurveValueTraits<float> { enum { kComponents = 1 }; };
template<> struct CurveValueTraits<Vector3f> { enum { kComponents = 3 }; };
template<> struct CurveValueTraits<Quaternionf> { enum { kComponents = 4 }; };

template<class T> inline float& CurveComponent(T& value, int i) { return reinterpret_cast<float*>(&value)[i]; }
template<class T> inline float CurveComponent(const T& value, int i) { return reinterpret_cast<const float*>(&value)[i]; }
// A value with every lane zero (a quaternion's default is the identity, not zero).
template<class T> inline T ZeroCurveValue()
{
    T value;
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        CurveComponent(value, i) = 0.0f;
    return value;
}

// One key: time (seconds), value, and the slopes arriving at and leaving the key (value units per
// second). A slope lane of +infinity marks a stepped tangent.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(ZeroCurveValue<T>()), inSlope(ZeroCurveValue<T>()), outSlope(ZeroCurveValue<T>()) {}
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(ZeroCurveValue<T>()), outSlope(ZeroCurveValue<T>()) {}
    KeyframeTpl(float inTime, const T& inValue, const T& in, const T& out) : time(inTime), value(inValue), inSlope(in), outSlope(out) {}

    static const char* GetTypeString() { return "Keyframe"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The vector and rotation lanes are shown inline by tools.
        const int valueFlags = std::is_same<T, float>::value ? 0 : kTransferUsingFlowMappingStyle;
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value", valueFlags);
        transfer.Transfer(inSlope, "inSlope", valueFlags);
        transfer.Transfer(outSlope, "outSlope", valueFlags);
    }
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 16, "float keys are four floats, the managed Keyframe's layout");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "Vector3f keys are ten floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "Quaternionf keys are thirteen floats");

// Public wrap-mode numbers that scripts and clips use.
enum PublicWrapMode
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // Internal wrap values as stored in files.
    enum InternalWrapMode { kInternalPingPong = 0, kInternalRepeat = 1, kInternalClamp = 2 };

    // One cached segment: value(t) = ((a·u + b)·u + c)·u + d, u = t − time, for time ≤ t < timeEnd.
    // Invalid while time is +infinity.
    struct Cache
    {
        int index = 0;
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = 0.0f;
        T coeff[4] = {ZeroCurveValue<T>(), ZeroCurveValue<T>(), ZeroCurveValue<T>(), ZeroCurveValue<T>()};

        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
        }
        bool Covers(float t) const { return t >= time && t < timeEnd; }
    };

    AnimationCurveTpl() : m_Curve(kMemDynamicArray) {}

    static const char* GetTypeString() { return "AnimationCurve"; }

    // Wrap-aware evaluation with the evaluation cache (float curves). No keys give 0.
    float Evaluate(float time) const;
    // Cache-free evaluation; the cache serves only as a search hint and is never written, so it is
    // the form for callers that may share the curve with another thread.
    float EvaluateWithoutCache(float time) const;
    // Holds the first or last value outside the keys; an empty curve gives zero.
    T EvaluateClamp(float time) const;

    // Inserts in time order; the index, or -1 when a key has exactly that time.
    int AddKey(const Keyframe& key);
    int AddKeySmoothed(float time, const T& value);
    // Replaces key index by key; the new index or -1 (then the key is removed).
    int MoveKey(int index, const Keyframe& key);
    void RemoveKeys(int first, int last);
    // Sets both slopes of key index from its neighbours; bias weighs the left against the right.
    void SmoothTangents(int index, float bias);
    // The same with the neighbours taken across the loop seam.
    void SmoothTangentsLooped(int index, float bias);
    // Appends a key closing a loop at time and re-smooths the seam.
    void AddLoopKey(float time);
    // Builds in destination the keys between start and stop, shifted to begin at 0 (= start).
    bool CopyRange(float start, float stop, AnimationCurveTpl& destination) const;
    int FindClosestKeyIndex(float time) const;

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    // Segment index for a time inside the keys, -1 outside them or without keys.
    int FindIndex(float time) const;
    // Segment index probing from a hint first; never -1 for a curve of 2 or more keys.
    int FindIndex(int& hint, float time) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    float WrapTime(float time) const;

    void SetPreInfinity(int publicWrapMode);
    void SetPostInfinity(int publicWrapMode);
    int GetPreInfinity() const { return InternalToPublicWrap(m_PreInfinity); }
    int GetPostInfinity() const { return InternalToPublicWrap(m_PostInfinity); }
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int value) { m_PreInfinity = SanitizeInternalWrap(value); InvalidateCache(); }
    void SetPostInfinityInternal(int value) { m_PostInfinity = SanitizeInternalWrap(value); InvalidateCache(); }

    void InvalidateCache() const
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    // Direct access for whole-array edits; the caller invalidates the caches afterwards.
    KeyframeContainer& GetKeys()
    {
        m_Curve.make_owned();
        return m_Curve;
    }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Replaces all keys, sorted by ascending time (keys with equal times are kept).
    void Assign(const Keyframe* first, const Keyframe* last);
    bool IsValid() const { return m_Curve.size() >= 2; }

    const Cache& GetEvaluationCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    static int PublicToInternalWrap(int publicWrapMode);
    static int InternalToPublicWrap(int internalWrap);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static int SanitizeInternalWrap(int value)
    {
        return value == kInternalPingPong || value == kInternalRepeat ? value : int(kInternalClamp);
    }
    float EvaluateSlow(float time) const;
    // The one-sided slope from a to b, 0 when their times are too close to divide by.
    static T GuardedSlope(const Keyframe& a, const Keyframe& b);
    // (1 + bias)/2 of the slope before plus (1 − bias)/2 of the slope after, lane by lane.
    static T WeightedSlope(const T& before, const T& after, float bias);

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity = kInternalClamp;
    int m_PostInfinity = kInternalClamp;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

template<class T>
inline T EvaluateCurveCache(const typename AnimationCurveTpl<T>::Cache& cache, float time)
{
    const float u = time - cache.time;
    return ((cache.coeff[0] * u + cache.coeff[1]) * u + cache.coeff[2]) * u + cache.coeff[3];
}

template<class T>
inline float AnimationCurveTpl<T>::Evaluate(float time) const
{
    // Wrap-aware evaluation is a float-curve operation; the other curves give 0 here.
    if constexpr (std::is_same<T, float>::value)
    {
        if (m_Cache.Covers(time))
            return EvaluateCurveCache<T>(m_Cache, time);
    }
    return EvaluateSlow(time);
}

// A new key on the segment between lhs and rhs at time, with the exact Hermite value and slope.
template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

// Writes a float curve into one lane of a Vector3f (0-2) or Quaternionf (0-3: x, y, z, w) curve;
// the target's keys become the union of both key sets.
template<class T>
void CombineComponentCurve(const AnimationCurve& component, int componentIndex, AnimationCurveTpl<T>& target);

// Keeps consecutive rotation keys in one hemisphere, then re-smooths every key.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
// Keeps the last key in the hemisphere of the one before it (after a loop key was added).
void EnsureLastKeyContinuity(AnimationCurveQuat& curve);

template<class T>
template<class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
    {
        if (transfer.HasActiveResourceImage())
        {
            // The keys stay in the loaded image; the array refers to them without owning them.
            int32_t count = 0;
            const uint8_t* data = transfer.ReadResourceImageArray(count, sizeof(Keyframe));
            if (data && count > 0)
            {
                Keyframe* keys = reinterpret_cast<Keyframe*>(const_cast<uint8_t*>(data));
                m_Curve.assign_external(keys, keys + count);
            }
            else
            {
                m_Curve.clear();
            }
        }
        else
        {
            // The count is bounded by the bytes left before anything is allocated.
            int32_t count = transfer.ReadCount(sizeof(Keyframe));
            m_Curve.make_owned();
            m_Curve.resize(size_t(count));
            if (count)
                transfer.ReadDirect(m_Curve.data(), sizeof(Keyframe) * size_t(count));
        }
        int32_t pre = kInternalClamp, post = kInternalClamp;
        transfer.Transfer(pre, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(post, "m_PostInfinity", kHideInEditorMask);
        m_PreInfinity = SanitizeInternalWrap(pre);
        m_PostInfinity = SanitizeInternalWrap(post);
        // Bad bytes can hold NaN times; keep them out of the searches.
        for (const Keyframe& key : m_Curve)
            if (!std::isfinite(key.time))
            {
                ErrorString("AnimationCurve: a stored key time is not finite; the curve is emptied");
                m_Curve.clear();
                break;
            }
        InvalidateCache();
    }
    else
    {
        transfer.Transfer(m_Curve, "m_Curve", kHideInEditorMask);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHideInEditorMask);
    }
}
