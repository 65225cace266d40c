// Operations every producer and consumer of human poses shares (initialisation, copies, masks,
// the goal axes) and the hand pose operations that drive finger bones from finger muscles.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Animation/motivar/Skeleton.h"

namespace motivar
{
namespace memory { class Allocator; }

// Which parts of a HumanPose an operation touches: bit 0 the root, 1 + j body muscle j, 53 + k
// the transform of goal k, 57 the left hand's fingers, 58 the right hand's.
struct HumanPoseMask
{
    uint32_t word[2] = {0xFFFFFFFFu, 0x07FFFFFFu};

    bool Test(uint32_t bit) const { return (word[bit / 32] >> (bit % 32)) & 1u; }
    void Set(uint32_t bit, bool on)
    {
        if (on)
            word[bit / 32] |= 1u << (bit % 32);
        else
            word[bit / 32] &= ~(1u << (bit % 32));
    }
    bool IsFull() const { return word[0] == 0xFFFFFFFFu && word[1] == 0x07FFFFFFu; }
};

enum
{
    kMaskRootBit = 0,
    kMaskDoFStartBit = 1,
    kMaskGoalStartBit = 53,
    kMaskLeftHandBit = 57,
    kMaskRightHandBit = 58,
};

HumanPose* HumanPoseInit(HumanPose& pose);
HumanPose* CreateHumanPose(memory::Allocator& allocator);
void DestroyHumanPose(HumanPose* pose, memory::Allocator& allocator);
// Root, goal transforms and all muscles; never look-at, goal weights, grab transforms or hand scalars.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source);
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseClearMuscles(HumanPose& pose);
// True when the mask selects every leg muscle (values 18..33).
bool HumanPoseMaskHasLegs(const HumanPoseMask& mask);
// The fixed axis rotation of goal 0..3.
float4 HumanGoalAxis(int32_t goal);

HandPose* InitHandPose(HandPose& pose);
void CopyHandMuscles(const HandPose& source, HandPose& destination);
// boneIndices: 15 skeleton nodes (three phalanges per finger), -1 for a missing bone.
void HandPoseToSkeleton(const int32_t* boneIndices, const Skeleton& skeleton, SkeletonPose& localPose, const HandPose& hand);
} // namespace motivar
