/*
 * Checks scalar curves from several sides: evaluation with and without the segment cache, wrapping
 * outside the keys, key editing, and storage. Cached and uncached results are compared with each
 * other and with a separate evaluator in double precision. Other tests look into the cache itself,
 * as a stale or wrongly bounded segment would give wrong values only for some orders of calls. The
 * storage tests cover the stream layout, damaged counts and keys that are used directly from a
 * resource image until the first edit.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

#include <cstdio>
#include <fstream>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// Both sides clamp unless a test asks for something else, so wrap modes show up only where they
// matter.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kWrapModeClampForever, int post = kWrapModeClampForever)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// An independent reference in double: wrap by the textbook formulas, find the segment by linear
// search, evaluate the cubic Hermite basis.
double ReferenceEvaluate(const AnimationCurve& curve, double t)
{
    // No key gives 0 and one key gives its value at any time. The code below needs at least two
    // keys to have a segment and a length.
    const int n = curve.GetKeyCount();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return curve.GetKey(0).value;
    const double first = curve.GetKey(0).time, last = curve.GetKey(n - 1).time, length = last - first;
    // The modes are the curve's internal ones, not the public values that GetPreInfinity returns.
    auto wrap = [&](int mode, double bound) {
        if (mode == AnimationCurve::kInternalClamp)
            return bound;
        const double v = t - first;
        // With a first key at 0 and a length of 2, time 5 gives 5 - 2·floor(2.5) = 1. The floor
        // also works for times before the first key: -1 becomes 1.
        if (mode == AnimationCurve::kInternalRepeat)
            return first + v - length * std::floor(v / length);
        // The same curve at time 3 gives 2 - |3 - 0 - 2| = 1, on the way back. At 4 it gives 2 -
        // |4 - 4 - 2| = 0, the start again.
        return first + length - std::fabs(v - 2 * length * std::floor(v / (2 * length)) - length);
    };
    // Times on the first or last key are left alone, so the reference gives the last key's value
    // there even when the curve repeats.
    if (t < first)
        t = wrap(curve.GetPreInfinityInternal(), first);
    else if (t > last)
        t = wrap(curve.GetPostInfinityInternal(), last);
    int lhs = 0;
    // Stops at the second last key, so there is always a right neighbour. A time exactly on an
    // inner key belongs to the segment that starts there.
    while (lhs + 1 < n - 1 && curve.GetKey(lhs + 1).time <= t)
        ++lhs;
    const Keyframe& l = curve.GetKey(lhs);
    const Keyframe& r = curve.GetKey(lhs + 1);
    const double dx = double(r.time) - l.time;
    const double s = (t - l.time) / dx;
    // The basis works on s from 0 to 1, while slopes are per unit of time. That is why both slope
    // terms are multiplied by dx below.
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s, h01 = 3 * s * s - 2 * s * s * s,
                 h11 = s * s * s - s * s;
    return h00 * l.value + h10 * dx * l.outSlope + h11 * dx * r.inSlope + h01 * r.value;
}
} // namespace

TEST(AnimationCurve, EvaluatesEdgeCasesOfWrapSlopeAndEditing)
{
    struct Case
    {
        const char* name;
        AnimationCurve curve;
        float time;
        float expected;
        // The cache-free form wraps only past the last key, so at the last key it gives its value.
        bool cachedOnly = false;
    };
    // Flat slopes make this an S-shaped curve: it is 0.5 at the middle but about 0.156 at 0.25.
    // The next curve, with slopes of 1, is the truly straight one.
    const AnimationCurve linear = MakeCurve({Keyframe(0, 0, 0, 0), Keyframe(1, 1, 0, 0)});
    const AnimationCurve straight = MakeCurve({Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)});
    const AnimationCurve stepped = MakeCurve({Keyframe(0, 0, 0, kInf), Keyframe(1, 1, 0, 0)});
    // The end values 0 and 1 differ, so the seam is visible: a repeat at 2 must give 0, not the
    // last key's 1. The middle value 3 shows that the time was folded onto the right key.
    const AnimationCurve repeat = MakeCurve({Keyframe(0, 0, 0, 0), Keyframe(1, 3, 0, 0), Keyframe(2, 1, 0, 0)}, kWrapModeLoop, kWrapModeLoop);
    const AnimationCurve pingPong = MakeCurve({Keyframe(0, 0, 0, 0), Keyframe(1, 3, 0, 0), Keyframe(2, 1, 0, 0)}, kWrapModePingPong, kWrapModePingPong);
    const std::vector<Case> cases = {
        {"new curve", AnimationCurve(), 3.0f, 0.0f},
        {"one key before", MakeCurve({Keyframe(1, 5)}), -10.0f, 5.0f},
        {"one key after", MakeCurve({Keyframe(1, 5)}), 10.0f, 5.0f},
        {"linear midpoint", linear, 0.5f, 0.5f},
        {"straight line", straight, 0.25f, 0.25f},
        {"stepped start", stepped, 0.0f, 0.0f},
        {"stepped inside", stepped, 0.99f, 0.0f},
        {"stepped end", stepped, 1.0f, 1.0f},
        {"clamp before", linear, -5.0f, 0.0f},
        {"clamp after", linear, 7.0f, 1.0f},
        {"repeat at 2 is 0", repeat, 2.0f, 0.0f, true},
        {"repeat at 5 is 1", repeat, 5.0f, 3.0f},
        {"repeat before", repeat, -1.0f, 3.0f},
        {"ping-pong at 3 is 1", pingPong, 3.0f, 3.0f},
        {"ping-pong at 4 is 0", pingPong, 4.0f, 0.0f},
        {"ping-pong before", pingPong, -1.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f);
        if (!c.cachedOnly)
        {
            // The cache-free form has its own search and wrapping code, so it has to be checked
            // against the same numbers.
            EXPECT_NEAR(c.curve.EvaluateWithoutCache(c.time), c.expected, 1e-5f);
        }
    }
}

TEST(AnimationCurve, ClampedRegionsAreCachedAsConstantSegments)
{
    const AnimationCurve curve = MakeCurve({Keyframe(0, 2, 0, 0), Keyframe(1, 4, 0, 0)});
    EXPECT_EQ(curve.Evaluate(-5.0f), 2.0f);
    // In the clamped stretch before the first key, the cached segment starts 1000 before the time
    // asked for: -5 - 1000 = -1005. It ends at the first key, so nearby earlier times hit the
    // cache too.
    EXPECT_FLOAT_EQ(curve.GetEvaluationCache().time, -1005.0f);
    EXPECT_FLOAT_EQ(curve.GetEvaluationCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(7.0f), 4.0f);
    EXPECT_FLOAT_EQ(curve.GetEvaluationCache().time, 1.0f);
    // Past the last key the value never changes again, so this segment needs no end.
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, kInf);
    EXPECT_EQ(curve.EvaluateClamp(-3.0f), 2.0f);
    // EvaluateClamp keeps a cache of its own, here starting at -3 - 1000. Sharing one cache would
    // mix clamped segments with wrapped ones.
    EXPECT_FLOAT_EQ(curve.GetClampCache().time, -1003.0f);
}

TEST(AnimationCurve, RepeatReusesTheCacheWithinOneRepetition)
{
    const AnimationCurve curve = MakeCurve({Keyframe(0, 0, 0, 0), Keyframe(2, 1, 0, 0)}, kWrapModeLoop, kWrapModeLoop);
    curve.Evaluate(4.5f);
    const float start = curve.GetEvaluationCache().time;
    // The length is 2, so 4.5 lies in the repetition from 4 to 6. The cache stores the segment in
    // the caller's time, not the wrapped one, which lets the next lookup compare times without
    // wrapping first.
    EXPECT_FLOAT_EQ(start, 4.0f);
    curve.Evaluate(5.0f);
    // 5.0 lies in the same repetition, so the segment start must stay where it was.
    EXPECT_EQ(curve.GetEvaluationCache().time, start);
    EXPECT_NEAR(curve.Evaluate(5.0f), curve.Evaluate(1.0f), 1e-6f);
}

TEST(AnimationCurve, WrapModesReadBackAsPublicValues)
{
    // Values 0, 1 and 3 all read back as 8. The value passed in is not stored, so callers cannot
    // expect to get it back.
    const struct { int set; int read; } cases[] = {{0, 8}, {1, 8}, {2, 2}, {4, 4}, {8, 8}, {3, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        AnimationCurve curve;
        curve.SetPreInfinity(c.set);
        curve.SetPostInfinity(c.set);
        EXPECT_EQ(curve.GetPreInfinity(), c.read);
        EXPECT_EQ(curve.GetPostInfinity(), c.read);
    }
}

TEST(AnimationCurve, KeyEditingKeepsTimesOrderedAndUnique)
{
    AnimationCurve curve = MakeCurve({Keyframe(1, 1), Keyframe(2, 2)});
    // A time that is already taken is refused with -1, and the old key keeps its value. Otherwise
    // AddKey returns the index at which the key was inserted.
    EXPECT_EQ(curve.AddKey(Keyframe(1, 9)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.AddKey(Keyframe(0, 0)), 0);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);

    AnimationCurve four = MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 2), Keyframe(3, 3)});
    // The new time is almost on the key at 2 but not equal to it. The key then keeps its old time
    // 1 and takes only the new value, so the order and the index stay valid.
    EXPECT_EQ(four.MoveKey(1, Keyframe(2.000005f, 7)), 1);
    EXPECT_EQ(four.GetKey(1).time, 1.0f);
    EXPECT_EQ(four.GetKey(1).value, 7.0f);

    AnimationCurve three = MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 2)});
    EXPECT_EQ(three.MoveKey(1, Keyframe(1.5f, 1)), 1);
    EXPECT_EQ(three.GetKey(1).time, 1.5f);
    // Landing exactly on another key's time removes the moved key. The result is -1 and the curve
    // is one key shorter, so indices held by the caller may be out of date.
    EXPECT_EQ(three.MoveKey(1, Keyframe(0, 1)), -1);
    EXPECT_EQ(three.GetKeyCount(), 2);

    const Keyframe unsorted[] = {Keyframe(2, 2), Keyframe(0, 0), Keyframe(1, 1)};
    AnimationCurve set;
    // Assign accepts keys in any order and sorts them, as evaluation needs rising times.
    set.Assign(unsorted, unsorted + 3);
    ASSERT_EQ(set.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(set.GetKey(i).time, float(i));
}

TEST(AnimationCurve, SmoothTangentsUsesTheNeighbours)
{
    AnimationCurve single = MakeCurve({Keyframe(1, 1, 3, 4)});
    // A lone key has no neighbour to take a slope from, so its slopes stay as they were.
    single.SmoothTangents(0, 0);
    EXPECT_EQ(single.GetKey(0).inSlope, 3.0f);

    AnimationCurve hill = MakeCurve({Keyframe(0, 0, 5, 5), Keyframe(1, 1, 5, 5), Keyframe(2, 0, 5, 5)});
    // The slopes to the neighbours are 1 and -1, and with equal weights they cancel to 0. The
    // first key has only its right neighbour and so takes that slope, 1.
    hill.SmoothTangents(1, 0);
    EXPECT_EQ(hill.GetKey(1).inSlope, 0.0f);
    EXPECT_EQ(hill.GetKey(1).outSlope, 0.0f);
    hill.SmoothTangents(0, 0);
    EXPECT_EQ(hill.GetKey(0).outSlope, 1.0f);

    EXPECT_EQ(MakeCurve({Keyframe(0, 0)}).AddKeySmoothed(0, 1), -1);
}

TEST(AnimationCurve, EqualKeyTimesNeverDivideByZero)
{
    // Scripts may set keys that share a time; stored curves may have every key at one time.
    const Keyframe same[] = {Keyframe(1, 2), Keyframe(1, 5), Keyframe(1, 7)};
    AnimationCurve curve;
    // Unlike AddKey, Assign keeps keys that share a time, so a curve of zero length can really
    // occur.
    curve.Assign(same, same + 3);
    for (int i = 0; i < 3; ++i)
        curve.SmoothTangents(i, 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).inSlope, 0.0f);
        EXPECT_EQ(curve.GetKey(i).outSlope, 0.0f);
    }
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        SCOPED_TRACE(mode);
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        for (float t : {-3.0f, 0.0f, 1.0f, 4.5f, std::numeric_limits<float>::quiet_NaN()})
        {
            // Wrapping divides by the curve's length, which is 0 here. The result must be the
            // first key's value, even for a NaN time. The sort may order equal times as it likes,
            // so the value is read from key 0.
            EXPECT_EQ(curve.Evaluate(t), curve.GetKey(0).value);
            EXPECT_EQ(curve.EvaluateWithoutCache(t), curve.GetKey(0).value);
            // NaN is the one value that differs from itself; it is replaced by 0 because only
            // ordinary times are expected to wrap to 1.
            EXPECT_EQ(curve.WrapTime(t == t ? t : 0.0f), 1.0f);
        }
    }
    // A -infinity slope has no meaning: the segment holds instead of producing NaN.
    const AnimationCurve minus = MakeCurve({Keyframe(0, 1, 0, -kInf), Keyframe(1, 2, 0, 0)});
    EXPECT_TRUE(std::isfinite(minus.Evaluate(0.5f)));
    EXPECT_TRUE(std::isfinite(minus.EvaluateWithoutCache(0.5f)));
}

TEST(AnimationCurve, CachedAndUncachedEvaluationMatchAReferenceInDouble)
{
    // A fixed seed makes the run repeatable, so a failing time can be found again.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int modes[] = {kWrapModeClampForever, kWrapModeLoop, kWrapModePingPong};
    for (int pre : modes)
        for (int post : modes)
        {
            SCOPED_TRACE(testing::Message() << "pre " << pre << " post " << post);
            AnimationCurve curve;
            float time = 0.0f;
            for (int k = 0; k < 6; ++k)
            {
                curve.AddKey(Keyframe(time, unit(random), unit(random), unit(random)));
                // The gaps between keys range from 0.25 to 1.25. They never come near 0, so every
                // key is accepted and no segment gets extremely steep.
                time += 0.25f + 0.5f * (unit(random) + 1.0f);
            }
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            // The 6 extra units on each side reach well outside the keys, so both wrap modes are
            // used, often over several repetitions.
            std::uniform_real_distribution<float> times(-6.0f, time + 6.0f);
            // The 5000 steady samples of 0.003 carry this from -6 to about 9, through the stretch
            // before the keys and on across the segments.
            float advancing = -6.0f;
            for (int i = 0; i < 10000; ++i)
            {
                // Half the samples advance steadily (cache hits), half jump (searches).
                const float t = (i & 1) ? times(random) : (advancing += 0.003f);
                const double expected = ReferenceEvaluate(curve, t);
                // An assertion instead of an expectation, so that a wrong curve reports its first
                // bad time and not thousands of them.
                ASSERT_NEAR(curve.Evaluate(t), expected, 1e-5) << "t " << t;
                ASSERT_NEAR(curve.EvaluateWithoutCache(t), expected, 1e-5) << "t " << t;
            }
        }
}

TEST(AnimationCurve, RoundTripKeepsKeysOrderAndWrapsAndLeavesCachesInvalid)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 1, 2, 3), Keyframe(0.5f, -1, 0, kInf), Keyframe(2, 4, 1, 1)}, kWrapModePingPong, kWrapModeLoop);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer writer(cacher, 0);
        writer.Transfer(curve, "curve");
        writer.CompleteWriting();
    }
    // Four bytes of key count, 16 for each of the three keys, and four for each of the two wraps:
    // 60 in all.
    ASSERT_EQ(bytes.size(), 4u + 3 * 16 + 8);
    int32_t storedPre = 0;
    // The first wrap follows the count and the 48 bytes of keys. It is stored as the internal
    // value, 0 for ping-pong, so the public numbers must be converted when a file is written or
    // read by other code.
    std::memcpy(&storedPre, bytes.data() + 4 + 48, 4);
    EXPECT_EQ(storedPre, 0);

    AnimationCurve read;
    // Evaluates before reading, so that cache contents from the old keys would be noticed if
    // reading left them in place.
    read.Evaluate(0.1f);
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    transfer.Transfer(read, "curve");
    transfer.End();
    ASSERT_EQ(read.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(read.GetKey(i).time, curve.GetKey(i).time);
        EXPECT_EQ(read.GetKey(i).outSlope, curve.GetKey(i).outSlope);
    }
    EXPECT_EQ(read.GetPreInfinity(), kWrapModePingPong);
    EXPECT_EQ(read.GetPostInfinity(), kWrapModeLoop);
    // A start time of infinity marks a cache as empty: no time can fall into such a segment, so
    // the next evaluation searches again.
    EXPECT_EQ(read.GetEvaluationCache().time, kInf);
    EXPECT_EQ(read.GetClampCache().time, kInf);
    // Ping-pong mirrors times before the first key, so -0.25 folds onto 0.25. This shows that the
    // wrap works after reading and not just that its number is right.
    EXPECT_NEAR(read.Evaluate(-0.25f), read.Evaluate(0.25f), 1e-6f);
}

TEST(AnimationCurve, ACountLargerThanTheStreamReadsNoKeys)
{
    const uint8_t bytes[] = {0xff, 0xff, 0xff, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0};
    AnimationCurve read;
    LogCapture log;
    MemoryCacheReader reader(bytes, sizeof(bytes));
    BinaryReadTransfer transfer(reader, 0, sizeof(bytes), 0);
    transfer.Transfer(read, "curve");
    transfer.End();
    // The count asks for far more keys than the remaining eight bytes can hold. It must be refused
    // before any memory is reserved for it, and the failure is reported once.
    EXPECT_EQ(read.GetKeyCount(), 0);
    EXPECT_TRUE(transfer.HasFailed());
    EXPECT_EQ(log.Count(), 1u);
}

TEST(AnimationCurve, TypeTreeDescribesKeysAndWraps)
{
    TypeTree tree;
    AnimationCurveVec3 curve;
    TypeTreeTransfer transfer(tree, 0, &curve, int(sizeof(curve)));
    transfer.Transfer(curve, "curve");
    const TypeTree& root = tree;
    // A vector curve has the same type name as a scalar one. Only the type of the value node
    // further down tells them apart.
    EXPECT_EQ(root.m_Type, "AnimationCurve");
    EXPECT_EQ(root.m_Version, 2);
    ASSERT_EQ(root.m_Children.size(), 3u);
    EXPECT_EQ(root.m_Children[0]->m_Name, "m_Curve");
    EXPECT_EQ(root.m_Children[0]->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(root.m_Children[2]->m_Name, "m_PostInfinity");
    const TypeTree* value = FindTypeTreeNodeByPath(root, "m_Curve.Array.data.value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_Type, "Vector3f");
    EXPECT_NE(value->m_MetaFlag & 0x200000u, 0u);
}

TEST(AnimationCurve, KeysReadFromAResourceImageStayInPlaceUntilEdited)
{
    const std::string path = UniqueTempPath("curve-image", ".resS");
    const Keyframe stored[] = {Keyframe(0, 1, 0, 0), Keyframe(1, 3, 0, 0)};
    {
        std::ofstream out(path, std::ios::binary);
        // Sixteen bytes in front of the keys give them a start other than 0, so a reader that
        // ignored the offset would find the wrong bytes.
        const uint32_t padding[4] = {0, 0, 0, 0};
        out.write(reinterpret_cast<const char*>(padding), 16);
        // The keys are written exactly as they lie in memory, because the curve will later use
        // these bytes as its key array without converting them.
        out.write(reinterpret_cast<const char*>(stored), sizeof(stored));
    }
    ResourceImage image(path, false);
    ResourceImageGroup group;
    group.images[ResourceImageGroup::kDefault] = &image;

    struct Case { const char* name; int32_t count; int32_t offset; int keys; size_t errors; };
    // The file has 48 bytes. Two keys from 16 end exactly there; three would need 64. The huge
    // count times 16 bytes is 2 to the 32nd, which wraps to 0 in 32 bits and would then look as if
    // it fitted.
    const Case cases[] = {
        {"in range", 2, 16, 2, 0},
        {"past the end", 3, 16, 0, 1},
        {"huge count", 0x10000000, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With an active image the stream holds no keys, only their count, their offset in the
        // image and the two wraps.
        const int32_t fields[4] = {c.count, c.offset, 2, 2};
        AnimationCurve curve;
        LogCapture log;
        MemoryCacheReader reader(reinterpret_cast<const uint8_t*>(fields), sizeof(fields));
        BinaryReadTransfer transfer(reader, 0, sizeof(fields), 0);
        transfer.SetResourceImages(group);
        transfer.SetActiveResourceImage(ResourceImageGroup::kDefault);
        transfer.Transfer(curve, "curve");
        transfer.End();
        // Reading the curve uses up the active image even if the range was refused, so the next
        // array in the stream is read from the stream again.
        EXPECT_FALSE(transfer.HasActiveResourceImage());
        ASSERT_EQ(curve.GetKeyCount(), c.keys);
        EXPECT_EQ(log.Count(), c.errors);
        if (c.keys == 0)
            continue;
        // The keys are the image's bytes, not a copy.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&curve.GetKey(0)), image.GetData() + 16);
        EXPECT_FALSE(static_cast<const AnimationCurve&>(curve).GetKeys().owns_data());
        // Evaluation works on the borrowed keys: half way between 1 and 3 with flat slopes is 2.
        EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2.0f);
        // The first edit copies them: the image is never written.
        curve.AddKey(Keyframe(2, 5));
        EXPECT_NE(reinterpret_cast<const uint8_t*>(&curve.GetKey(0)), image.GetData() + 16);
        EXPECT_EQ(curve.GetKeyCount(), 3);
        // Compares the image with the original keys, since a changed image would alter every other
        // curve that reads from it.
        EXPECT_EQ(std::memcmp(image.GetData() + 16, stored, sizeof(stored)), 0);
    }
    std::remove(path.c_str());
}
