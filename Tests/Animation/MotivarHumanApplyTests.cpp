// The humanoid side of the apply pass: retargeting a pose onto humans of different proportions,
// the look-at limit, the goal stretch weight and the apply steps' bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/HumanApply.h"
#include "Runtime/Animation/motivar/HumanIK.h"
#include "Runtime/Animation/motivar/VectorMath.h"

using namespace motivar;

namespace
{
// The builder's human with a default pose: every bone boneLength above its parent, a little
// off to the side, so that limbs have length and the centre of mass is not at a node.
Human* PosedHuman(MotivarConstantBuilder& b, float boneLength, float scale)
{
    Human* human = b.MakeHuman();
    const uint32_t count = human->m_Skeleton->m_Count;
    std::vector<xform> pose(count);
    // Node 0 keeps its initial value. The remainders vary the sideways offsets from node to node:
    // with boneLength 0.3, node 4 gets (0.06, -0.3, 0.02) and node 5 gets (-0.06, -0.3, 0.04).
    for (uint32_t i = 1; i < count; ++i)
        pose[i].t = float4(0.03f * float(i % 5) - 0.06f, -boneLength, 0.02f * float(i % 3), 0.0f);
    SkeletonPose* defaultPose = b.New<SkeletonPose>();
    defaultPose->m_Count = count;
    defaultPose->m_X = b.Array(pose);
    human->m_SkeletonPose = defaultPose;
    human->m_Scale = scale;
    return human;
}

// Holds the three skeleton poses a solve works on and frees them on destruction. It keeps a
// reference to the allocator, which must therefore be declared before it.
struct HumanPoses
{
    HumanPoses(const Human& human, MotivarTestAllocator& allocator) : allocator(allocator)
    {
        for (SkeletonPose*& pose : poses)
            pose = CreateSkeletonPose(*human.m_Skeleton, allocator);
        // Only the first two poses are filled: the local one with the human's default pose, the
        // global one composed from that. A later change to the local pose does not reach the
        // global one by itself, and the scratch pose has no contents to rely on.
        SkeletonPoseCopy(*human.m_SkeletonPose, *poses[0]);
        SkeletonPoseComputeGlobal(*human.m_Skeleton, *poses[0], *poses[1]);
    }
    ~HumanPoses()
    {
        for (SkeletonPose* pose : poses)
            DestroySkeletonPose(pose, allocator);
    }
    SkeletonPose& Local() { return *poses[0]; }
    SkeletonPose& Global() { return *poses[1]; }
    SkeletonPose& Scratch() { return *poses[2]; }
    MotivarTestAllocator& allocator;
    SkeletonPose* poses[3];
};

float Length(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float4 Sub(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace

// Retargets one muscle pose onto two humans and reads it back in two ways: the bone rotations as
// muscle values, and the root as the centre of mass of the recomposed skeleton. Bone length and
// scale may change positions but not muscle values.
TEST(MotivarHumanRetarget, KeepsTheMuscleValuesOnHumansOfDifferentProportions)
{
    MotivarConstantBuilder b;
    HumanPose pose;
    HumanPoseInit(pose);
    // Gives the muscles differing values within plus or minus 0.6, so that a mixed-up index shows:
    // muscle 0 gets 0.177 and muscle 1 gets 0.546.
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        pose.m_DoFArray[j] = 0.6f * std::sin(1.7f * float(j) + 0.3f);
    pose.m_RootX.t = float4(0.1f, 0.9f, -0.2f, 0.0f);
    pose.m_RootX.q = math::NormalizeQuat(float4(0.05f, 0.2f, -0.1f, 1.0f));
    xform avatarX;
    avatarX.t = float4(3.0f, 0.0f, -1.0f, 0.0f);
    // About 45 degrees around y. The four numbers are not quite of unit length, hence the
    // normalization.
    avatarX.q = math::NormalizeQuat(float4(0.0f, 0.38f, 0.0f, 0.92f));

    struct Case
    {
        const char* name;
        float boneLength, scale;
    };
    for (const Case& c : {Case{"short", 0.3f, 1.0f}, Case{"tall and scaled", 0.45f, 1.3f}})
    {
        SCOPED_TRACE(c.name);
        const Human& human = *PosedHuman(b, c.boneLength, c.scale);
        MotivarTestAllocator allocator;
        HumanPoses poses(human, allocator);
        HumanPose out;
        HumanRetarget(human, pose, nullptr, avatarX, out, poses.Local(), poses.Global());

        // Each bone's rotation, read back as muscle values through its axes, is the pose's.
        int checked = 0;
        for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        {
            const float4 values = SkeletonGetDoF(*human.m_Skeleton, poses.Local(), human.m_HumanBoneIndex[bone]);
            const float lanes[3] = {values.x, values.y, values.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                const int32_t muscle = HumanBoneMuscleIndex(bone, axis);
                // A negative index means that this bone has no muscle on this axis, so there is
                // nothing to compare.
                if (muscle < 0)
                    continue;
                EXPECT_NEAR(lanes[axis], pose.m_DoFArray[muscle], 1e-4f) << "bone " << bone << " axis " << axis;
                ++checked;
            }
        }
        // Guards against a loop that passes because it skipped nearly everything.
        EXPECT_GT(checked, 40);

        // The root went into world space with the human scale, and composing the skeleton from it
        // puts the centre of mass back on it.
        const math::v4 expected = math::quatRotate(math::load(avatarX.q), _mm_mul_ps(math::load(pose.m_RootX.t), math::splat(c.scale)));
        const float4 e = math::store(expected);
        EXPECT_NEAR(out.m_RootX.t.x, avatarX.t.x + e.x, 1e-5f);
        EXPECT_NEAR(out.m_RootX.t.z, avatarX.t.z + e.z, 1e-5f);
        MotivarTestAllocator scratchAllocator;
        // Composed afresh from the local pose, so the check does not depend on the global pose
        // that HumanRetarget was handed.
        SkeletonPose* global = CreateSkeletonPose(*human.m_Skeleton, scratchAllocator);
        SkeletonPoseComputeGlobal(*human.m_Skeleton, poses.Local(), *global);
        const xform body = HumanComputeRootX(human, *global);
        EXPECT_NEAR(Length(Sub(body.t, out.m_RootX.t)), 0.0f, 1e-4f);
        DestroySkeletonPose(global, scratchAllocator);
    }
}

TEST(MotivarHumanIK, LookAtLimitTurnsATargetNinetyDegreesOffToFortyFive)
{
    struct Case
    {
        const char* name;
        float targetAngleDegrees, clamp, resultAngleDegrees, distanceRatio;
    };
    // In the first case the target lies 2 to the side and 0 ahead. The expected result is as far
    // ahead as it is aside, (2, 2), which is 45 degrees and a length of 2.828, or 1.414 times the
    // distance. Clamp 0.5 still allows the full 90 degrees.
    const Case cases[] = {
        {"90 degrees off at full clamp ends 45 degrees off, 1.414 times as far", 90.0f, 1.0f, 45.0f, 1.41421356f},
        {"straight ahead is left alone", 0.0f, 1.0f, 0.0f, 1.0f},
        {"within the allowed 90 degrees is left alone", 90.0f, 0.5f, 90.0f, 1.0f},
    };
    const float4 eye(1.0f, 2.0f, 3.0f, 0.0f);
    // The head turned 30 degrees about z: forward is minus y of that frame.
    const float half = 0.5f * 30.0f * 3.14159265f / 180.0f;
    const float4 head(0.0f, 0.0f, std::sin(half), std::cos(half));
    // For this head, forward is (0.5, -0.866, 0) and side is (0.866, 0.5, 0). Both lie in the xy
    // plane, which is why the targets below keep the eye's z.
    const float4 forward = math::store(math::quatRotate(math::load(head), math::set(0.0f, -1.0f, 0.0f, 0.0f)));
    const float4 side = math::store(math::quatRotate(math::load(head), math::set(1.0f, 0.0f, 0.0f, 0.0f)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float a = c.targetAngleDegrees * 3.14159265f / 180.0f, distance = 2.0f;
        const float4 target(eye.x + distance * (std::cos(a) * forward.x + std::sin(a) * side.x),
                            eye.y + distance * (std::cos(a) * forward.y + std::sin(a) * side.y), eye.z, 0.0f);
        const float4 limited = HumanLimitLookAt(eye, head, target, c.clamp);
        const float4 d = Sub(limited, eye);
        // Rounding can push the cosine just above 1 for a target straight ahead, and acos would
        // then return NaN. Forward has unit length, so dividing by the length of d is enough.
        const float angle = std::acos(std::min(1.0f, Dot(d, forward) / Length(d))) * 180.0f / 3.14159265f;
        EXPECT_NEAR(angle, c.resultAngleDegrees, 0.05f); // the runtime's square roots are estimates
        EXPECT_NEAR(Length(d) / distance, c.distanceRatio, 1e-4f);
        // The angle from acos has no sign, so a result mirrored to the other side would pass the
        // checks above. The small negative bound leaves room for rounding when the target is
        // straight ahead.
        EXPECT_GE(Dot(d, side), -1e-5f) << "towards the target's side";
    }
}

TEST(MotivarHumanIK, AGoalWeightAboveOneStretchesAsOneButSolvesWithItsWeight)
{
    MotivarConstantBuilder b;
    const Human& human = *PosedHuman(b, 0.4f, 1.0f);
    const int32_t upper = human.m_HumanBoneIndex[kLeftUpperLeg], lower = human.m_HumanBoneIndex[kLeftLowerLeg],
                  foot = human.m_HumanBoneIndex[kLeftFoot];
    // Thigh and shin are the lengths of the local translations of the lower leg and the foot.
    // Rotating a joint leaves them alone, so a change in them is stretch.
    struct Result
    {
        float thigh, shin;
        float4 topRotation;
    };
    // Each weight starts from the default pose with poses of its own, so the three results are
    // independent. The result is returned by value because the poses are freed when the lambda
    // ends.
    auto solve = [&](float weight) {
        MotivarTestAllocator allocator;
        HumanPoses poses(human, allocator);
        HumanPose pose;
        HumanPoseInit(pose);
        // Far below the foot: out of reach, so the leg stretches as far as it may.
        const float4 footAt = poses.Global().m_X[uint32_t(foot)].t;
        pose.m_GoalArray[0].m_X.t = float4(footAt.x + 0.3f, footAt.y - 3.0f, footAt.z, 0.0f);
        pose.m_GoalArray[0].m_WeightT = weight;
        HumanSolveIK(human, pose, poses.Local(), poses.Global(), poses.Scratch());
        return Result{Length(poses.Local().m_X[uint32_t(lower)].t), Length(poses.Local().m_X[uint32_t(foot)].t), poses.Local().m_X[uint32_t(upper)].q};
    };
    const float restThigh = Length(human.m_SkeletonPose->m_X[uint32_t(lower)].t);
    const Result half = solve(0.5f), one = solve(1.0f), more = solve(1.5f);
    EXPECT_GT(one.thigh, restThigh * 1.01f) << "out of reach, the leg stretches";
    EXPECT_LE(one.thigh, restThigh * (1.0f + human.m_LegStretch) + 1e-5f);
    EXPECT_LT(half.thigh, one.thigh);
    EXPECT_FLOAT_EQ(more.thigh, one.thigh) << "the stretch takes the weight clamped to 1";
    EXPECT_FLOAT_EQ(more.shin, one.shin);
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // of 1 means equal rotations; below 0.99999 they differ by more than about half a degree.
    const float same = std::fabs(math::lane0(math::dot4(math::load(more.topRotation), math::load(one.topRotation))));
    EXPECT_LT(same, 0.99999f) << "the solve takes 1.5 as given";
}

// Runs ApplyHumanIK twice on the same records, first with no weights set and then with a look-at
// weight. The order matters, since the first half compares against the untouched default pose.
TEST(MotivarHumanApply, WithoutWeightsTheIKStepCopiesTheFeetAndClearsButDoesNotSolve)
{
    MotivarConstantBuilder b;
    Human* human = PosedHuman(b, 0.3f, 1.0f);
    std::vector<int32_t> parents;
    // Gives the avatar's skeleton the same node count and parents as the human's.
    for (uint32_t i = 0; i < human->m_Skeleton->m_Count; ++i)
        parents.push_back(human->m_Skeleton->m_Node[i].m_ParentId);
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton(parents), human);
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(nullptr, 0, {})})});
    MotivarTestAllocator allocator;
    AvatarOutput* output = CreateAvatarOutput(*avatar, allocator);
    AvatarMemory memory;
    AvatarInput input;
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
    SkeletonPoseCopy(*human->m_SkeletonPose, *workspace->m_HumanSkeletonPose[0]);
    // A copy of one node other than the root, which the step does write. It is compared byte by
    // byte afterwards, so even a tiny change from a solve would show.
    const xform before = workspace->m_HumanSkeletonPose[0]->m_X[5];
    output->m_HumanPoseBase.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    output->m_HumanPoseBase.m_GoalArray[0].m_X.t = float4(-0.2f, 0.0f, 0.0f, 0.0f);
    output->m_HumanPoseBase.m_GoalArray[1].m_X.t = float4(0.2f, 0.0f, 0.0f, 0.0f);
    ApplyHumanIK(*avatar, input, *output, memory, *workspace, controller);
    EXPECT_EQ(workspace->m_HumanSkeletonPose[0]->m_X[0].t.y, 1.0f) << "the root goes into node 0";
    EXPECT_EQ(memory.m_LeftFootX.t.x, -0.2f);
    EXPECT_EQ(memory.m_RightFootX.t.x, 0.2f);
    EXPECT_EQ(std::memcmp(&workspace->m_HumanSkeletonPose[0]->m_X[5], &before, sizeof(xform)), 0) << "no solve without weights";

    // With a weight the solve runs once, and the weights are gone afterwards.
    output->m_HumanPoseBase.m_LookAtWeight = float4(0.0f, 0.0f, 1.0f, 0.0f);
    output->m_HumanPoseBase.m_LookAtPosition = float4(5.0f, 1.0f, 0.0f, 0.0f);
    ApplyHumanIK(*avatar, input, *output, memory, *workspace, controller);
    // The step itself clears the weight, so a caller has to set it again before each evaluation
    // that should solve.
    EXPECT_EQ(output->m_HumanPoseBase.m_LookAtWeight.z, 0.0f);
    const float4& headRotation = workspace->m_HumanSkeletonPose[0]->m_X[uint32_t(human->m_HumanBoneIndex[kHead])].q;
    // The w of a quaternion is the cosine of half its angle, so this asks for a head rotation of
    // more than about half a degree.
    EXPECT_LT(std::fabs(headRotation.w), 0.99999f) << "the head turned towards the target";

    DestroyAvatarWorkspace(workspace, allocator);
    DestroyAvatarOutput(output, allocator);
}
