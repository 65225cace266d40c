/*
 * Carries the evaluated human pose to the avatar skeleton in three steps that share the workspace
 * and m_HumanPoseBase. ApplyHumanPose retargets it into world space, leaves the local human pose
 * in m_HumanSkeletonPose[0] and saves the avatar pose in m_BodySkeletonPose[0]. ApplyHumanIK pulls
 * that human pose toward the goals, and ApplyHumanToAvatar writes a copy of it over the saved
 * avatar pose. They have to run in that order, and entries 1 and 2 of m_HumanSkeletonPose serve as
 * scratch along the way.
 */
#include "Runtime/Animation/motivar/HumanApply.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Animation/motivar/FootGoals.h"
#include "Runtime/Animation/motivar/Human.h"
#include "Runtime/Animation/motivar/HumanIK.h"
#include "Runtime/Animation/motivar/HumanTwist.h"
#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
namespace
{
using namespace math;

// Channel-mask bits the write-back sets: translation and rotation animated.
const uint32_t kTranslationRotationBits = 0x000F7000u;

// Touches the position only: at scale 0.5 a height of 1 becomes 0.5, while rotation and scale pass
// through.
xform ScaleTranslation(const xform& x, float scale)
{
    xform r = x;
    r.t = store(_mm_mul_ps(load(x.t), splat(scale)));
    return r;
}

// A single positive weight is enough; with none, ApplyHumanIK skips both the global pose and the
// solve.
bool NeedsSolve(const HumanPose& pose)
{
    if (pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f || pose.m_LookAtWeight.w > 0.0f)
        return true;
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f)
            return true;
    return false;
}

// Returns 0 for a foot without a node or axes, which makes the ankle offset in HumanRetarget
// vanish.
float FootAxesLength(const Human& human, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    const Skeleton& skeleton = *human.m_Skeleton;
    if (node < 0 || uint32_t(node) >= skeleton.m_Count)
        return 0.0f;
    const int32_t axes = skeleton.m_Node[uint32_t(node)].m_AxesId;
    return axes >= 0 && uint32_t(axes) < skeleton.m_AxesCount ? skeleton.m_AxesArray[uint32_t(axes)].m_Length : 0.0f;
}

// Leaves the destination's root and goals alone, because HumanRetarget has already put them in
// world space.
void CopyBodyAndFingerMuscles(HumanPose& destination, const HumanPose& source)
{
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), destination.m_DoFArray);
    std::copy(std::begin(source.m_LeftHandPose.m_DoFArray), std::end(source.m_LeftHandPose.m_DoFArray), destination.m_LeftHandPose.m_DoFArray);
    std::copy(std::begin(source.m_RightHandPose.m_DoFArray), std::end(source.m_RightHandPose.m_DoFArray), destination.m_RightHandPose.m_DoFArray);
}
} // namespace

// Takes two passes when there is a second pose. The first applies the muscles of pose to find how
// the hips sit relative to the body frame; the second overwrites the rotations with the muscles of
// secondPose, while the hips keep the place found first.
void HumanRetarget(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX, HumanPose& outPose,
                   SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    HumanPoseCopy(outPose, pose);
    // The root is scaled before avatarX places it, otherwise the avatar's own position would be
    // scaled too.
    outPose.m_RootX = avatarX * ScaleTranslation(outPose.m_RootX, human.m_Scale);

    const HumanPose& goalSource = secondPose ? *secondPose : pose;
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
    {
        xform goal = avatarX * ScaleTranslation(goalSource.m_GoalArray[k].m_X, human.m_Scale);
        if (k < 2)
        {
            // The goal stands at the ankle; the foot's axes length back along its own x axis.
            const float length = FootAxesLength(human, k == 0 ? kLeftFoot : kRightFoot);
            const X4 g = load(goal);
            goal.t = store(_mm_add_ps(g.t, quatRotate(g.q, _mm_mul_ps(g.s, set(-length, 0.0f, 0.0f, 0.0f)))));
        }
        outPose.m_GoalArray[k].m_X = goal;
    }

    // Muscles set rotations only, so translations and scales have to come from the default pose.
    if (human.m_SkeletonPose)
        SkeletonPoseCopy(*human.m_SkeletonPose, localPose);
    HumanFixMissingBones(human, outPose);
    HumanPoseToSkeletonPose(human, outPose, localPose);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    const xform body = HumanComputeRootX(human, globalPose);
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    // Storing the hips relative to the body frame cancels the default placement: once node 0 holds
    // m_RootX, the body frame measured here lands exactly on it.
    if (hips >= 0 && uint32_t(hips) < localPose.m_Count)
        localPose.m_X[uint32_t(hips)] = InverseMul(body, globalPose.m_X[uint32_t(hips)]);

    if (secondPose)
    {
        CopyBodyAndFingerMuscles(outPose, *secondPose);
        HumanFixMissingBones(human, outPose);
        HumanPoseToSkeletonPose(human, outPose, localPose);
    }
    if (localPose.m_Count > 0)
        localPose.m_X[0] = outPose.m_RootX;
}

void ApplyHumanPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                    const ControllerConstant* controller)
{
    const Human* human = AvatarHuman(avatar);
    if (!controller || !human)
        return;
    const xform x = memory.m_AvatarX;
    HumanPose second;
    const bool hasSecond = controller->m_LayerCount >= 2;
    // HumanRetarget writes m_HumanPoseBase while it still reads the second pose, so it needs a
    // copy.
    if (hasSecond)
        HumanPoseCopy(second, output.m_HumanPoseBase);
    HumanRetarget(*human, output.m_HumanPose, hasSecond ? &second : nullptr, x, output.m_HumanPoseBase, *workspace.m_HumanSkeletonPose[0],
                  *workspace.m_HumanSkeletonPose[1]);
    // Comes after the retarget, because the spacing moves goals that must already be in world
    // space.
    if (workspace.m_IKOnFeet)
    {
        HumanSetFootGoal(true, avatar, input, memory, workspace, output);
        HumanSetFootGoal(false, avatar, input, memory, workspace, output);
    }
    SkeletonPoseCopy(*output.m_SkeletonPose, *workspace.m_BodySkeletonPose[0]);
}

void ApplyHumanIK(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  const ControllerConstant* controller)
{
    const Human* human = AvatarHuman(avatar);
    if (!controller || !human)
        return;
    HumanPose& pose = output.m_HumanPoseBase;
    SkeletonPose& local = *workspace.m_HumanSkeletonPose[0];
    // Taken from the pose again, so a root changed there since the retarget still reaches the
    // solve.
    if (local.m_Count > 0)
        local.m_X[0] = pose.m_RootX;
    if (NeedsSolve(pose))
    {
        // Entry 1 was left at the default placement by HumanRetarget, so the world transforms are
        // computed afresh.
        SkeletonPoseComputeGlobal(*human->m_Skeleton, local, *workspace.m_HumanSkeletonPose[1]);
        HumanSolveIK(*human, pose, local, *workspace.m_HumanSkeletonPose[1], *workspace.m_HumanSkeletonPose[2]);
    }
    // Stored with or without a solve: these are the goals asked for, not where the feet ended up.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    // Weights are used up by one run; a goal acts again only when its weight is set again.
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0.0f;
}

void ApplyHumanToAvatar(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                        const ControllerConstant*)
{
    const Human* human = AvatarHuman(avatar);
    if (!human || !avatar.m_AvatarSkeleton || avatar.m_HumanSkeletonIndexCount == 0)
        return;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    const Skeleton& humanSkeleton = *human->m_Skeleton;
    SkeletonPose& humanLocal = *workspace.m_HumanSkeletonPose[1];
    // Works on a copy, so the twist and the moved hips leave entry 0 as the solve made it.
    SkeletonPoseCopy(*workspace.m_HumanSkeletonPose[0], humanLocal);
    HumanTwistSolve(*human, humanLocal, *workspace.m_HumanSkeletonPose[2]);

    SkeletonPose& pose = *output.m_SkeletonPose;
    SkeletonPoseCopy(*workspace.m_BodySkeletonPose[0], pose);
    if (pose.m_Count == 0 || humanLocal.m_Count < 2)
        return;
    pose.m_X[0] = memory.m_AvatarX * pose.m_X[0];

    const int32_t* table = avatar.m_HumanSkeletonIndexArray.Get();
    const int32_t r = table[0];
    // The hips are put under the avatar node that stands for the human root, through world space.
    SkeletonPoseComputeGlobalChain(avatarSkeleton, pose, pose, r, 0);
    SkeletonPoseComputeGlobalChain(humanSkeleton, humanLocal, humanLocal, 1, 1);
    // Node 1 is in world space at this point, so exchanging its parent for node r and going back
    // to local keeps the hips where they were.
    humanLocal.m_X[0] = pose.m_X[uint32_t(r)];
    SkeletonPoseComputeLocalChain(avatarSkeleton, pose, pose, r, 0);
    SkeletonPoseComputeLocalChain(humanSkeleton, humanLocal, humanLocal, 1, 1);
    // The copy below writes node 0 onto r, so node 0 must hold r's local transform again; r then
    // comes out unchanged.
    humanLocal.m_X[0] = pose.m_X[uint32_t(r)];
    const uint32_t count = std::min(avatar.m_HumanSkeletonIndexCount, humanLocal.m_Count);
    SkeletonPoseCopyToIndices(humanLocal, pose, count, table);

    uint32_t* masks = workspace.m_ChannelMasks;
    if (count >= 2)
        SkeletonMarkAncestors(avatarSkeleton, masks, table[1], 0, kTranslationRotationBits);
    for (uint32_t i = 2; i < count; ++i)
        masks[table[i]] |= kTranslationRotationBits;
}
} // namespace motivar
