// The clips the data builder writes from Tests/Fixtures/Scenes/AnimationClips load equal to their
// description, plain and compressed, and bind on a fixture hierarchy.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Tests/Animation/AnimationTestScene.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
// Loads the file's objects and returns the clips among them, in file order. The bytes go into the
// caller's vector so that the memory handed to the SerializedFile stays in place until after that
// local object is gone. A file that can't be read or parsed gives an empty result, which the
// callers' size checks turn into a failed test. The caller destroys the clips.
std::vector<AnimationClip*> LoadClips(std::vector<uint8_t>& bytes)
{
    std::ifstream in(std::string(MIREL_TEST_DATA_DIR) + "/AnimationClips/clips.assets", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::vector<AnimationClip*> clips;
    SerializedFile file;
    if (bytes.empty() || !file.InitializeMemory(bytes.data(), bytes.size(), 0, "clips.assets"))
        return clips;
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    ReferenceTablePersistentManager references;
    // The IDs start over at each call, so a test destroys the clips it got before another call
    // hands out the same IDs again.
    int instanceID = 1000002;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        instanceID += 2;
        // What isn't a clip is destroyed here, since nothing returned to the caller would lead to
        // it; a null object from a failed read falls through both branches.
        if (AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(object))
            clips.push_back(clip);
        else if (object)
            DestroySingleObject(object);
    }
    return clips;
}
} // namespace

// Both clips go through the same expectations; the one called DriveCompressed differs in its flag
// and in wider tolerances for the rotation keys.
TEST(DataBuiltClips, LoadEqualToTheirDescription)
{
    std::vector<uint8_t> bytes;
    std::vector<AnimationClip*> clips = LoadClips(bytes);
    ASSERT_EQ(clips.size(), 2u) << "build the test data first (make data)";
    for (AnimationClip* clip : clips)
    {
        SCOPED_TRACE(clip->GetName());
        const bool compressed = std::string(clip->GetName()) == "DriveCompressed";
        EXPECT_EQ(clip->GetCompressed(), compressed);
        EXPECT_EQ(clip->GetSampleRate(), 30.0f);
        EXPECT_EQ(clip->GetWrapMode(), kWrapModeLoop);
        EXPECT_EQ(clip->GetBounds().GetExtent(), Vector3f(2, 1, 2));
        ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
        const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
        // The key counts are asserted before keys are indexed, because a shorter curve would make
        // GetKey(1) read past its end.
        ASSERT_EQ(position.GetKeyCount(), 3);
        EXPECT_FLOAT_EQ(position.GetKey(1).value.x, 2.0f);
        EXPECT_FLOAT_EQ(position.GetKey(1).outSlope.x, 0.0f);
        // The value 0.375 is 0.5 * (0.5 + 0.25): at time 1 the y component lies halfway between
        // its values at 0 and 2.
        EXPECT_NEAR(position.GetKey(1).value.y, 0.375f, 1e-6f);
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
        ASSERT_EQ(rotation.GetKeyCount(), 3);
        // A tolerance of zero demands the exact time in the plain clip; the compressed clip may
        // move the key by a hundredth of a second.
        EXPECT_NEAR(rotation.GetKey(1).time, 1.0f, compressed ? 0.01f : 0.0f);
        // A quarter turn about y has sin(45 degrees) = 0.7071068 in the quaternion's y.
        EXPECT_NEAR(rotation.GetKey(1).value.y, 0.7071068f, compressed ? 0.005f : 1e-6f);
        EXPECT_EQ(clip->GetScaleCurves().size(), 1u);
        ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
        EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "speed");
        EXPECT_EQ(clip->GetFloatCurves()[0].curve.GetPostInfinity(), kWrapModeClampForever);
        EXPECT_EQ(clip->GetFloatCurves()[1].attribute, "_Color.a");
        ASSERT_EQ(clip->GetEvents().size(), 2u);
        EXPECT_EQ(clip->GetEvents()[0].functionName, "Start");
        EXPECT_EQ(clip->GetEvents()[1].data, "long");
        EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f));
        ASSERT_NE(clip->GetMuscleClip(), nullptr);
        DestroySingleObject(clip);
    }
}

// Samples at three times inside the clips' range of 0 to 2 seconds. The wrap mode is passed
// explicitly, so the loop mode stored in the clips plays no part.
TEST(DataBuiltClips, BindOnAFixtureHierarchyAndDriveItsTransforms)
{
    std::vector<uint8_t> bytes;
    std::vector<AnimationClip*> clips = LoadClips(bytes);
    ASSERT_EQ(clips.size(), 2u) << "build the test data first (make data)";
    // The clips' paths: Truck and Truck/Wheel exist; Truck/Body (its material curve) does not,
    // and Truck has no script for the "speed" curve.
    Transform* root = animtest::MakeObject("Root", nullptr);
    Transform* truck = animtest::MakeObject("Truck", root);
    Transform* wheel = animtest::MakeObject("Wheel", truck);
    const Vector3f wheelAt(0.5f, -0.25f, 1.0f);
    // The position differs from zero in each component, so a stray write of a default position to
    // the wheel would show in the last checks.
    wheel->SetLocalPosition(wheelAt);
    // Hermite over Truck's x keys (0, 0, out 2) and (1, 2, in 2) at their midpoint:
    // 0.5 * 0 + 0.125 * 2 + 0.5 * 2 - 0.125 * 2.
    const float xAtHalf = 0.5f * 0.0f + 0.125f * 2.0f + 0.5f * 2.0f - 0.125f * 2.0f;
    for (AnimationClip* clip : clips)
    {
        SCOPED_TRACE(clip->GetName());
        const bool compressed = std::string(clip->GetName()) == "DriveCompressed";
        const float tolerance = compressed ? 0.01f : 1e-5f;
        SampleAnimation(*root->GetGameObject(), *clip, 0.5f, kWrapModeOnce);
        EXPECT_NEAR(truck->GetLocalPosition().x, xAtHalf, tolerance);

        // Truck's x was 1 after the sample at 0.5, so a second sample that wrote nothing would
        // fail the check for 2.
        SampleAnimation(*root->GetGameObject(), *clip, 1.0f, kWrapModeOnce);
        EXPECT_NEAR(truck->GetLocalPosition().x, 2.0f, tolerance) << "the key at 1";
        EXPECT_NEAR(truck->GetLocalPosition().y, 0.5f * (0.5f + 0.25f), tolerance) << "halfway between the keys at 0 and 2";
        const Quaternionf q = wheel->GetLocalRotation();
        // With y and w both 0.7071068 and x and z at zero, this is the quarter turn about y that
        // the stored key holds.
        EXPECT_NEAR(q.y, 0.7071068f, tolerance);
        EXPECT_NEAR(q.w, 0.7071068f, tolerance);
        EXPECT_NEAR(q.x, 0.0f, tolerance);
        EXPECT_NEAR(q.z, 0.0f, tolerance);

        SampleAnimation(*root->GetGameObject(), *clip, 1.5f, kWrapModeOnce);
        EXPECT_NEAR(truck->GetLocalScale().z, 1.25f, tolerance) << "the key at 1.5";
        EXPECT_EQ(wheel->GetLocalPosition(), wheelAt) << "nothing animates the wheel's position";
        EXPECT_EQ(root->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "nothing animates the root";
        DestroySingleObject(clip);
    }
    // Destroying the root's GameObject takes Truck and Wheel with it, so they aren't destroyed one
    // by one.
    DestroyObjectHighLevel(root->GetGameObject(), true);
}
