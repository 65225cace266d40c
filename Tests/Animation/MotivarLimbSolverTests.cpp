// The two-bone limb solver on a four-node chain (root, top, middle, end; bones of length 1):
// reaching, straightening beyond reach, keeping the pose at weight 0, stretching, and leaving
// degenerate limbs alone.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/LimbSolver.h"

using namespace motivar;

namespace
{
// Tests hand the solver a local pose and the global pose computed from it, so Refresh has to
// follow an edit of local. The top joint rests at (0, 2, 0) and the limb hangs down along y, which
// gives it a full reach of 2.
class Limb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        skeleton = builder.MakeSkeleton({-1, 0, 1, 2});
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        local->m_X[1].t = float4(0.0f, 2.0f, 0.0f, 0.0f);
        local->m_X[2].t = float4(0.0f, -1.0f, 0.0f, 0.0f);
        local->m_X[3].t = float4(0.0f, -1.0f, 0.0f, 0.0f);
        // A slight bend about x, so that the limb has a bend plane.
        local->m_X[2].q = math::NormalizeQuat(float4(std::sin(0.1f), 0.0f, 0.0f, std::cos(0.1f)));
        Refresh();
    }
    void TearDown() override
    {
        // Only the poses are released here; the skeleton came from builder, so Reset can call this
        // and then build everything anew.
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
    }
    // A fresh chain for the next case of a table.
    void Reset()
    {
        TearDown();
        SetUp();
    }
    void Refresh() { SkeletonPoseComputeGlobal(*skeleton, *local, *global); }
    float4 EndAfterSolve()
    {
        // Recomputing global from local makes the result depend on what the solver wrote to local,
        // not on what it left in global.
        Refresh();
        return global->m_X[3].t;
    }
    static float Distance(const float4& a, const float4& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    static bool Finite(const xform& x)
    {
        // Walks t, q and s as twelve consecutive floats starting at t, so it depends on xform
        // keeping that layout.
        const float* f = &x.t.x;
        for (int i = 0; i < 12; ++i)
            if (!std::isfinite(f[i]))
                return false;
        return true;
    }

    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
};
} // namespace

TEST_F(Limb, ReachableGoalsAreReached)
{
    // The distances from the top joint are about 1.33, 1.5, 1.71 and 1.36, all under the reach of
    // 2; the last goal lies above the joint.
    const float4 goals[] = {float4(0.5f, 0.8f, 0.3f, 0.0f), float4(-0.2f, 1.0f, 1.1f, 0.0f), float4(0.0f, 0.3f, 0.2f, 0.0f), float4(1.2f, 2.5f, -0.4f, 0.0f)};
    for (const float4& goal : goals)
    {
        SCOPED_TRACE(testing::Message() << goal.x << " " << goal.y << " " << goal.z);
        Reset();
        LimbSolve(*skeleton, 1, 2, 3, goal, 1.0f, *local, *global);
        EXPECT_LT(Distance(EndAfterSolve(), goal), 1e-4f);
    }
}

TEST_F(Limb, GoalBeyondReachStraightensTowardsIt)
{
    const float4 goal(3.0f, 2.0f, 4.0f, 0.0f); // 5 from the top joint at (0, 2, 0)
    LimbSolve(*skeleton, 1, 2, 3, goal, 1.0f, *local, *global);
    const float4 end = EndAfterSolve();
    const float4 top = global->m_X[1].t;
    EXPECT_NEAR(Distance(end, top), 2.0f, 1e-4f) << "straight: both bones in line";
    // The offset from top to goal is (3, 0, 4), so the direction is (0.6, 0, 0.8) and the end
    // should stop at (1.2, 2, 1.6).
    EXPECT_NEAR((end.x - top.x) / 2.0f, 0.6f, 1e-4f);
    EXPECT_NEAR((end.z - top.z) / 2.0f, 0.8f, 1e-4f);
}

TEST_F(Limb, WeightZeroKeepsThePose)
{
    const xform top = local->m_X[1], middle = local->m_X[2];
    LimbSolve(*skeleton, 1, 2, 3, float4(0.5f, 0.8f, 0.3f, 0.0f), 0.0f, *local, *global);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_NEAR((&local->m_X[1].q.x)[lane], (&top.q.x)[lane], 1e-5f);
        EXPECT_NEAR((&local->m_X[2].q.x)[lane], (&middle.q.x)[lane], 1e-5f);
    }
}

TEST_F(Limb, DegenerateLimbsAreLeftAlone)
{
    struct Case
    {
        const char* name;
        float middleLength;
        float4 goal;
    };
    const Case cases[] = {
        {"zero-length upper bone", 0.0f, float4(0.5f, 0.8f, 0.3f, 0.0f)},
        {"goal on the top joint", -1.0f, float4(0.0f, 2.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        local->m_X[2].t = float4(0.0f, c.middleLength, 0.0f, 0.0f);
        // LimbSolve is handed global too, so the changed bone length has to reach it first.
        Refresh();
        const xform top = local->m_X[1], middle = local->m_X[2];
        LimbSolve(*skeleton, 1, 2, 3, c.goal, 1.0f, *local, *global);
        // A zero length or zero distance would turn a plain division into NaN or infinity, which
        // this check catches.
        EXPECT_TRUE(Finite(local->m_X[1]) && Finite(local->m_X[2]));
        EXPECT_EQ(local->m_X[1].q.w, top.q.w);
        EXPECT_EQ(local->m_X[2].q.x, middle.q.x);
    }
}

TEST_F(Limb, StretchEasesInNearFullReach)
{
    struct Case
    {
        float reachFraction;
        float factor;
    };
    // The expected factors fit 1 + (f - 0.9)^2 / 0.4 between 0.9 and 1.1: at 1.05 that is 1 +
    // 0.0225 / 0.4 = 1.05625. Below that range the bones keep their length, and above it the
    // factor stays at 1.1.
    const Case cases[] = {{0.9f, 1.0f}, {0.8f, 1.0f}, {1.05f, 1.05625f}, {1.1f, 1.1f}, {1.5f, 1.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reachFraction);
        Reset();
        // The bone lengths are summed because the bend makes the straight distance from top to end
        // slightly less than 2.
        const float reach = Distance(global->m_X[2].t, global->m_X[1].t) + Distance(global->m_X[3].t, global->m_X[2].t);
        const float4 goal(0.0f, 2.0f - c.reachFraction * reach, 0.0f, 0.0f);
        LimbStretch(*skeleton, 1, 2, 3, goal, float4(0.1f, 0.1f, 0.1f, 0.1f), *local, *global);
        EXPECT_NEAR(local->m_X[2].t.y, -c.factor, 1e-5f);
        EXPECT_NEAR(local->m_X[3].t.y, -c.factor, 1e-5f);
    }
}
