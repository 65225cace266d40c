// Limb twist distribution on a human with identity swing-twist axes: the parent keeps its fraction
// of the twist, the child takes the rest, orientations in space stay, lower joints go first.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/HumanTwist.h"

using namespace motivar;

namespace
{
// A rotation by angle about x uses the half angle: 0.3 gives x = sin(0.15), about 0.149, and w of
// about 0.989.
float4 TwistX(float angle) { return float4(std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)); }
// Undoes TwistX. The result is a twist angle only while y and z are 0, because a swing in them is
// ignored.
float AngleX(const float4& q) { return 2.0f * std::atan2(q.x, q.w); }
float4 Mul(const float4& a, const float4& b) { return math::store(math::quatMul(math::load(a), math::load(b))); }

// Every test gets a freshly built human whose axes are flattened to identity, so a joint's local
// rotation about x is its twist with no pre or post rotation mixed in.
class Twist : public ::testing::Test
{
protected:
    void SetUp() override
    {
        human = builder.MakeHuman(1);
        Skeleton& skeleton = *human->m_Skeleton;
        for (uint32_t i = 0; i < skeleton.m_AxesCount; ++i)
        {
            Axes& axes = skeleton.m_AxesArray[i];
            axes.m_PreQ = axes.m_PostQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
            axes.m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);
            axes.m_LimitMin = float4(-1.0f, -1.0f, -1.0f, 0.0f);
            axes.m_LimitMax = float4(1.0f, 1.0f, 1.0f, 0.0f);
        }
        local = CreateSkeletonPose(skeleton, allocator);
        scratch = CreateSkeletonPose(skeleton, allocator);
    }
    void TearDown() override
    {
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(scratch, allocator);
    }
    // Returns a reference into local, so tests set and read rotations through it. A bone mapped to
    // a negative index would turn into a huge unsigned one.
    float4& Q(int32_t bone) { return local->m_X[uint32_t(human->m_HumanBoneIndex[bone])].q; }

    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* scratch = nullptr;
};
} // namespace

TEST_F(Twist, ParentKeepsItsFractionAndTheChildTakesTheRest)
{
    struct Case
    {
        float fraction;
        float parent, child;
    };
    // The parent is expected to hold fraction * 0.3 and the child the remainder: 0.25 keeps 0.075
    // and passes on 0.225.
    const Case cases[] = {{0.25f, 0.075f, 0.225f}, {1.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        // Both joints are set again for each case, since the call below changes them in place.
        Q(kLeftLowerArm) = TwistX(0.3f);
        Q(kLeftHand) = float4(0.0f, 0.0f, 0.0f, 1.0f);
        const float4 before = Mul(Q(kLeftLowerArm), Q(kLeftHand));
        HumanMoveTwistToChild(*human, *local, *scratch, kLeftLowerArm, kLeftHand, c.fraction);
        EXPECT_NEAR(AngleX(Q(kLeftLowerArm)), c.parent, 1e-3f);
        EXPECT_NEAR(AngleX(Q(kLeftHand)), c.child, 1e-3f);
        const float4 after = Mul(Q(kLeftLowerArm), Q(kLeftHand));
        // The absolute dot product is 1 for equal rotations even when the signs differ, as q and
        // -q turn the same way.
        const float alignment = std::fabs(before.x * after.x + before.y * after.y + before.z * after.z + before.w * after.w);
        EXPECT_NEAR(alignment, 1.0f, 1e-5f) << "the hand's orientation above the forearm is unchanged";
    }
}

TEST_F(Twist, LowerJointIsHandledFirst)
{
    human->m_ArmTwist = human->m_ForeArmTwist = 0.0f;
    human->m_UpperLegTwist = human->m_LegTwist = 1.0f;
    Q(kLeftUpperArm) = TwistX(0.2f);
    Q(kLeftLowerArm) = TwistX(0.1f);
    Q(kLeftUpperLeg) = TwistX(0.4f);
    // The forearm must hand its 0.1 to the hand before the upper arm's 0.2 arrives. In the other
    // order the forearm would pass on 0.3 and end at 0.
    HumanTwistSolve(*human, *local, *scratch);
    EXPECT_NEAR(AngleX(Q(kLeftUpperArm)), 0.0f, 1e-3f);
    EXPECT_NEAR(AngleX(Q(kLeftLowerArm)), 0.2f, 1e-3f) << "the upper arm's twist ends in the forearm";
    EXPECT_NEAR(AngleX(Q(kLeftHand)), 0.1f, 1e-3f) << "the forearm's own twist ends in the hand";
    EXPECT_NEAR(AngleX(Q(kLeftUpperLeg)), 0.4f, 1e-3f) << "fraction 1 keeps the twist";
    EXPECT_NEAR(AngleX(Q(kLeftLowerLeg)), 0.0f, 1e-3f);
}
