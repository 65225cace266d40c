// Human clip evaluation: the pose in the motion frame, loop blending, target and mirroring.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/PoseBlend.h"
#include "Runtime/Animation/motivar/VectorMath.h"

using namespace motivar;

namespace
{
// Checks what evaluating a human clip yields, against values worked out by hand or rebuilt through
// the math functions. Build lays a root, four goals and one muscle into a dense clip and makes its
// output and memory. A test then sets flags on the shared constant, calls Evaluate and reads the
// output; the next call overwrites it, so results compared across calls are copied first. Build
// has to run before Evaluate, and its records have to be destroyed before it runs again.
xform Make(float4 t, float4 q)
{
    xform x;
    x.t = t;
    x.q = math::NormalizeQuat(q);
    return x;
}
void Push(std::vector<float>& curves, const xform& x)
{
    for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
        curves.push_back(v);
}
void ExpectNear(const float4& a, const float4& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}
// Takes the turn about y out of q. Keeping y and w and normalising gives the twist; its conjugate
// multiplied on the left leaves the rest, so q equals twist times tilt. One of y and w has to be
// non-zero, or there is no twist to normalise.
float4 Tilt(const float4& q)
{
    const float4 twist = math::NormalizeQuat(float4(0, q.y, 0, q.w));
    return math::store(math::quatMul(math::quatConj(math::load(twist)), math::load(q)));
}
float4 Mul(const float4& a, const float4& b) { return math::store(math::quatMul(math::load(a), math::load(b))); }
} // namespace

class MotivarHumanClip : public ::testing::Test
{
protected:
    // Root and four goals keyed over two frames one second apart, plus one muscle.
    void Build(const xform root[2], const xform goals[2][4])
    {
        std::vector<std::vector<float> > frames(2);
        for (int f = 0; f < 2; ++f)
        {
            Push(frames[f], root[f]);
            for (int g = 0; g < 4; ++g)
                Push(frames[f], goals[f][g]);
            // The muscle is 0.25 on frame 0 and 0.5 on frame 1, so halfway between them it reads
            // 0.375.
            frames[f].push_back(0.25f * float(f + 1));
        }
        constant = builder.DenseClip(frames, 1.0f);
        // Curve i feeds slot kRootSlot + i. Push writes 7 values per transform, so the root and
        // four goals take 5 x 7 = 35 curves and the muscle pushed last is curve 35.
        for (int i = 0; i < 35; ++i)
            constant->m_IndexArray[kRootSlot + i] = i;
        constant->m_IndexArray[kBodyDoFSlot + 3] = 35;
        output = CreateClipOutput(*constant, allocator);
        memory = CreateClipMemory(*constant, false, nullptr, allocator);
    }
    void BuildDefault()
    {
        const xform root[2] = {Make(float4(0.1f, 1.0f, 0.2f, 0), float4(0.05f, 0.3f, 0.02f, 1)), Make(float4(0.5f, 1.1f, 1.2f, 0), float4(-0.1f, 0.6f, 0.1f, 1))};
        xform goals[2][4];
        for (int f = 0; f < 2; ++f)
            for (int g = 0; g < 4; ++g)
                goals[f][g] = Make(float4(0.1f * float(g + 1), -0.9f + 0.1f * f, 0.05f * g, 0), float4(0.1f * g, 0.2f - 0.05f * g, 0.1f * f, 1));
        Build(root, goals);
    }
    void TearDown() override
    {
        DestroyClipOutput(output, allocator);
        DestroyClipMemory(memory, allocator);
    }
    ClipInput Input(float previous, float time)
    {
        ClipInput input;
        input.previousTime = previous;
        input.time = time;
        return input;
    }
    void Evaluate(const ClipInput& input)
    {
        allocator.Freeze();
        EvaluateHumanClip(*constant, input, *output, *memory);
        allocator.Freeze(false);
    }
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ClipMuscleConstant* constant = nullptr;
    ClipOutput* output = nullptr;
    ClipMemory* memory = nullptr;
};

TEST_F(MotivarHumanClip, EqualTimesGiveNoDeltaButAFullPose)
{
    BuildDefault();
    Evaluate(Input(0.5f, 0.5f));
    EXPECT_EQ(output->deltaX, xform());
    EXPECT_EQ(output->motionX, xform());
    EXPECT_FLOAT_EQ(output->pose.m_DoFArray[3], 0.375f);
    EXPECT_FALSE(output->previousLeftFootX == xform());
    EXPECT_FLOAT_EQ(output->normalizedTime, 0.5f);
    // Root z runs from 0.2 to 1.2 in one second, so this quarter second covers 0.25 of it. The
    // frame is also turning meanwhile, hence a check of the sign alone.
    Evaluate(Input(0.25f, 0.5f));
    EXPECT_GT(output->deltaX.t.z, 0.0f); // the root moves forward along z
}

