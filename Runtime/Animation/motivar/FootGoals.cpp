/*
 * Raises one foot goal of m_HumanPoseBase to full weight and shifts it along its own z axis in
 * place, so a second run would shift it again.
 */
#include "Runtime/Animation/motivar/FootGoals.h"

#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
void HumanSetFootGoal(bool left, const AvatarConstant& avatar, const AvatarInput&, AvatarMemory&, AvatarWorkspace&, AvatarOutput& output)
{
    const Human* human = AvatarHuman(avatar);
    if (!human)
        return;
    HumanGoal& goal = output.m_HumanPoseBase.m_GoalArray[left ? 0 : 1];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    // The spacing scales with the avatar as the goal positions do: 0.1 at scale 0.5 gives 0.05.
    const float spacing = human->m_FeetSpacing * human->m_Scale;
    // The offset turns with the foot but stays in the horizontal plane.
    float4 offset = math::store(math::quatRotate(math::load(goal.m_X.q), math::set(0.0f, 0.0f, left ? -spacing : spacing, 0.0f)));
    goal.m_X.t = float4(goal.m_X.t.x + offset.x, goal.m_X.t.y, goal.m_X.t.z + offset.z, goal.m_X.t.w);
}
} // namespace motivar
