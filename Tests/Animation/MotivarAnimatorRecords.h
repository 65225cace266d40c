// Test-only holder of every runtime record of one Animator, made from its constants in the order
// the Animator makes them and destroyed in the order it clears them.
#pragma once

#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"

// Constructing it gives a full set of records ready for evaluation; destruction hands them back to
// the same allocator, which is held by reference and must outlive this object.
struct MotivarAnimatorRecords
{
    MotivarAnimatorRecords(const motivar::ControllerConstant& controller, const motivar::AvatarConstant& avatar, motivar::memory::Allocator& a)
        : allocator(a)
    {
        using namespace motivar;
        input = CreateAvatarInput(avatar, a);
        output = CreateAvatarOutput(avatar, a);
        memory = CreateAvatarMemory(avatar, a);
        workspace = CreateAvatarWorkspace(avatar, a);
        // The controller's workspace is a separate creation hung into the avatar's by hand, so the
        // destructor has to free it separately too.
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(controller, avatar, a);
        controllerMemory = CreateControllerMemory(controller, avatar, a);
        // The avatar's memory and the member point at one tree; it is freed once, through the
        // member.
        memory->m_ControllerMemory = controllerMemory;
        clips = CreateAnimatorClipTable(controller, a);
        clipMemories = CreateAnimatorClipMemoryTable(controller, a);
    }
    ~MotivarAnimatorRecords()
    {
        using namespace motivar;
        DestroyAnimatorClipMemoryTable(clipMemories, allocator);
        DestroyAnimatorClipTable(clips, allocator);
        DestroyControllerMemory(controllerMemory, allocator);
        // Must come before the avatar's workspace goes, as the pointer is read from there.
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarInput(input, allocator);
    }
    // A copy would hold the same pointers and destroy the records a second time.
    MotivarAnimatorRecords(const MotivarAnimatorRecords&) = delete;
    MotivarAnimatorRecords& operator=(const MotivarAnimatorRecords&) = delete;

    motivar::memory::Allocator& allocator;
    motivar::AvatarInput* input;
    motivar::AvatarOutput* output;
    motivar::AvatarMemory* memory; // its controller memory is the separately made tree
    motivar::AvatarWorkspace* workspace;
    motivar::ControllerMemory* controllerMemory;
    motivar::AnimatorClipTable* clips;
    motivar::AnimatorClipMemoryTable* clipMemories;
};