TEST_F(MotivarHumanClip, TargetAtTheEndIsTheStopFrameSeenFromNow)
{
    BuildDefault();
    constant->m_StartX = Make(float4(0.1f, 1.0f, 0.2f, 0), float4(0.05f, 0.3f, 0.02f, 1));
    // This delta leads from the stop root back to the start root, which is why end below is the
    // start times its inverse.
    constant->m_DeltaPose.m_RootX = Make(float4(-0.4f, -0.1f, -1.0f, 0), float4(0.1f, -0.2f, 0.0f, 1));
    constant->m_KeepOriginalPositionY = false;
    ClipInput input = Input(0.3f, 0.4f);
    input.targetIndex = 0;
    input.targetTime = 1.0f;
    Evaluate(input);
    // Without options the frames are the roots' ground turns at their own places.
    const xform end = constant->m_StartX * math::InverseMul(constant->m_DeltaPose.m_RootX, xform());
    auto frame = [](const xform& x) {
        xform f = x;
        f.q = math::NormalizeQuat(float4(0, x.q.y, 0, x.q.w));
        return f;
    };
    // A separate memory keeps this sampling apart from the one under test. The root is taken at
    // 0.4, the current time, because the target is relative to that frame and not to the one at
    // 0.3.
    ClipMemory* probe = CreateClipMemory(*constant, false, nullptr, allocator);
    const xform rc = SampleRootX(*constant, *probe, 0.4f);
    DestroyClipMemory(probe, allocator);
    const xform target = math::InverseMul(frame(rc), frame(end));
    ExpectNear(output->targetX.t, target.t, 1e-5f, "t");
    ExpectNear(output->targetX.q, target.q, 1e-5f, "q");
}

