// An Animator's root motion on a GameObject with and without a Rigidbody: without one the motion
// moves the Transform; with one the body takes it as a velocity and the Animator leaves the
// Transform alone. Called pass by pass, and inside the player loop, where the simulation moves
// the body.
#include "Tests/Animation/AnimatorTestScene.h"
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/TestSupport/ManualClock.h"

using namespace animatortest;
using namespace motivar;

namespace
{
class AnimatorRootMotionTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        PhysicsTest::TearDown();
        m_Clips.clear();
        m_Controller.reset();
        m_Avatar.reset();
    }

    // A one-node avatar whose root carries the motion of a clip moving 1 m/s along z.
    Animator* MovingAnimator(GameObject& gameObject)
    {
        ClipMuscleConstant* motion = b.DenseClip({{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}}, 1.0f);
        for (int i = 0; i < 7; ++i)
            motion->m_IndexArray[kMotionSlot + i] = i;
        m_Clips.push_back(ClipWithConstant("Forward", motion, b.Allocator()));
        m_Avatar.reset(Produce<Avatar>());
        m_Controller.reset(Produce<AnimatorController>());
        m_Avatar->Set(b.MakeAvatar(b.MakeSkeleton({-1}, NodeIds({"Root"})), nullptr, 0), {"Root"});
        ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f}), 0, {})})},
                                                          b.MakeParameters({{"Blend", kFloatType}}));
        m_Controller->Set(controller, {PPtr<AnimationClip>(m_Clips[0].get()), PPtr<AnimationClip>(m_Clips[0].get())});
        Animator* animator = static_cast<Animator*>(AddComponentOfClass(gameObject, Animator::GetClassIDStatic()));
        animator->SetCullingMode(0);
        animator->SetAvatar(PPtr<Avatar>(m_Avatar.get()));
        animator->SetController(PPtr<AnimatorController>(m_Controller.get()));
        return animator;
    }

    MotivarConstantBuilder b;
    std::unique_ptr<Avatar, ObjectDeleter> m_Avatar;
    std::unique_ptr<AnimatorController, ObjectDeleter> m_Controller;
    std::vector<ClipPtr> m_Clips;
};
} // namespace

TEST_F(AnimatorRootMotionTest, WithoutARigidbodyRootMotionMovesTheTransform)
{
    GameObject* walker = NewObject("Root");
    Animator* animator = MovingAnimator(*walker);
    for (int frame = 0; frame < 10; ++frame)
        GetAnimatorManager()->EvaluatePass(false, 0.02f);
    const Vector3f position = TransformOf(*walker).GetPosition();
    EXPECT_NEAR(position.z, 10 * 0.02f, 0.021f) << "about one frame's motion may go to the first evaluation";
    EXPECT_GT(position.z, 0.15f);
    EXPECT_NEAR(position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(animator->GetDeltaPosition().z, 0.02f, 1e-4f);
}

TEST_F(AnimatorRootMotionTest, ARigidbodyTakesTheRootMotionAsItsVelocity)
{
    GameObject* walker = NewObject("Root");
    Rigidbody* body = Add<Rigidbody>(*walker);
    body->SetUseGravity(false);
    Animator* animator = MovingAnimator(*walker);
    for (int frame = 0; frame < 10; ++frame)
        GetAnimatorManager()->EvaluatePass(false, 0.02f);
    EXPECT_EQ(TransformOf(*walker).GetPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "the Animator does not set the Transform";
    const float inverseDelta = GetTimeManager().GetInvDeltaTime();
    EXPECT_NEAR(body->GetVelocity().z, animator->GetDeltaPosition().z * inverseDelta, 1e-3f);
    EXPECT_GT(body->GetVelocity().z, 0.0f);
    Step(5, 0.02f);
    EXPECT_GT(TransformOf(*walker).GetPosition().z, 0.0f) << "the body moves in the simulation";
}

TEST_F(AnimatorRootMotionTest, InThePlayerLoopTheBodyTakesTheRootMotionAndTheSimulationMovesIt)
{
    // Frames as long as the fixed step: each frame simulates once, before the Animators run, so
    // the body moves by the velocity its Animator gave it one frame earlier.
    TimeManager& time = GetTimeManager();
    const float frameTime = time.GetFixedDeltaTime();
    ASSERT_GT(frameTime, 0.0f);
    ManualClock clock;
    time.SetTimeScale(1.0f);
    time.ResetTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        clock.Advance(frameTime);
        time.Update();
    }
    ResetPlayerLoopSteps();
    PlayerLoopSteps& steps = GetPlayerLoopSteps();
    steps.animatorFixedUpdateEvaluate = &AnimatorFixedUpdateEvaluateStep;
    steps.animatorFixedUpdateApply = &AnimatorFixedUpdateApplyStep;
    steps.animatorUpdateEvaluate = &AnimatorUpdateEvaluateStep;
    steps.animatorUpdateApply = &AnimatorUpdateApplyStep;

    GameObject* walker = NewObject("Walker");
    Rigidbody* body = Add<Rigidbody>(*walker);
    body->SetUseGravity(false);
    Animator* animator = MovingAnimator(*walker);
    // Well inside the clip's one second, at its 1 m/s.
    const int frames = int(0.6f / frameTime);
    for (int frame = 1; frame <= frames; ++frame)
    {
        clock.Advance(frameTime);
        PlayerLoop();
        SCOPED_TRACE(frame);
        EXPECT_NEAR(TransformOf(*walker).GetPosition().x, 0.0f, 1e-5f);
        if (frame > 1)
        {
            EXPECT_NEAR(body->GetVelocity().z, 1.0f, 1e-3f) << "the clip's speed";
        }
    }
    const float played = animator->GetAvatarWorkspace()->m_ControllerWorkspace->m_StateMachineOutput[0]->m_Left.m_Time;
    EXPECT_GT(played, 0.5f);
    // The clip has moved the root by played metres; the body is one or two frames of motion behind
    // (the first evaluation's, and the one the last simulation has not taken yet).
    const float z = TransformOf(*walker).GetPosition().z;
    EXPECT_LE(z, played + 1e-4f);
    EXPECT_GE(z, played - 2.0f * frameTime - 1e-4f);
    ResetPlayerLoopSteps();
}
