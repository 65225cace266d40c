// Animators inside the player loop: a three-node generic Animator and a humanoid driven by the
// test-only assets for 120 frames. The generic one's bones and root are checked every frame
// against the blend of its clips' samples, computed here from the clips' key values; the
// humanoid's muscle values, read back from the rotations written into its Transforms, against
// its clip's keys. The final state of both must be bit for bit the same whatever the number of
// job workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AnimatorTestScene.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/Human.h"
#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/StateMachine.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/TestSupport/ManualClock.h"

using namespace animatortest;
using namespace motivar;

namespace
{
const double kFrameTime = 1.0 / 128.0;
const int kFrames = 120;
const std::vector<std::string> kNames = {"Root", "Upper", "Lower"};

// FNV-1a over the bytes of the values.
struct Hash
{
    uint64_t value = 1469598103934665603ull;
    void Add(const void* data, size_t size)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void Add(Transform& t)
    {
        const Vector3f p = t.GetLocalPosition(), s = t.GetLocalScale();
        const Quaternionf q = t.GetLocalRotation();
        Add(&p, sizeof(p)), Add(&q, sizeof(q)), Add(&s, sizeof(s));
    }
};

class AnimatorPlayerLoop : public AnimatorScene
{
protected:
    void SetUp() override
    {
        AnimatorScene::SetUp();
        m_PreviousTime = GetGameManagerIfExists(kTimeManager);
        m_Time = Produce<TimeManager>();
        SetGameManager(kTimeManager, m_Time);
        m_Time->SetTimeScale(1.0f);
        m_Time->ResetTime();
        for (int frame = 0; frame < 3; ++frame)
            Tick();
        ResetPlayerLoopSteps();
        PlayerLoopSteps& steps = GetPlayerLoopSteps();
        steps.animatorFixedUpdateEvaluate = &AnimatorFixedUpdateEvaluateStep;
        steps.animatorFixedUpdateApply = &AnimatorFixedUpdateApplyStep;
        steps.animatorUpdateEvaluate = &AnimatorUpdateEvaluateStep;
        steps.animatorUpdateApply = &AnimatorUpdateApplyStep;
    }
    void TearDown() override
    {
        ResetPlayerLoopSteps();
        AnimatorScene::TearDown();
        SetGameManager(kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
    }
    void Tick()
    {
        m_Clock.Advance(kFrameTime);
        m_Time->Update();
    }
    void Frame()
    {
        m_Clock.Advance(kFrameTime);
        PlayerLoop();
    }

    // Generic: clips A (Upper x 0 -> 1, Lower z 0 -> -2, root z 0 -> 3) and B (Upper x 2, Lower z
    // 4 -> 0, root z 0 -> 1) over one second, blended 0.75 / 0.25 by a 1D tree.
    Animator* Generic()
    {
        m_Generic = Chain(kNames);
        ClipMuscleConstant* a = b.DenseClip({{0.0f, 0.0f, 0.0f}, {1.0f, -2.0f, 3.0f}}, 1.0f);
        ClipMuscleConstant* c = b.DenseClip({{2.0f, 4.0f, 0.0f}, {2.0f, 0.0f, 1.0f}}, 1.0f);
        for (ClipMuscleConstant* clip : {a, c})
            BindCurves(*clip, {"Upper", "Lower", ""}, {"PositionX", "PositionZ", "PositionZ"});
        AnimationClip* clipA = AddClip(ClipWithConstant("A", a, b.Allocator()));
        AnimationClip* clipB = AddClip(ClipWithConstant("B", c, b.Allocator()));
        xform up;
        up.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
        m_Avatar->Set(b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}, NodeIds(kNames)), nullptr, -1, {xform(), up, up}), kNames);
        BlendTreeConstant* tree = b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f});
        ControllerConstant* controller =
            b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(tree, 0, {})})}, b.MakeParameters({{"Blend", kFloatType}}));
        controller->m_DefaultValues->m_FloatValues[0] = 0.25f;
        m_Controller->Set(controller, {PPtr<AnimationClip>(clipA), PPtr<AnimationClip>(clipB)});
        return AddAnimator(*m_Generic[0], m_Avatar.get(), m_Controller.get());
    }

    // Humanoid of the test builder's shape, every node a Transform below the root, driven by a
    // human clip turning two muscles from 0 to 0.5: body values 0 (the spine's z) and 5 (the
    // chest's x).
    Animator* Humanoid()
    {
        Human* human = b.MakeHuman();
        m_Human = human;
        const uint32_t nodes = human->m_Skeleton->m_Count;
        std::vector<int32_t> parents;
        std::vector<std::string> names;
        std::vector<xform> pose(nodes);
        for (uint32_t i = 0; i < nodes; ++i)
        {
            parents.push_back(human->m_Skeleton->m_Node[i].m_ParentId);
            names.push_back(i == 0 ? "Body" : "Bone" + std::to_string(i));
            if (i > 0)
                pose[i].t = float4(0.0f, 0.1f, 0.0f, 0.0f);
        }
        AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton(parents, NodeIds(names)), human, -1, pose);
        std::vector<int32_t> table;
        for (uint32_t i = 0; i < nodes; ++i)
            table.push_back(int32_t(i));
        avatar->m_HumanSkeletonIndexCount = nodes;
        avatar->m_HumanSkeletonIndexArray = b.Array(table);
        human->m_SkeletonPose = avatar->m_DefaultPose.Get();
        m_Humanoid = Chain({"Body"});
        std::vector<Transform*> byNode{m_Humanoid[0]};
        for (uint32_t i = 1; i < nodes; ++i)
            byNode.push_back(animtest::MakeObject(names[i].c_str(), byNode[size_t(parents[i])]));
        m_Humanoid = byNode;

        ClipMuscleConstant* walk = b.DenseClip({{0.0f, 0.0f}, {0.5f, 0.5f}}, 1.0f);
        walk->m_IndexArray[kBodyDoFSlot + 0] = 0;
        walk->m_IndexArray[kBodyDoFSlot + 5] = 1;
        AnimationClip* clip = AddClip(ClipWithConstant("Walk", walk, b.Allocator(), true));
        m_HumanAvatar.reset(Produce<Avatar>());
        m_HumanController.reset(Produce<AnimatorController>());
        m_HumanAvatar->Set(avatar, names);
        BlendTreeConstant* tree = b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f});
        m_HumanController->Set(b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(tree, 0, {})})}, b.MakeParameters({{"Blend", kFloatType}})),
                               {PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)});
        return AddAnimator(*m_Humanoid[0], m_HumanAvatar.get(), m_HumanController.get());
    }

    // The muscle values of every body bone but the hips, read back from the local rotations the
    // Animator wrote into the humanoid's Transforms, against the clip's keys at time t.
    void ExpectHumanoidMuscles(SkeletonPose& local, float t, int frame)
    {
        const Skeleton& skeleton = *m_Human->m_Skeleton;
        for (uint32_t i = 0; i < local.m_Count; ++i)
        {
            const Quaternionf q = m_Humanoid[i]->GetLocalRotation();
            local.m_X[i].q = float4(q.x, q.y, q.z, q.w);
        }
        const float walked = 0.5f * t;
        for (int32_t bone = kLeftUpperLeg; bone < kHumanBoneCount; ++bone)
        {
            const float4 expected = bone == kSpine ? float4(0.0f, 0.0f, walked, 0.0f) : bone == kChest ? float4(walked, 0.0f, 0.0f, 0.0f) : float4(0.0f, 0.0f, 0.0f, 0.0f);
            const float4 dof = SkeletonGetDoF(skeleton, local, m_Human->m_HumanBoneIndex[bone]);
            EXPECT_NEAR(dof.x, expected.x, 1e-5f) << "bone " << bone << ", frame " << frame;
            EXPECT_NEAR(dof.y, expected.y, 1e-5f) << "bone " << bone << ", frame " << frame;
            EXPECT_NEAR(dof.z, expected.z, 1e-5f) << "bone " << bone << ", frame " << frame;
        }
    }

    // Runs both for the frames at the given worker count; checks both every frame.
    uint64_t Run(int workers)
    {
        ScopedAnimatorScheduler scheduler(workers);
        Animator* generic = Generic();
        Animator* humanoid = Humanoid();
        SkeletonPose* humanoidLocal = CreateSkeletonPose(*m_Human->m_Skeleton, b.Allocator());
        for (int frame = 1; frame <= kFrames; ++frame)
        {
            Frame();
            EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), float(kFrameTime));
            const StateMachineOutput& machine = *generic->GetAvatarWorkspace()->m_ControllerWorkspace->m_StateMachineOutput[0];
            // The clips' keys: A and B are sampled at the state's time (clamped to their one second).
            const float t = std::min(std::max(machine.m_Left.m_Time, 0.0f), 1.0f);
            const float wA = 0.75f, wB = 0.25f;
            if (frame == 1 || frame == kFrames)
                SCOPED_TRACE(frame);
            EXPECT_NEAR(m_Generic[1]->GetLocalPosition().x, wA * t + wB * 2.0f, 1e-5f) << frame;
            EXPECT_NEAR(m_Generic[2]->GetLocalPosition().z, wA * (-2.0f * t) + wB * (4.0f - 4.0f * t), 1e-5f) << frame;
            EXPECT_NEAR(m_Generic[1]->GetLocalPosition().y, 1.0f, 1e-6f) << "unanimated lanes keep the avatar's default";
            EXPECT_NEAR(m_Generic[0]->GetPosition().z, wA * 3.0f * t + wB * t, 1e-5f) << "root motion moves the GameObject, frame " << frame;

            // Both leaves of the humanoid's tree play the walk clip: its keys at the state's time.
            const StateMachineOutput& humanMachine = *humanoid->GetAvatarWorkspace()->m_ControllerWorkspace->m_StateMachineOutput[0];
            ExpectHumanoidMuscles(*humanoidLocal, std::min(std::max(humanMachine.m_Left.m_Time, 0.0f), 1.0f), frame);
        }
        EXPECT_GT(humanoid->GetAvatarWorkspace()->m_ControllerWorkspace->m_StateMachineOutput[0]->m_Left.m_Time, 0.9f) << "time advanced";
        EXPECT_GT(generic->GetAvatarWorkspace()->m_ControllerWorkspace->m_StateMachineOutput[0]->m_Left.m_Time, 0.9f) << "time advanced";

        // The humanoid's bones were written and are proper rotations.
        int turned = 0;
        for (size_t i = 1; i < m_Humanoid.size(); ++i)
        {
            const Quaternionf q = m_Humanoid[i]->GetLocalRotation();
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f) << i;
            turned += std::fabs(q.w) < 0.99999f ? 1 : 0;
        }
        EXPECT_GT(turned, 0) << "the humanoid's muscles turned bones";
        EXPECT_TRUE(humanoid->IsRuntimeValid());

        Hash hash;
        for (Transform* t : m_Generic)
            hash.Add(*t);
        for (Transform* t : m_Humanoid)
            hash.Add(*t);
        const Vector3f root = m_Generic[0]->GetPosition();
        hash.Add(&root, sizeof(root));
        return hash.value;
    }

    ManualClock m_Clock;
    Human* m_Human = nullptr;
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    std::vector<Transform*> m_Generic;
    std::vector<Transform*> m_Humanoid;
    std::unique_ptr<Avatar, ObjectDeleter> m_HumanAvatar;
    std::unique_ptr<AnimatorController, ObjectDeleter> m_HumanController;
};
} // namespace

