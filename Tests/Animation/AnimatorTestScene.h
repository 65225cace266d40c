// Test scene for the Animator: a hierarchy of GameObjects, test-only avatar and controller assets
// over constants of the test builder, and AnimationClips that carry a runtime clip constant.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AnimationTestScene.h"
#include "AnimatorTestAssets.h"
#include "MotivarConstantBuilder.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/ClipMuscleConstantTransfer.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Utilities/JobScheduler.h"

namespace animatortest
{
using animtest::ClipPtr;

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct ObjectDeleter
{
    void operator()(Object* object) const { DestroySingleObject(object); }
};

inline std::vector<uint8_t> WriteClip(AnimationClip& clip)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        clip.Transfer(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> WriteConstant(motivar::ClipMuscleConstant& constant, motivar::memory::Allocator& allocator)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        TransferClipMuscleConstant(transfer, constant, allocator);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// An AnimationClip holding constant as its runtime clip constant: the clip's stored form with
// the constant's stream in place of the default one, read back. human marks it a human clip.
inline ClipPtr ClipWithConstant(const char* name, motivar::ClipMuscleConstant* constant, motivar::memory::Allocator& allocator, bool human = false)
{
    ClipPtr source(Produce<AnimationClip>());
    source->SetName(name);
    std::vector<uint8_t> bytes = WriteClip(*source);
    if (constant)
    {
        const std::vector<uint8_t> plain = WriteConstant(*const_cast<motivar::ClipMuscleConstant*>(source->GetMuscleClip()), allocator);
        const std::vector<uint8_t> replaced = WriteConstant(*constant, allocator);
        auto at = std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end());
        EXPECT_NE(at, bytes.end());
        const long offset = long(at - bytes.begin());
        bytes.erase(bytes.begin() + offset, bytes.begin() + offset + long(plain.size()));
        bytes.insert(bytes.begin() + offset, replaced.begin(), replaced.end());
    }
    if (human)
    {
        // The animation type follows the name (a length word and the characters, aligned to 4).
        const size_t at = 4 + ((std::strlen(name) + 3) & ~size_t(3));
        const int32_t type = 3;
        std::memcpy(&bytes[at], &type, 4);
    }
    ClipPtr clip(Produce<AnimationClip>());
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    clip->Transfer(transfer);
    EXPECT_FALSE(transfer.HasFailed());
    transfer.End();
    EXPECT_EQ(clip->IsHumanClip(), human);
    return clip;
}

// Curve c of the clip drives the channel attributes[c] ("PositionX" ...) of the node named nodes[c]
// ("" for the root, whose path hash is 0).
inline void BindCurves(motivar::ClipMuscleConstant& constant, const std::vector<std::string>& nodes, const std::vector<const char*>& attributes)
{
    motivar::ValueArrayConstant& binding = *constant.m_Clip->m_Binding;
    for (uint32_t c = 0; c < binding.m_Count && c < nodes.size(); ++c)
    {
        binding.m_ValueArray[c].m_ID = motivar::ComputeNameId(attributes[c]);
        binding.m_ValueArray[c].m_TypeID = nodes[c].empty() ? 0 : motivar::ComputeNameId(nodes[c].c_str());
    }
}

inline std::vector<uint32_t> NodeIds(const std::vector<std::string>& names)
{
    std::vector<uint32_t> ids;
    for (const std::string& name : names)
        ids.push_back(motivar::ComputeNameId(name.c_str()));
    return ids;
}

// Scheduler of the Animator passes for one scope; 0 workers runs every job on the main thread.
class ScopedAnimatorScheduler
{
public:
    explicit ScopedAnimatorScheduler(int workers) : m_Scheduler(workers, 4) { GetAnimatorManager()->SetSchedulerForTests(&m_Scheduler); }
    ~ScopedAnimatorScheduler() { GetAnimatorManager()->SetSchedulerForTests(nullptr); }

private:
    JobScheduler m_Scheduler;
};

class AnimatorScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Avatar.reset(Produce<Avatar>());
        m_Controller.reset(Produce<AnimatorController>());
    }
    void TearDown() override
    {
        for (Transform* root : m_Roots)
            DestroyObjectHighLevel(root->GetGameObject(), true);
        m_Roots.clear();
        m_Clips.clear();
        m_Controller.reset();
        m_Avatar.reset();
    }

    // A chain of objects named names[0] / names[1] / ...; the first is a new root.
    std::vector<Transform*> Chain(const std::vector<std::string>& names, Transform* parent = nullptr)
    {
        std::vector<Transform*> chain;
        for (const std::string& name : names)
            chain.push_back(animtest::MakeObject(name.c_str(), chain.empty() ? parent : chain.back()));
        if (!parent)
            m_Roots.push_back(chain.front());
        return chain;
    }
    Animator* AddAnimator(Transform& transform, Avatar* avatar, AnimatorController* controller)
    {
        Animator* animator = static_cast<Animator*>(AddComponent(*transform.GetGameObject(), Animator::GetClassIDStatic()));
        animator->SetCullingMode(0);
        animator->SetAvatar(PPtr<::Avatar>(avatar));
        animator->SetController(PPtr<::AnimatorController>(controller));
        return animator;
    }
    AnimationClip* AddClip(ClipPtr clip)
    {
        m_Clips.push_back(std::move(clip));
        return m_Clips.back().get();
    }

    MotivarConstantBuilder b;
    std::unique_ptr<Avatar, ObjectDeleter> m_Avatar;
    std::unique_ptr<AnimatorController, ObjectDeleter> m_Controller;
    std::vector<ClipPtr> m_Clips;
    std::vector<Transform*> m_Roots;
};
} // namespace animatortest
