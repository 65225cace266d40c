// Create and destroy functions of an Animator's runtime records, made from its avatar and
// controller constants through the Animator's allocator. Destroy functions accept null. Every
// record reachable by offset pointer from the avatar memory tree must come from the same
// allocator so that the offsets stay within their 32 bits; the links are checked as they are made.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"

namespace motivar
{
namespace memory { class Allocator; }

AvatarInput* CreateAvatarInput(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// Its controller workspace pointer stays null; the caller hangs one on.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar, memory::Allocator& allocator);
// Leaves the SkeletonMask records of m_LayerSkeletonMask to their owner.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
MotionBlendBuffers* CreateMotionBlendBuffers(uint32_t capacity, const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyMotionBlendBuffers(MotionBlendBuffers* buffers, memory::Allocator& allocator);

// Clips of one layer: over every state of its state machine, the motion count of its motion set.
uint32_t CountLayerClips(const ControllerConstant& controller, uint32_t layer);
// The motion capacity of the blend buffers: twice the largest number of leaves any blend tree of
// the controller weights at once, at least 2.
uint32_t ComputeMotionCapacity(const ControllerConstant& controller);

// The per-layer arrays start zeroed; the Animator fills them when it binds its clips.
AnimatorClipTable* CreateAnimatorClipTable(const ControllerConstant& controller, memory::Allocator& allocator);
void DestroyAnimatorClipTable(AnimatorClipTable* table, memory::Allocator& allocator);
AnimatorClipMemoryTable* CreateAnimatorClipMemoryTable(const ControllerConstant& controller, memory::Allocator& allocator);
void DestroyAnimatorClipMemoryTable(AnimatorClipMemoryTable* table, memory::Allocator& allocator);
} // namespace motivar