TEST_F(AnimatorPlayerLoop, GenericAndHumanoidFor120FramesAgreeAtZeroOneAndSevenWorkers)
{
    std::vector<uint64_t> hashes;
    for (int workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        hashes.push_back(Run(workers));
        // A fresh scene for the next run.
        for (Transform* root : m_Roots)
            DestroyObjectHighLevel(root->GetGameObject(), true);
        m_Roots.clear();
        m_HumanAvatar.reset();
        m_HumanController.reset();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
}

TEST_F(AnimatorPlayerLoop, SixteenNestedAnimatorsWriteTheirOverlapsInOrder)
{
    // A chain of 18 objects; Animator k sits on object k and binds objects k+1 and k+2, so each
    // shares a Transform with the next one. Animator k sets its first bound object's x and its
    // second's y to k; a write sets the whole position, so the later (inner) Animator's wins.
    std::vector<std::string> names;
    for (int i = 0; i < 18; ++i)
        names.push_back("N" + std::to_string(i));
    std::vector<Transform*> chain = Chain(names);
    std::vector<std::unique_ptr<Avatar, ObjectDeleter> > avatars;
    std::vector<std::unique_ptr<AnimatorController, ObjectDeleter> > controllers;
    ScopedAnimatorScheduler scheduler(7);
    for (int k = 0; k < 16; ++k)
    {
        const std::vector<std::string> nodes = {names[size_t(k)], names[size_t(k + 1)], names[size_t(k + 2)]};
        ClipMuscleConstant* constant = b.DenseClip({{float(k), float(k)}, {float(k), float(k)}}, 1.0f);
        BindCurves(*constant, {nodes[1], nodes[2]}, {"PositionX", "PositionY"});
        AnimationClip* clip = AddClip(ClipWithConstant(("K" + std::to_string(k)).c_str(), constant, b.Allocator()));
        avatars.emplace_back(Produce<Avatar>());
        controllers.emplace_back(Produce<AnimatorController>());
        avatars.back()->Set(b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}, NodeIds(nodes))), nodes);
        controllers.back()->Set(b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f}), 0, {})})},
                                                 b.MakeParameters({{"Blend", kFloatType}})),
                                {PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)});
        Animator* animator = AddAnimator(*chain[size_t(k)], avatars.back().get(), controllers.back().get());
        animator->SetApplyRootMotion(false);
    }
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    // Object j (2..16) is Animator j-1's first and Animator j-2's second bound object.
    for (int j = 2; j <= 16; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(chain[size_t(j)]->GetLocalPosition().x, float(j - 1));
        EXPECT_EQ(chain[size_t(j)]->GetLocalPosition().y, 0.0f);
    }
    EXPECT_EQ(chain[17]->GetLocalPosition().y, 15.0f) << "bound by Animator 15 alone";
}