TEST_F(MotivarHumanClip, MirroredTargetsSampleThePartnerGoal)
{
    BuildDefault();
    // Each turn has w = 0 and so is a half turn: about y for index 2, about z for index 4.
    // Reflection alone does not give the mirrored goal's orientation; this turn has to follow it.
    const struct { int32_t index; int goal; float4 turn; } cases[] = {{2, 1, float4(0, 1, 0, 0)}, {4, 3, float4(0, 0, 1, 0)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        ClipInput input = Input(0.5f, 0.5f);
        input.targetIndex = c.index;
        input.mirror = true;
        Evaluate(input);
        const xform mirrored = output->targetX;
        input.mirror = false;
        input.targetIndex = c.index + 1; // the partner goal, unmirrored
        Evaluate(input);
        const xform plain = output->targetX;
        EXPECT_NEAR(mirrored.t.x, -plain.t.x, 1e-5f);
        EXPECT_NEAR(mirrored.t.y, plain.t.y, 1e-5f);
        // Reflecting in x negates x of a translation but y and z of a rotation. The turn
        // multiplies on the right, so it acts about the goal's own axes.
        const float4 reflected = Mul(float4(plain.q.x, -plain.q.y, -plain.q.z, plain.q.w), c.turn);
        ExpectNear(mirrored.q, reflected, 1e-5f, "turned reflection");
    }
    // Mirrored on the input and on the clip: the two cancel.
    ClipInput input = Input(0.5f, 0.5f);
    input.targetIndex = 2;
    Evaluate(input);
    const xform plain = output->targetX;
    constant->m_Mirror = true;
    input.mirror = true;
    Evaluate(input);
    EXPECT_EQ(output->targetX, plain);
}

TEST_F(MotivarHumanClip, LoopBlendedPositionsFollowTheDeltaPose)
{
    const xform root[2] = {Make(float4(0.3f, 0.9f, -0.2f, 0), float4(0, 0, 0, 1)), Make(float4(0.7f, 1.3f, 0.8f, 0), float4(0, 0, 0, 1))};
    xform goals[2][4];
    Build(root, goals);
    constant->m_LoopBlend = true;
    constant->m_KeepOriginalPositionY = false;
    constant->m_Level = 0.05f;
    constant->m_StartX.t = float4(1.0f, 0.5f, 2.0f, 0);
    constant->m_DeltaPose.m_RootX.t = float4(0.3f, 0.1f, -0.2f, 0);
    const float time = 0.4f;
    const float4 rc(0.3f + 0.4f * time, 0.9f + 0.4f * time, -0.2f + time, 0);
    const float4 s = constant->m_StartX.t, d = constant->m_DeltaPose.m_RootX.t;
    // A blended axis is root minus start plus the elapsed fraction of the delta: x is 0.46 - 1 +
    // 0.4 x 0.3 = -0.42. An unblended axis follows the frame and gives 0. The level comes off y
    // either way: 1.06 - 0.5 + 0.04 - 0.05 = 0.55, or just -0.05.
    const struct { bool y, xz; float4 expected; } cases[] = {
        {true, true, float4(rc.x - s.x + time * d.x, rc.y - s.y + time * d.y - 0.05f, rc.z - s.z + time * d.z, 0)},
        {false, true, float4(rc.x - s.x + time * d.x, -0.05f, rc.z - s.z + time * d.z, 0)},
        {true, false, float4(0, rc.y - s.y + time * d.y - 0.05f, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.y);
        SCOPED_TRACE(c.xz);
        constant->m_LoopBlendPositionY = c.y;
        constant->m_LoopBlendPositionXZ = c.xz;
        Evaluate(Input(time - 0.1f, time));
        ExpectNear(output->pose.m_RootX.t, c.expected, 1e-5f, "root t");
    }
}

TEST_F(MotivarHumanClip, LoopDriftTurnsOnlyTheTilt)
{
    BuildDefault();
    constant->m_LoopBlend = true;
    constant->m_KeepOriginalPositionY = false;
    constant->m_Level = 0.1f;
    constant->m_StartX = Make(float4(0, 1, 0, 0), float4(0.1f, 0.2f, -0.05f, 1));
    constant->m_DeltaPose.m_RootX = Make(float4(0, 0, -1, 0), float4(-0.05f, 0.3f, 0.08f, 1));
    const float time = 0.6f;
    Evaluate(Input(0.5f, time));
    ExpectNear(output->pose.m_RootX.t, float4(0, -0.1f, 0, 0), 1e-5f, "root on the frame");
    ClipMemory* probe = CreateClipMemory(*constant, false, nullptr, allocator);
    const float4 rcq = SampleRootX(*constant, *probe, time).q;
    DestroyClipMemory(probe, allocator);
    const xform end = constant->m_StartX * math::InverseMul(constant->m_DeltaPose.m_RootX, xform());
    const float4 drift = Mul(math::store(math::quatConj(math::load(Tilt(end.q)))), Tilt(constant->m_StartX.q));
    // Scaling x, y and z while keeping w scales the tangent of the drift's half angle: nothing is
    // added at fraction 0 and the whole drift at 1, where the stop tilt then meets the start tilt.
    const float4 expected = math::NormalizeQuat(Mul(Tilt(rcq), math::NormalizeQuat(float4(time * drift.x, time * drift.y, time * drift.z, drift.w))));
    const float dot = expected.x * output->pose.m_RootX.q.x + expected.y * output->pose.m_RootX.q.y + expected.z * output->pose.m_RootX.q.z +
                      expected.w * output->pose.m_RootX.q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST_F(MotivarHumanClip, HeightFromFeetPutsTheFrameUnderTheLowestOfRootAndFeet)
{
    const struct { float footY; bool fromFeet; float rootInFrame; } cases[] = {
        {-0.9f, true, 0.9f},  // crouching: the feet stay on the frame's ground
        {-0.9f, false, 0.0f}, // without the option the frame follows the root
        {0.5f, true, 0.0f},   // feet above the root: the root's own height
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.footY);
        SCOPED_TRACE(c.fromFeet);
        const xform root[2] = {Make(float4(0, 1.0f, 0, 0), float4(0, 0, 0, 1)), Make(float4(0, 1.0f, 1, 0), float4(0, 0, 0, 1))};
        xform goals[2][4];
        for (int f = 0; f < 2; ++f)
            for (int g = 0; g < 4; ++g)
                goals[f][g] = Make(float4(g % 2 ? 0.1f : -0.1f, c.footY, 0, 0), float4(0, 0, 0, 1));
        // Goals are relative to the root, which is at height 1. With -0.9 the feet are at 0.1, so
        // a frame placed there sees the root at 0.9; with 0.5 they are at 1.5 and the frame stays
        // at the root.
        Build(root, goals);
        constant->m_KeepOriginalPositionY = false;
        constant->m_HeightFromFeet = c.fromFeet;
        Evaluate(Input(0.25f, 0.5f));
        EXPECT_NEAR(output->pose.m_RootX.t.y, c.rootInFrame, 1e-5f);
        EXPECT_NEAR(output->deltaX.t.y, 0.0f, 1e-5f);
        // The next pass of Build overwrites both pointers, so the records go now. Nulling them
        // keeps TearDown from destroying the same records a second time.
        DestroyClipOutput(output, allocator);
        DestroyClipMemory(memory, allocator);
        output = nullptr;
        memory = nullptr;
    }
}
