/*
 * Checks animation clips from editing to storage. Clips are built through curve and event calls,
 * which keep the time range current and notify a global hook, and are then written to memory, read
 * into a fresh clip and compared. Compressed rotations, the type tree and range copying have tests
 * of their own. The later tests work on the muscle constant inside a clip, whose stream they alter
 * by hand to see how the reader copes with surplus elements and bad indices. Those constants share
 * one allocator, and the hook must be restored after use because other code relies on it.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ClipMuscleConstantTransfer.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
const int kTransform = 4;

// Clips are engine objects, so they are released through DestroySingleObject and not with delete.
// Resetting a ClipPtr therefore also triggers the clip's destruction notice, which the hook test
// counts.
struct ClipDeleter
{
    void operator()(AnimationClip* clip) const { DestroySingleObject(clip); }
};
typedef std::unique_ptr<AnimationClip, ClipDeleter> ClipPtr;

ClipPtr NewClip(const char* name = "Clip")
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    return ClipPtr(clip);
}

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// Takes a non-const clip because one Transfer method serves both directions. Writing can also
// change the clip: a new one has no muscle constant until it has been written.
std::vector<uint8_t> Write(AnimationClip& clip)
{
    dynamic_array<uint8_t> bytes;
    {
        // The inner scope finishes the writing and destroys the transfer and the cache before the
        // bytes are copied, so the result cannot depend on anything they still hold.
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        clip.Transfer(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool Read(AnimationClip& clip, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    clip.Transfer(transfer);
    // The failure state is taken before End, so the result describes the transfer of the clip
    // itself.
    const bool failed = transfer.HasFailed();
    transfer.End();
    return !failed;
}

// Records the hook calls in order.
std::vector<std::pair<AnimationClip*, std::pair<float, float>>> s_HookCalls;
void RecordHook(AnimationClip* clip, AnimationStateList&)
{
    // The hook gets a null clip when a clip is destroyed, so the range is read only from a live
    // one and (0, 0) is stored otherwise. The range is captured here because it may change again
    // before the test looks at it.
    s_HookCalls.push_back(std::make_pair(clip, clip ? clip->GetRange() : std::make_pair(0.0f, 0.0f)));
}
} // namespace

TEST(AnimationClip, NewClipHasItsDefaults)
{
    ClipPtr clip = NewClip();
    // A clip with no curves and no events still reports one second, not an empty range.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(clip->GetSampleRate(), 60.0f);
    EXPECT_EQ(clip->GetWrapMode(), 0);
    EXPECT_EQ(clip->GetAnimationType(), 1);
    EXPECT_FALSE(clip->GetCompressed());
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetValidMuscleClip(), nullptr);
}

// Passing a null curve means removal. The lanes of a transform property live together in one
// vector curve, so a single lane can be set but not taken away. Each case uses a fresh clip and
// must log exactly one message.
TEST(AnimationClip, SetCurveRefusesWhatItCannotAddress)
{
    const AnimationCurve curve = MakeCurve({Keyframe(0, 1), Keyframe(1, 2)});
    struct Case
    {
        const char* property;
        int classID;
        bool withCurve;
        const char* message;
    };
    const Case cases[] = {
        {"localPosition.x", -1, true, "Can't assign curve because the type does not inherit from Component."},
        {"localPosition.q", kTransform, true, "Can't assign curve because localPosition.q is not a valid Transform property."},
        {"localRotation.x", kTransform, false,
         "Can't remove individual animation rotation curve localRotation.x you must remove the entire animation curve with m_LocalRotation."},
        {"m_LocalPosition.y", kTransform, false,
         "Can't remove individual position animation curve m_LocalPosition.y you must remove the entire animation curve with m_LocalPosition."},
        {"localScale.z", kTransform, false,
         "Can't remove individual scale animation curve localScale.z you must remove the entire animation curve with m_LocalScale."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.property);
        ClipPtr clip = NewClip();
        LogCapture log;
        clip->SetCurve("", c.classID, PPtr<MonoScript>(), c.property, c.withCurve ? &curve : nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
    // An invalid lane keeps the (empty) record of the path.
    ClipPtr clip = NewClip();
    LogCapture log;
    clip->SetCurve("Body", kTransform, PPtr<MonoScript>(), "localPosition.q", &curve);
    // The record for "Body" is created before the lane letter is checked, so a refused call still
    // leaves an entry with no keys. Code that walks the position curves has to accept empty ones.
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetKeyCount(), 0);
}

// Both spellings, with and without the "m_" prefix, lead to the same curve, and one record per
// path collects the lanes.
TEST(AnimationClip, TransformLanesMergeIntoOneCurvePerPath)
{
    ClipPtr clip = NewClip();
    const AnimationCurve x = MakeCurve({Keyframe(0, 1, 0, 0), Keyframe(2, 3, 0, 0)});
    const AnimationCurve y = MakeCurve({Keyframe(1, 5, 0, 0)});
    clip->SetCurve("", kTransform, PPtr<MonoScript>(), "localPosition.x", &x);
    clip->SetCurve("", kTransform, PPtr<MonoScript>(), "m_LocalPosition.y", &y);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& merged = clip->GetPositionCurves()[0].curve;
    // The merged curve has a key at each time found in either lane: 0, 1 and 2. At time 1 the x
    // lane has no key and is evaluated instead; with flat slopes, halfway between 1 and 3 gives 2.
    // The z lane was never set and stays 0.
    ASSERT_EQ(merged.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(merged.GetKey(1).value.x, 2.0f);
    EXPECT_FLOAT_EQ(merged.GetKey(1).value.y, 5.0f);
    EXPECT_EQ(merged.GetKey(0).value.z, 0.0f);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f));

    const AnimationCurve w = MakeCurve({Keyframe(0, 1), Keyframe(3, 1)});
    clip->SetCurve("Arm", kTransform, PPtr<MonoScript>(), "localRotation.w", &w);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 3.0f));
    // Naming the property without a lane removes the whole curve. The range then shrinks from 3
    // back to 2, so it is worked out anew on removal and does not only grow.
    clip->SetCurve("Arm", kTransform, PPtr<MonoScript>(), "localRotation", nullptr);
    EXPECT_TRUE(clip->GetRotationCurves().empty());
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f));
}

TEST(AnimationClip, FloatCurvesAreKeyedByPathClassAttributeAndScript)
{
    ClipPtr clip = NewClip();
    const AnimationCurve a = MakeCurve({Keyframe(0, 1)});
    const AnimationCurve b = MakeCurve({Keyframe(0, 2)});
    PPtr<MonoScript> scriptA, scriptB;
    scriptA.SetInstanceID(10);
    scriptB.SetInstanceID(12);
    clip->SetCurve("", 114, scriptA, "speed", &a);
    clip->SetCurve("", 114, scriptB, "speed", &a);
    // The same path, class, attribute and script as the first call, so the curve is replaced in
    // place: the count stays at 2 and entry 0 now holds the value 2. The entry of scriptB differs
    // only in its script and is left alone.
    clip->SetCurve("", 114, scriptA, "speed", &b);
    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    EXPECT_EQ(clip->GetFloatCurves()[0].curve.GetKey(0).value, 2.0f);
    clip->SetCurve("", 114, scriptB, "speed", nullptr);
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);
}

TEST(AnimationClip, RangeCoversEventsAndChangesNotifyInOrder)
{
    ClipPtr clip = NewClip();
    AnimationEvent event;
    event.time = 2.0f;
    // The recorded calls outlive a test, so the list is emptied before the counting starts.
    s_HookCalls.clear();
    AnimationClip::SetAnimationClipChangedHook(&RecordHook);
    clip->AddEvent(event);
    // The range was reset before the hook ran, so the hook sees the new one.
    ASSERT_EQ(s_HookCalls.size(), 1u);
    EXPECT_EQ(s_HookCalls[0].first, clip.get());
    // With no curves the single event at 2 gives both ends of the range, and the default of 0 to 1
    // no longer counts.
    EXPECT_EQ(s_HookCalls[0].second, std::make_pair(2.0f, 2.0f));

    const AnimationCurve curve = MakeCurve({Keyframe(0.5f, 0), Keyframe(1, 0)});
    clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Enabled", &curve);
    // The curve spans 0.5 to 1 and the event lies at 2, so the range joins them as 0.5 to 2.
    // Clearing the curves keeps the event, which brings back 2 to 2.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5f, 2.0f));
    clip->ClearCurves();
    EXPECT_EQ(clip->GetRange(), std::make_pair(2.0f, 2.0f));
    // Removing what is not there sends nothing.
    const size_t calls = s_HookCalls.size();
    clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Enabled", nullptr);
    EXPECT_EQ(s_HookCalls.size(), calls);
    // Destroying the clip sends one last call with a null pointer, so a listener learns that some
    // clip went away but not which one.
    clip.reset();
    ASSERT_EQ(s_HookCalls.size(), calls + 1);
    EXPECT_EQ(s_HookCalls.back().first, nullptr);
    // The hook the Animation class installed at start-up.
    AnimationClip::SetAnimationClipChangedHook(&AnimationState::OnClipChanged);
}

// Events are kept sorted by time, and a new one goes in front of those with the same time. Adding
// "first" and then "second" at 1 gives "second", "first"; "early" at 0.5 then goes before both.
TEST(AnimationClip, EventsWithEqualTimesPutTheNewestFirst)
{
    ClipPtr clip = NewClip();
    for (auto [time, name] : {std::make_pair(1.0f, "first"), std::make_pair(1.0f, "second"), std::make_pair(0.5f, "early")})
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = name;
        clip->AddEvent(event);
    }
    ASSERT_EQ(clip->GetEvents().size(), 3u);
    EXPECT_EQ(clip->GetEvents()[0].functionName, "early");
    EXPECT_EQ(clip->GetEvents()[1].functionName, "second");
    EXPECT_EQ(clip->GetEvents()[2].functionName, "first");
}

// Two of the four source keys fall into the copied second, and their times are shifted so that the
// copy starts at 0. The float and the scale curve are both copied, so scalar and vector curves are
// each covered.
TEST(AnimationClip, CopyRangeShiftsCurvesAndClosesLoops)
{
    ClipPtr source = NewClip();
    const AnimationCurve curve = MakeCurve({Keyframe(0, 0, 0, 0), Keyframe(1, 1, 0, 0), Keyframe(2, 2, 0, 0), Keyframe(3, 3, 0, 0)});
    source->SetCurve("", 23, PPtr<MonoScript>(), "value", &curve);
    source->SetCurve("", kTransform, PPtr<MonoScript>(), "localScale.x", &curve);
    ClipPtr copy = NewClip();
    CopyAnimationClipRange(*source, *copy, 2, 1, false);
    ASSERT_EQ(copy->GetFloatCurves().size(), 1u);
    const AnimationCurve& floats = copy->GetFloatCurves()[0].curve;
    ASSERT_EQ(floats.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(floats.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(floats.GetKey(1).time, 1.0f);
    EXPECT_EQ(copy->GetFloatCurves()[0].attribute, "value");
    EXPECT_EQ(floats.GetPostInfinity(), kWrapModeClampForever);

    ClipPtr looped = NewClip();
    CopyAnimationClipRange(*source, *looped, 2, 1, true);
    const AnimationCurve& closed = looped->GetFloatCurves()[0].curve;
    ASSERT_EQ(closed.GetKeyCount(), 3);
    // Closing the loop adds a third key one frame after the last, at 1 + 1/60 for the default rate
    // of 60, which repeats the first key's value. Playback can then run from the last pose back
    // into the first without a jump.
    EXPECT_FLOAT_EQ(closed.GetKey(2).time, 1.0f + 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(closed.GetKey(2).value, closed.GetKey(0).value);
    EXPECT_EQ(looped->GetScaleCurves().size(), 1u);
}

// Without compression the keys are stored as plain floats, so the comparisons are exact and need
// no tolerance.
TEST(AnimationClip, PlainRoundTripKeepsEverything)
{
    ClipPtr clip = NewClip("Walk");
    const AnimationCurve curve = MakeCurve({Keyframe(0, 1, 0.5f, 0.5f), Keyframe(0.25f, 2, 0, 1), Keyframe(1, 0, 0, 0)});
    clip->SetCurve("Body/Arm", kTransform, PPtr<MonoScript>(), "localRotation.y", &curve);
    clip->SetCurve("", kTransform, PPtr<MonoScript>(), "localPosition.z", &curve);
    clip->SetCurve("", kTransform, PPtr<MonoScript>(), "localScale.x", &curve);
    clip->SetCurve("Body", 23, PPtr<MonoScript>(), "_Color.a", &curve);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    event.data = "left";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    clip->AddEvent(event);
    clip->SetSampleRate(30);
    clip->SetWrapMode(kWrapModeLoop);
    clip->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));

    const std::vector<uint8_t> bytes = Write(*clip);
    ClipPtr read = NewClip();
    ASSERT_TRUE(Read(*read, bytes));
    EXPECT_STREQ(read->GetName(), "Walk");
    ASSERT_EQ(read->GetRotationCurves().size(), 1u);
    EXPECT_EQ(read->GetRotationCurves()[0].path, "Body/Arm");
    const AnimationCurveQuat& rotation = read->GetRotationCurves()[0].curve;
    ASSERT_EQ(rotation.GetKeyCount(), 3);
    EXPECT_EQ(rotation.GetKey(1).time, 0.25f);
    // The middle key was made with an in slope of 0 and an out slope of 1, so finding 1 here shows
    // that the two slopes are stored separately and not swapped.
    EXPECT_EQ(rotation.GetKey(1).outSlope.y, 1.0f);
    EXPECT_EQ(read->GetPositionCurves()[0].curve.GetKey(1).value.z, 2.0f);
    EXPECT_EQ(read->GetScaleCurves().size(), 1u);
    ASSERT_EQ(read->GetFloatCurves().size(), 1u);
    EXPECT_EQ(read->GetFloatCurves()[0].attribute, "_Color.a");
    EXPECT_EQ(read->GetFloatCurves()[0].classID, 23);
    ASSERT_EQ(read->GetEvents().size(), 1u);
    EXPECT_EQ(read->GetEvents()[0].data, "left");
    EXPECT_EQ(read->GetEvents()[0].intParameter, 7);
    EXPECT_EQ(read->GetSampleRate(), 30.0f);
    EXPECT_EQ(read->GetWrapMode(), kWrapModeLoop);
    EXPECT_EQ(read->GetBounds(), clip->GetBounds());
    // Writing the clip that was read must give the same bytes, which also covers stored fields
    // that have no check of their own above.
    EXPECT_EQ(Write(*read), bytes);
}

// Compression loses precision in two ways. Times are cut down, not rounded, to hundredths, so
// 0.257 becomes 0.25 and 1.119 becomes 1.11, while values only come back to within 0.005.
TEST(AnimationClip, CompressedRoundTripFloorsTimesToHundredths)
{
    ClipPtr clip = NewClip("Spin");
    clip->SetCompressed(true);
    AnimationCurveQuat rotation;
    const float times[] = {0.0f, 0.257f, 0.5f, 1.119f};
    for (float t : times)
    {
        const float angle = t;
        rotation.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0, std::sin(angle), 0, std::cos(angle))));
    }
    for (int i = 0; i < 4; ++i)
        rotation.SmoothTangents(i, 0);
    // The finished quaternion curve is placed in the clip directly, since SetCurve takes only one
    // scalar lane at a time.
    clip->GetRotationCurves().emplace_back();
    clip->GetRotationCurves().back().path = "Wheel";
    clip->GetRotationCurves().back().curve = rotation;

    const std::vector<uint8_t> bytes = Write(*clip);
    ClipPtr read = NewClip();
    ASSERT_TRUE(Read(*read, bytes));
    EXPECT_TRUE(read->GetCompressed());
    ASSERT_EQ(read->GetRotationCurves().size(), 1u);
    EXPECT_EQ(read->GetRotationCurves()[0].path, "Wheel");
    const AnimationCurveQuat& back = read->GetRotationCurves()[0].curve;
    ASSERT_EQ(back.GetKeyCount(), 4);
    const float floored[] = {0.0f, 0.25f, 0.5f, 1.11f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(back.GetKey(i).time, floored[i], 1e-5f);
        EXPECT_NEAR(back.GetKey(i).value.y, rotation.GetKey(i).value.y, 0.005f);
        EXPECT_NEAR(back.GetKey(i).value.w, rotation.GetKey(i).value.w, 0.005f);
        // Both slopes of a key come back identical. The source tangents were smoothed before
        // writing, so this fits the curve, but a key with differing slopes could not survive this
        // format.
        EXPECT_EQ(back.GetKey(i).inSlope, back.GetKey(i).outSlope);
    }
}

TEST(AnimationClip, CompressedWriteOfNegativeTimesLogsOnce)
{
    ClipPtr clip = NewClip("Back");
    clip->SetCompressed(true);
    // Two curves with negative keys go in, yet one message is expected, so the warning is given
    // once for the clip and not once for each curve.
    for (int n = 0; n < 2; ++n)
    {
        clip->GetRotationCurves().emplace_back();
        clip->GetRotationCurves().back().curve.AddKey(KeyframeTpl<Quaternionf>(-1.0f, Quaternionf()));
        clip->GetRotationCurves().back().curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf()));
    }
    LogCapture log;
    const std::vector<uint8_t> bytes = Write(*clip);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Animation Clip Back contains negative time keys. This may cause your animation to look "
                                        "wrong, as negative time keys are not supported in compressed animation clips!");
    ClipPtr read = NewClip();
    ASSERT_TRUE(Read(*read, bytes));
    // Times are kept as distances from the first key, which lands on 0. The keys at -1 and 0.5
    // thus become 0 and 1.5: their spacing survives, but the curve as a whole moves later.
    EXPECT_EQ(read->GetRotationCurves()[0].curve.GetKey(0).time, 0.0f);
    EXPECT_NEAR(read->GetRotationCurves()[0].curve.GetKey(1).time, 1.5f, 1e-5f);
}

// A clip that never had a muscle constant still stores a default one, so after reading
// GetMuscleClip is not null. GetValidMuscleClip stays null because that constant holds no curves,
// and code that wants to play it must ask for the valid one.
TEST(AnimationClip, DefaultRuntimeConstantRoundTrips)
{
    ClipPtr clip = NewClip();
    const std::vector<uint8_t> bytes = Write(*clip);
    ClipPtr read = NewClip();
    ASSERT_TRUE(Read(*read, bytes));
    const motivar::ClipMuscleConstant* constant = read->GetMuscleClip();
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    EXPECT_FALSE(constant->m_Mirror);
    // An index of -1 marks a lane that no curve drives, and it is the only value allowed while the
    // curve count is 0.
    for (int32_t index : constant->m_IndexArray)
        ASSERT_EQ(index, -1);
    ASSERT_NE(constant->m_Clip.Get(), nullptr);
    EXPECT_EQ(constant->m_Clip->GetCurveCount(), 0u);
    ASSERT_NE(constant->m_Clip->m_Binding.Get(), nullptr);
    EXPECT_EQ(constant->m_Clip->m_Binding->m_Count, 0u);
    // The last of the four goals is checked for the w of an identity rotation, since a zeroed
    // quaternion would not be a rotation at all.
    EXPECT_EQ(constant->m_DeltaPose.m_GoalArray[3].m_X.q.w, 1.0f);
    EXPECT_EQ(read->GetValidMuscleClip(), nullptr);
}

TEST(AnimationClip, RenamedCompressionFieldIsDeclared)
{
    bool found = false;
    for (const TransferNameConversion& conversion : GetDeclaredTransferNameConversions())
        found = found || (std::strcmp(conversion.typeName, "AnimationClip") == 0 && std::strcmp(conversion.oldName, "m_UseCompression") == 0 &&
                          std::strcmp(conversion.newName, "m_Compressed") == 0);
    EXPECT_TRUE(found);
}

TEST(AnimationClip, TypeTreeListsTheStoredFields)
{
    ClipPtr clip = NewClip();
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, clip.get(), int(sizeof(AnimationClip)));
    transfer.TransferRoot(*clip, "AnimationClip");
    std::vector<std::string> names;
    for (const auto& child : tree.m_Children)
        names.push_back(child->m_Name);
    // The order matters as much as the names, because it is the order of the fields in the stream.
    // The compressed curves and the muscle clip are listed although this clip is new and uses
    // neither.
    const std::vector<std::string> expected = {"m_Name", "m_AnimationType", "m_Compressed", "m_RotationCurves", "m_CompressedRotationCurves",
                                               "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves", "m_SampleRate", "m_WrapMode",
                                               "m_Bounds", "m_MuscleClipSize", "m_MuscleClip", "m_Events"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.m_Version, 3);
    // Paths follow the layout of the stream: an offset pointer adds a "data" level, and a vector
    // adds "Array" and then "data" for its element.
    const TypeTree* goals = FindTypeTreeNodeByPath(tree, "m_MuscleClip.m_DeltaPose.m_GoalArray");
    ASSERT_NE(goals, nullptr);
    EXPECT_EQ(goals->m_Type, "staticvector");
    const TypeTree* binding = FindTypeTreeNodeByPath(tree, "m_MuscleClip.m_Clip.data.m_Binding.data.m_ValueArray");
    ASSERT_NE(binding, nullptr);
    const TypeTree* index = FindTypeTreeNodeByPath(tree, "m_MuscleClip.m_IndexArray.Array.data");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_Type, "SInt32");
    const TypeTree* times = FindTypeTreeNodeByPath(tree, "m_CompressedRotationCurves.Array.data.m_Times.m_BitSize");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->m_Type, "UInt8");
}

namespace
{
// Offset pointers reach only within one block of memory: constants and their records come from
// one chained allocator, as a clip keeps them.
motivar::memory::ChainedAllocator& TestAllocator()
{
    // Built on first use and kept until the program ends. The tests never free what they take from
    // it, so references from NewConstant stay usable and their holders own nothing.
    static motivar::memory::ChainedAllocator allocator(1 << 20);
    return allocator;
}
motivar::ClipMuscleConstant& NewConstant()
{
    return *TestAllocator().Construct<motivar::ClipMuscleConstant>(16);
}

// The stream of one constant, written through its own transfer.
std::vector<uint8_t> WriteConstant(motivar::ClipMuscleConstant& constant)
{
    motivar::memory::ChainedAllocator& allocator = TestAllocator();
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        TransferClipMuscleConstant(transfer, constant, allocator);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

// Raises the stored goal count from 4 to 6 by hand and inserts two more elements. The reader has
// to consume the surplus without writing past its array of four, or whatever follows would be read
// from the wrong place.
TEST(ClipMuscleConstant, StaticVectorsKeepTheirFixedSize)
{
    motivar::ClipMuscleConstant& constant = NewConstant();
    // This value lies behind the goals in the stream and acts as a marker: it is found again only
    // if the reader skipped exactly the surplus.
    constant.m_DeltaPose.m_DoFArray[51] = 9.0f;
    std::vector<uint8_t> bytes = WriteConstant(constant);
    // The goal count follows the root transform and the two look-at lanes.
    const size_t goalCount = 48 + 16 + 16;
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + goalCount, 4);
    ASSERT_EQ(stored, 4);
    stored = 6;
    std::memcpy(bytes.data() + goalCount, &stored, 4);
    const size_t goalSize = 48 + 8;
    std::vector<uint8_t> surplus(2 * goalSize, 0);
    // The four real goals of 56 bytes end at 80 + 4 + 224 = 308, and 112 zero bytes go in there,
    // behind the real goals and before the next field.
    bytes.insert(bytes.begin() + long(goalCount + 4 + 4 * goalSize), surplus.begin(), surplus.end());

    motivar::ClipMuscleConstant& read = NewConstant();
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    TransferClipMuscleConstant(transfer, read, TestAllocator());
    EXPECT_FALSE(transfer.HasFailed());
    // End gives the position reached, so equality means that the whole longer stream was consumed.
    EXPECT_EQ(transfer.End(), bytes.size());
    EXPECT_EQ(read.m_DeltaPose.m_DoFArray[51], 9.0f);
    EXPECT_EQ(read.m_StopTime, 1.0f);
    EXPECT_TRUE(read.m_KeepOriginalPositionY);
}

TEST(ClipMuscleConstant, IndicesPastTheCurvesRefuseTheConstant)
{
    motivar::ClipMuscleConstant& bad = NewConstant();
    // The default constant has no curves, so 3 points past the end, as any index from 0 up would.
    bad.m_IndexArray[7] = 3;
    std::vector<uint8_t> constant = WriteConstant(bad);

    // A whole clip around it: the constant is the stream between the muscle clip size and the
    // events.
    ClipPtr clip = NewClip("Hostile");
    std::vector<uint8_t> bytes = Write(*clip);
    // The clip must be written first, because a new clip has no constant and the pointer used here
    // would be null. The cast is needed since the transfer takes a mutable reference even when it
    // only writes.
    const std::vector<uint8_t> plain = WriteConstant(*const_cast<motivar::ClipMuscleConstant*>(clip->GetMuscleClip()));
    // Only one integer differs, so the two streams are equally long and the bad one can be copied
    // over the good one without moving the bytes behind it.
    ASSERT_EQ(plain.size(), constant.size());
    auto at = std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end());
    ASSERT_NE(at, bytes.end());
    std::copy(constant.begin(), constant.end(), at);

    ClipPtr read = NewClip();
    LogCapture log;
    // The result is not checked, as the log and the state of the clip decide the test.
    Read(*read, bytes);
    ASSERT_EQ(log.Count(), 1u);
    // The fresh clip was called "Clip", so the message must use the name from the stream, which is
    // read before the constant.
    EXPECT_NE(log.Entries()[0].message.find("AnimationClip 'Hostile'"), std::string::npos);
    ASSERT_NE(read->GetMuscleClip(), nullptr);
    // The refused constant is replaced by a default one: the pointer is not null, but the index is
    // back at -1.
    EXPECT_EQ(read->GetMuscleClip()->m_IndexArray[7], -1);
    EXPECT_EQ(read->GetValidMuscleClip(), nullptr);
}

TEST(ClipMuscleConstant, CurveDataMakesItValid)
{
    motivar::ClipMuscleConstant& constant = NewConstant();
    motivar::memory::ChainedAllocator& allocator = TestAllocator();
    motivar::Clip* clip = allocator.Construct<motivar::Clip>();
    clip->m_DenseClip.m_CurveCount = 2;
    clip->m_DenseClip.m_FrameCount = 3;
    // Two curves over three frames need 2 * 3 = 6 samples, and the stored array size has to agree
    // with that product.
    float* samples = allocator.ConstructArray<float>(6);
    for (int i = 0; i < 6; ++i)
        samples[i] = float(i);
    clip->m_DenseClip.m_SampleArray = samples;
    clip->m_DenseClip.m_SampleArraySize = 6;
    constant.m_Clip = clip;
    // With two curves 1 is the highest index allowed.
    constant.m_IndexArray[0] = 1;
    std::string reason;
    EXPECT_TRUE(ValidateClipMuscleConstant(constant, reason)) << reason;
    const std::vector<uint8_t> bytes = WriteConstant(constant);

    motivar::ClipMuscleConstant& read = NewConstant();
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    TransferClipMuscleConstant(transfer, read, TestAllocator());
    transfer.End();
    ASSERT_NE(read.m_Clip.Get(), nullptr);
    EXPECT_EQ(read.m_Clip->m_DenseClip.m_SampleArraySize, 6u);
    // The last sample is compared because it is right only if the whole array was stored and read
    // in order.
    EXPECT_EQ(read.m_Clip->m_DenseClip.m_SampleArray[5], 5.0f);
    EXPECT_TRUE(ValidateClipMuscleConstant(read, reason));

    // Four frames of two curves would need 8 samples while 6 are there, so validation must refuse
    // the constant before anything samples past the array.
    read.m_Clip->m_DenseClip.m_FrameCount = 4;
    EXPECT_FALSE(ValidateClipMuscleConstant(read, reason));
}
