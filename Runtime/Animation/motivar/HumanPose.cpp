/*
 * Sets up, copies, masks and clears human poses, and turns a hand's muscle values into finger bone
 * rotations. A pose from CreateHumanPose has already been through HumanPoseInit and goes back
 * through DestroyHumanPose with the same allocator. HumanPoseCopyMasked hands a full mask on to
 * HumanPoseCopy; otherwise it decides part by part between the source's value and a neutral one.
 * Look-at data, goal weights and the hands' scalars are written by the initialisers alone, so they
 * survive a copy.
 */
#include "Runtime/Animation/motivar/HumanPose.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
HumanPose* HumanPoseInit(HumanPose& pose)
{
    pose.m_RootX = xform();
    pose.m_LookAtPosition = float4();
    pose.m_LookAtWeight = float4();
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = xform();
        goal.m_WeightT = goal.m_WeightR = 0.0f;
    }
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    return &pose;
}

HumanPose* CreateHumanPose(memory::Allocator& allocator)
{
    // Construct may give null, as when a fixed buffer is full; the caller then gets null and
    // nothing is initialised.
    HumanPose* pose = allocator.Construct<HumanPose>(16);
    return pose ? HumanPoseInit(*pose) : nullptr;
}

void DestroyHumanPose(HumanPose* pose, memory::Allocator& allocator)
{
    allocator.Deallocate(pose);
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source)
{
    destination.m_RootX = source.m_RootX;
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        destination.m_GoalArray[k].m_X = source.m_GoalArray[k].m_X;
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), destination.m_DoFArray);
    CopyHandMuscles(source.m_LeftHandPose, destination.m_LeftHandPose);
    CopyHandMuscles(source.m_RightHandPose, destination.m_RightHandPose);
}

// A part the mask leaves out is reset, not kept: its muscles become 0 and its transform a default
// xform. The masked blends in PoseBlend.cpp differ here, as they leave such parts of the output
// alone.
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (mask.IsFull())
    {
        HumanPoseCopy(destination, source);
        return;
    }
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        destination.m_DoFArray[j] = mask.Test(kMaskDoFStartBit + j) ? source.m_DoFArray[j] : 0.0f;
    const HandPose* from[2] = {&source.m_LeftHandPose, &source.m_RightHandPose};
    HandPose* to[2] = {&destination.m_LeftHandPose, &destination.m_RightHandPose};
    // Indexing by h relies on the right hand's bit directly following the left's, 57 then 58.
    for (int h = 0; h < 2; ++h)
    {
        if (mask.Test(kMaskLeftHandBit + h))
            CopyHandMuscles(*from[h], *to[h]);
        else
            std::fill(std::begin(to[h]->m_DoFArray), std::end(to[h]->m_DoFArray), 0.0f);
    }
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        destination.m_GoalArray[k].m_X = mask.Test(kMaskGoalStartBit + k) ? source.m_GoalArray[k].m_X : xform();
    destination.m_RootX = mask.Test(kMaskRootBit) ? source.m_RootX : xform();
}

void HumanPoseClearMuscles(HumanPose& pose)
{
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    std::fill(std::begin(pose.m_LeftHandPose.m_DoFArray), std::end(pose.m_LeftHandPose.m_DoFArray), 0.0f);
    std::fill(std::begin(pose.m_RightHandPose.m_DoFArray), std::end(pose.m_RightHandPose.m_DoFArray), 0.0f);
}

bool HumanPoseMaskHasLegs(const HumanPoseMask& mask)
{
    // Body muscle j sits at bit 1 + j, so leg muscles 18 to 33 are bits 19 to 34. The run crosses
    // from the first mask word into the second at bit 32, which Test handles.
    for (uint32_t bit = 19; bit <= 34; ++bit)
        if (!mask.Test(bit))
            return false;
    return true;
}

float4 HumanGoalAxis(int32_t goal)
{
    // 0x3F3504F7, a hair above the correctly rounded square root of one half.
    static const float kHalfRoot = [] {
        const uint32_t bits = 0x3F3504F7u;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }();
    static const float4 kAxes[4] = {
        float4(0.5f, -0.5f, 0.5f, 0.5f),
        float4(0.5f, -0.5f, 0.5f, 0.5f),
        float4(kHalfRoot, 0.0f, kHalfRoot, 0.0f),
        float4(0.0f, kHalfRoot, 0.0f, kHalfRoot),
    };
    // The index is not checked, so goal must be 0 to 3.
    return kAxes[goal];
}

HandPose* InitHandPose(HandPose& pose)
{
    pose.m_GrabX = xform();
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 0.0f;
    return &pose;
}

void CopyHandMuscles(const HandPose& source, HandPose& destination)
{
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), destination.m_DoFArray);
}

void HandPoseToSkeleton(const int32_t* boneIndices, const Skeleton& skeleton, SkeletonPose& localPose, const HandPose& hand)
{
    // Per finger: proximal bend and spread, intermediate bend, distal bend.
    static const int kBendOffset[3] = {0, 2, 3};
    for (int finger = 0; finger < 5; ++finger)
        for (int phalanx = 0; phalanx < 3; ++phalanx)
        {
            // Each finger has three bones but four muscles. For finger 2 the bones are entries 6,
            // 7 and 8; its muscles are 8 (proximal bend), 9 (spread), 10 and 11 (the other two
            // bends).
            const int32_t bone = boneIndices[3 * finger + phalanx];
            if (bone < 0)
                continue;
            const float spread = phalanx == 0 ? hand.m_DoFArray[4 * finger + 1] : 0.0f;
            const float bend = hand.m_DoFArray[4 * finger + kBendOffset[phalanx]];
            // Lane x is the twist, which stays 0 for fingers.
            SkeletonSetDoF(skeleton, localPose, float4(0.0f, spread, bend, 0.0f), bone);
        }
}
} // namespace motivar
