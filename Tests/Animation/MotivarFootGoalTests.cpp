// Foot IK goals: full weights and the feet spread by the scaled spacing in the horizontal plane.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/FootGoals.h"

using namespace motivar;

// Puts the two foot goals at mirrored places, calls HumanSetFootGoal once for each foot and checks
// that the goals end up with full weights and shifted in opposite directions along z, x and y
// unchanged. Each case builds its own human and allocator, so no result carries over.
TEST(MotivarFootGoals, GoalsSpreadByTheScaledSpacing)
{
    struct Case
    {
        const char* name;
        float spacing, scale, angleX;
        float leftZ; // the right foot moves the other way
    };
    // The offset is spacing times scale: 0.5 * 2 = 1, so the left goal goes to z = -1 and the
    // right one to +1. Tilted by 0.5 radians, that unit offset keeps cos(0.5) = 0.878 along z, and
    // its vertical part must not reach the goal's height.
    const Case cases[] = {
        {"no spacing", 0.0f, 2.0f, 0.0f, 0.0f},
        {"spacing 0.5 at scale 2", 0.5f, 2.0f, 0.0f, -1.0f},
        {"tilted foot keeps the offset level", 0.5f, 2.0f, 0.5f, -std::cos(0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotivarConstantBuilder b;
        Human* human = b.MakeHuman();
        human->m_FeetSpacing = c.spacing;
        human->m_Scale = c.scale;
        AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1}), human);
        MotivarTestAllocator allocator;
        AvatarInput* input = CreateAvatarInput(*avatar, allocator);
        AvatarOutput* output = CreateAvatarOutput(*avatar, allocator);
        AvatarMemory* memory = CreateAvatarMemory(*avatar, allocator);
        AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
        // A turn about x as a quaternion takes half the angle: 0.5 gives (0.247, 0, 0, 0.969), and
        // 0 gives no rotation.
        const float4 tilt(std::sin(c.angleX / 2), 0.0f, 0.0f, std::cos(c.angleX / 2));
        for (int k = 0; k < 2; ++k)
        {
            output->m_HumanPoseBase.m_GoalArray[k].m_X.t = float4(k ? 0.3f : -0.3f, 0.1f, 0.0f, 0.0f);
            output->m_HumanPoseBase.m_GoalArray[k].m_X.q = tilt;
        }
        HumanSetFootGoal(true, *avatar, *input, *memory, *workspace, *output);
        HumanSetFootGoal(false, *avatar, *input, *memory, *workspace, *output);
        for (int k = 0; k < 2; ++k)
        {
            const HumanGoal& goal = output->m_HumanPoseBase.m_GoalArray[k];
            EXPECT_EQ(goal.m_WeightT, 1.0f);
            EXPECT_EQ(goal.m_WeightR, 1.0f);
            EXPECT_NEAR(goal.m_X.t.x, k ? 0.3f : -0.3f, 1e-6f);
            EXPECT_NEAR(goal.m_X.t.y, 0.1f, 1e-6f) << "never downwards";
            EXPECT_NEAR(goal.m_X.t.z, k ? -c.leftZ : c.leftZ, 1e-5f);
        }
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarInput(input, allocator);
    }
}
