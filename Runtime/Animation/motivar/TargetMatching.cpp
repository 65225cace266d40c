/*
 * Bends the frame's root-motion delta toward a requested position and rotation. The first layer's
 * current state supplies the clock, and the share of the remaining time that this frame covers
 * becomes the step. The gap between the part's predicted pose and the target is then scaled by the
 * step and the weights and folded into output.m_DX. The request itself changes only when the step
 * reaches 1.
 */
#include "Runtime/Animation/motivar/TargetMatching.h"

#include <algorithm>

#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
using namespace math;

void MatchTargetStep(TargetMatch& match, bool firstMatchFrame, const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                     const AvatarMemory& memory, const ControllerConstant& controller)
{
    const ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    if (!controllerMemory || match.m_StartTime < 0.0f)
        return;
    float time = 0.0f, duration = 1.0f;
    if (controller.m_LayerCount > 0 && controller.m_LayerArray[0])
    {
        const uint32_t machineIndex = controller.m_LayerArray[0]->m_StateMachineIndex;
        const StateMachineMemory* machine = machineIndex < controllerMemory->m_StateMachineCount ? controllerMemory->m_StateMachineMemory[machineIndex].Get() : nullptr;
        if (machine && machine->m_CurrentStateIndex < machine->m_StateMemoryCount)
        {
            const StateMemory& state = *machine->m_StateMemoryArray[machine->m_CurrentStateIndex];
            time = state.m_PreviousTime;
            duration = state.m_Duration;
        }
    }
    if (time < match.m_StartTime)
        return;

    const float remaining = std::max(0.0f, input.m_TargetNormalizedTime - time);
    // Share of the time still left that this frame uses up. In a 2 s state a 0.1 s frame advances
    // 0.05: with 0.2 left the step is 0.25, with 0.15 left a third, with 0.05 left 1, so the error
    // closes evenly. No time left or a zero duration gives 1 without dividing.
    float step = remaining == 0.0f || duration == 0.0f ? 1.0f : (input.m_DeltaTime / duration) / remaining;
    step = firstMatchFrame ? 1.0f : std::min(std::max(step, 0.0f), 1.0f);

    static const float4 kGoalAxes[4] = {
        float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.707107f, 0.0f, 0.707107f, 0.0f), float4(0.0f, 0.707107f, 0.0f, 0.707107f)};
    xform X = output.m_TargetX;
    const int32_t target = input.m_TargetIndex;
    if (firstMatchFrame)
    {
        const HumanPose& pose = output.m_HumanPoseBase;
        if (target == 0)
            X = xform();
        else if (target == 1)
            X = pose.m_RootX;
        else if (target >= 2 && target <= 5)
            X = pose.m_GoalArray[target - 2].m_X;
    }
    if (target >= 2 && target <= 5)
        X.q = store(quatMul(load(X.q), load(kGoalAxes[target - 2])));

    const Human* human = AvatarHuman(avatar);
    const float scale = human ? human->m_Scale : 1.0f;
    const v4 aq = normalize4(load(memory.m_AvatarX.q));
    const v4 at = load(memory.m_AvatarX.t);
    const X4 d = load(output.m_DX);

    const v4 matched = _mm_add_ps(at, quatRotate(aq, _mm_add_ps(_mm_mul_ps(d.t, splat(scale)), quatRotate(d.q, load(X.t)))));
    const v4 correction = _mm_mul_ps(_mm_mul_ps(splat(step), load(match.m_PositionWeight)), _mm_sub_ps(load(match.m_Position), matched));
    // The correction is in world space; the conjugate of aq turns it into the avatar's frame, in
    // which the delta is expressed.
    const v4 newT = _mm_add_ps(d.t, quatRotate(quatConj(aq), correction));

    const v4 M = quatMul(quatMul(aq, d.q), load(X.q));
    v4 towards = quatMul(load(match.m_Rotation), quatConj(M));
    // The shorter way: a target with negative w is the same rotation from the other hemisphere.
    if (store(towards).w < 0.0f)
        towards = _mm_mul_ps(towards, splat(-1.0f));
    const float k = step * match.m_RotationWeight;
    const v4 identity = set(0.0f, 0.0f, 0.0f, 1.0f);
    const v4 C = normalize4(_mm_add_ps(identity, _mm_mul_ps(splat(k), _mm_sub_ps(towards, identity))));
    // Wrapping C in aq makes aq * newQ equal C * aq * d.q, so the world-space turn acts on the
    // predicted rotation.
    const v4 newQ = quatMul(quatMul(quatMul(quatConj(aq), C), aq), d.q);

    output.m_DX.t = store(newT);
    output.m_DX.q = store(newQ);
    if (step >= 1.0f)
        match.m_StartTime = -1.0f;
}
} // namespace motivar
