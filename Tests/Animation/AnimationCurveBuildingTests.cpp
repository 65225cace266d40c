/*
 * Checks the operations that build and reshape curves: splitting a segment, cutting out a range,
 * closing a loop, keeping quaternion signs continuous and merging scalar curves into vector or
 * rotation lanes. Small curves go in, and the resulting keys are compared with values worked out
 * by hand. An infinite slope marks a segment that holds its left value, and several tests check
 * that this survives the operation. The merging test feeds one target curve step by step, so its
 * later expectations depend on the earlier merges.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

void ExpectKey(const Keyframe& key, float time, float value, float in, float out)
{
    EXPECT_NEAR(key.time, time, 1e-6f);
    EXPECT_NEAR(key.value, value, 1e-6f);
    EXPECT_NEAR(key.inSlope, in, 1e-5f);
    EXPECT_NEAR(key.outSlope, out, 1e-5f);
}
} // namespace

TEST(ClipCurveBuilding, InterpolateKeyframeSplitsASegment)
{
    // With flat slopes the segment follows 3t² - 2t³. At 0.5 that gives the value 0.5 and the
    // slope 6t - 6t² = 1.5. Outside the segment the value is clamped and the slope is 0, but the
    // new key still gets the time asked for.
    const Keyframe l(0, 0, 0, 0), r(1, 1, 0, 0);
    const struct { float t, value, slope; } cases[] = {
        {0.5f, 0.5f, 1.5f},
        {-1.0f, 0.0f, 0.0f},
        {2.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        ExpectKey(InterpolateKeyframe(l, r, c.t), c.t, c.value, c.slope, c.slope);
    }
    // Splitting a stepped segment gives a key with the held value and an infinite slope, so both
    // halves stay stepped.
    const Keyframe stepped = InterpolateKeyframe(Keyframe(0, 3, 0, kInf), r, 0.5f);
    EXPECT_EQ(stepped.value, 3.0f);
    EXPECT_EQ(stepped.inSlope, kInf);
    // Two keys at one time: the split holds the left key instead of dividing by zero.
    const Keyframe same = InterpolateKeyframe(Keyframe(1, 2, 0, 0), Keyframe(1, 5, 0, 0), 1.0f);
    EXPECT_EQ(same.value, 2.0f);
}

TEST(ClipCurveBuilding, CopyRangeCutsAndShiftsKeys)
{
    const AnimationCurve source = MakeCurve({Keyframe(0, 0, 0, 0), Keyframe(1, 1, 0, 0), Keyframe(2, 0, 0, 0)});
    AnimationCurve copy;
    // The cut falls between keys at both ends, so a key is interpolated at 0.5 and at 1.5 and the
    // inner key is kept. All times then move back by 0.5, which makes the copy start at 0.
    ASSERT_TRUE(source.CopyRange(0.5f, 1.5f, copy));
    ASSERT_EQ(copy.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(copy.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(copy.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(copy.GetKey(2).time, 1.0f);
    EXPECT_FLOAT_EQ(copy.GetKey(0).value, 0.5f);
    EXPECT_FLOAT_EQ(copy.GetKey(1).value, 1.0f);

    AnimationCurve untouched = MakeCurve({Keyframe(9, 9)});
    // A range of half a millisecond is too short to cut, and a single key has no segment. Both
    // calls return false and leave the target as it was.
    EXPECT_FALSE(source.CopyRange(1.0f, 1.0005f, untouched));
    EXPECT_FALSE(MakeCurve({Keyframe(0, 1)}).CopyRange(0, 1, untouched));
    EXPECT_EQ(untouched.GetKeyCount(), 1);

    // On whole keys: copied as they are.
    ASSERT_TRUE(source.CopyRange(1.0f, 2.0f, copy));
    ASSERT_EQ(copy.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(copy.GetKey(1).time, 1.0f);
}

TEST(ClipCurveBuilding, LoopKeyClosesTheLoop)
{
    AnimationCurve single = MakeCurve({Keyframe(0, 1)});
    // One key has the same value everywhere, so there is no loop to close.
    single.AddLoopKey(1);
    EXPECT_EQ(single.GetKeyCount(), 1);

    AnimationCurve curve = MakeCurve({Keyframe(0, 1, 0, 0), Keyframe(1, 3, 0, 0)});
    curve.AddLoopKey(2);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    // The added key repeats the first key's value, so the curve meets itself at the seam.
    EXPECT_EQ(curve.GetKey(2).value, 1.0f);
    // The first key's neighbours across the seam are the keys at 1 on both sides (stored times,
    // no loop length added): (1 − 3)/(0 − 1) and (3 − 1)/(1 − 0).
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 2.0f);
    // On its left the new key has only the key at 1: (1 - 3)/(2 - 1) = -2.
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -2.0f);
}

TEST(ClipCurveBuilding, QuaternionContinuityComparesTheFirstKeyWithTheLast)
{
    // q and -q are the same rotation, but interpolating between them leaves the short way round.
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0, q));
    curve.AddKey(KeyframeTpl<Quaternionf>(1, -q));
    // The first key is compared with the last and flips to -q; the second then already agrees with
    // it.
    EnsureQuaternionContinuity(curve);
    EXPECT_EQ(curve.GetKey(0).value, -q);
    EXPECT_EQ(curve.GetKey(1).value, -q);

    AnimationCurveQuat last;
    last.AddKey(KeyframeTpl<Quaternionf>(0, q));
    last.AddKey(KeyframeTpl<Quaternionf>(1, -q));
    // Here only the last key is changed, to match the one before it.
    EnsureLastKeyContinuity(last);
    EXPECT_EQ(last.GetKey(1).value, q);
}

TEST(ClipCurveBuilding, CombineComponentCurveMergesKeySets)
{
    const AnimationCurve y = MakeCurve({Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)});
    AnimationCurveVec3 position;
    // An empty target takes over the key times of the scalar curve, and its other lanes start at
    // 0.
    CombineComponentCurve(y, 1, position);
    ASSERT_EQ(position.GetKeyCount(), 2);
    EXPECT_EQ(position.GetKey(1).value, Vector3f(0, 1, 0));
    EXPECT_EQ(position.GetKey(1).inSlope, Vector3f(0, 1, 0));

    const AnimationCurve x = MakeCurve({Keyframe(0.5f, 7, 0, 0), Keyframe(1, 8, 0, 0)});
    CombineComponentCurve(x, 0, position);
    // The key times 0 and 1 join with 0.5 and 1. At the new key y is interpolated on its straight
    // line, while x, which has no key at 0, takes its first value 7 there.
    ASSERT_EQ(position.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(position.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(position.GetKey(1).value.y, 0.5f);
    EXPECT_FLOAT_EQ(position.GetKey(1).inSlope.y, 1.0f);
    EXPECT_FLOAT_EQ(position.GetKey(1).value.x, 7.0f);
    EXPECT_FLOAT_EQ(position.GetKey(0).value.x, 7.0f);
    EXPECT_FLOAT_EQ(position.GetKey(2).value.x, 8.0f);
    EXPECT_EQ(position.GetKey(2).value.z, 0.0f);

    // Lane 0 carries the wraps.
    AnimationCurve looped = MakeCurve({Keyframe(0, 1)});
    looped.SetPostInfinity(kWrapModeLoop);
    CombineComponentCurve(looped, 0, position);
    EXPECT_EQ(position.GetPostInfinity(), kWrapModeLoop);

    // A rotation lane.
    AnimationCurveQuat rotation;
    CombineComponentCurve(y, 3, rotation);
    EXPECT_EQ(rotation.GetKey(1).value, Quaternionf(0, 0, 0, 1));
}

TEST(ClipCurveBuilding, ClampedEvaluationOfVectorAndRotationCurves)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    KeyframeTpl<Vector3f> stepY(1, Vector3f(2, 2, 2));
    curve.AddKey(stepY);
    curve.GetKeys()[0].outSlope = Vector3f(0, kInf, 0);
    // Writing through GetKeys bypasses the curve's own editing calls, so the cached segment has to
    // be dropped by hand.
    curve.InvalidateCache();
    const Vector3f mid = curve.EvaluateClamp(0.5f);
    // Each lane follows its own slope: x is half way from 0 to 2, while y holds 0 until the next
    // key.
    EXPECT_FLOAT_EQ(mid.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.y, 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(3.0f), Vector3f(2, 2, 2));
    EXPECT_EQ(curve.EvaluateClamp(1.0f), Vector3f(2, 2, 2));

    AnimationCurveQuat rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(1, 0, 0, 0)));
    rotation.GetKeys()[0].outSlope = Quaternionf(kInf, 0, 0, 0);
    rotation.InvalidateCache();
    // One stepped lane holds every lane of a rotation.
    EXPECT_EQ(rotation.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
    // A rotation curve without keys gives all zeros, not the identity rotation.
    EXPECT_EQ(AnimationCurveQuat().EvaluateClamp(1.0f), Quaternionf(0, 0, 0, 0));
}
