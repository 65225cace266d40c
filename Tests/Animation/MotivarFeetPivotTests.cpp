// The feet pivot of humanoid layer evaluation: the pivot weight leans towards the slower foot, the
// pivot sits between the feet of the output pose by that weight, and from the second evaluation on
// the horizontal distance between the kept pivot and where layer 0's feet now put it is added to
// the root motion. The clips move only the foot goals (the body root stays at the origin, so the
// goals are the keyed values themselves); every expectation comes from the keys below.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MotivarAnimatorRecords.h"
#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/ControllerEvaluation.h"
#include "Runtime/Animation/motivar/StateMachine.h"

using namespace motivar;

namespace
{
const float kDeltaTime = 0.1f;

// The feet of one clip: each foot's goal translation at clip time 0 and its velocity per second;
// the clip is one second long, keyed at both ends, so a goal at time t is start + velocity * t.
struct Feet
{
    float4 left, leftVelocity;
    float4 right, rightVelocity;

    float4 Left(float t) const { return Along(left, leftVelocity, t); }
    float4 Right(float t) const { return Along(right, rightVelocity, t); }
    static float4 Along(const float4& p, const float4& v, float t) { return float4(p.x + v.x * t, p.y + v.y * t, p.z + v.z * t, 0.0f); }
};

float4 Between(const float4& a, const float4& b, float w)
{
    return float4(a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z), 0.0f);
}

// A human clip keying the translations of the left and right foot goals.
ClipMuscleConstant* FeetClip(MotivarConstantBuilder& b, const Feet& feet)
{
    std::vector<std::vector<float> > frames;
    for (float t : {0.0f, 1.0f})
    {
        const float4 l = feet.Left(t), r = feet.Right(t);
        frames.push_back({l.x, l.y, l.z, r.x, r.y, r.z});
    }
    ClipMuscleConstant* clip = b.DenseClip(frames, 1.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        clip->m_IndexArray[kGoalSlot + axis] = axis;         // left foot goal
        clip->m_IndexArray[kGoalSlot + 7 + axis] = 3 + axis; // right foot goal
    }
    return clip;
}

// A humanoid's records with the clips of layer 0 bound.
class HumanRuntime : public MotivarAnimatorRecords
{
public:
    HumanRuntime(const ControllerConstant& controller, const AvatarConstant& avatar, const std::vector<ClipMuscleConstant*>& layerClips,
                 MotivarTestAllocator& allocator)
        : MotivarAnimatorRecords(controller, avatar, allocator), m_Controller(controller), m_Avatar(avatar), m_Allocator(allocator)
    {
        controllerMemory->m_LayerWeights[0] = 1.0f;
        for (uint32_t m = 0; m < layerClips.size(); ++m)
        {
            clips->m_Layers[0][m].m_Constant = layerClips[m];
            clipMemories->m_Layers[0][m] = CreateClipMemory(*layerClips[m], false, nullptr, allocator);
            workspace->m_ControllerWorkspace->m_LayerClipOutputs[0][m] = CreateClipOutput(*layerClips[m], allocator);
        }
    }
    ~HumanRuntime()
    {
        for (uint32_t m = 0; m < CountLayerClips(m_Controller, 0); ++m)
        {
            DestroyClipMemory(clipMemories->m_Layers[0][m], m_Allocator);
            DestroyClipOutput(workspace->m_ControllerWorkspace->m_LayerClipOutputs[0][m], m_Allocator);
        }
    }

    // One evaluate job; the apply pass would clear the first-evaluation flag afterwards.
    void Evaluate()
    {
        input->m_DeltaTime = kDeltaTime;
        EvaluateStateMachines(m_Avatar, *input, *output, *memory, *workspace, m_Controller);
        EvaluateLayers(m_Avatar, *input, *output, *memory, *workspace, m_Controller, *clips, *clipMemories);
        IntegrateRootMotion(m_Avatar, *input, *output, *memory, *workspace);
        memory->m_FirstEval = false;
    }
    const StateOutput& State() const { return workspace->m_ControllerWorkspace->m_StateMachineOutput[0]->m_Left; }

private:
    const ControllerConstant& m_Controller;
    const AvatarConstant& m_Avatar;
    MotivarTestAllocator& m_Allocator;
};

void ExpectNear(const float4& actual, const float4& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace

TEST(MotivarFeetPivot, WeightLeansTowardsTheSlowerFootAndThePivotSitsBetweenTheFeet)
{
    struct Case
    {
        const char* name;
        Feet feet;
        float weight; // from the speeds L and R: (L + 0.25) / (L + R + 0.5)
    };
    const float4 still(0.0f, 0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"both feet at 0.3 m/s", {float4(-0.2f, 0.0f, 0.1f, 0), float4(0.0f, 0.0f, 0.3f, 0), float4(0.2f, 0.0f, -0.1f, 0), float4(0.0f, 0.0f, -0.3f, 0)}, 0.5f},
        {"both feet planted", {float4(-0.2f, 0.05f, 0.0f, 0), still, float4(0.2f, 0.0f, 0.3f, 0), still}, 0.5f},
        {"left foot at 1 m/s, right planted", {float4(-0.2f, 0.0f, 0.0f, 0), float4(0.0f, 0.0f, 1.0f, 0), float4(0.2f, 0.1f, 0.4f, 0), still}, 1.25f / 1.5f},
        {"right foot at 1 m/s, left planted", {float4(-0.2f, 0.0f, 0.0f, 0), still, float4(0.2f, 0.0f, 0.0f, 0), float4(0.6f, 0.0f, 0.8f, 0)}, 0.25f / 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotivarConstantBuilder b;
        AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1}), b.MakeHuman());
        ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {})})});
        MotivarTestAllocator allocator;
        HumanRuntime runtime(*controller, *avatar, {FeetClip(b, c.feet)}, allocator);
        allocator.Freeze();
        for (int evaluation = 1; evaluation <= 2; ++evaluation)
        {
            SCOPED_TRACE(evaluation);
            runtime.Evaluate();
            const float t = runtime.State().m_Time;
            ASSERT_NEAR(t - runtime.State().m_PreviousTime, kDeltaTime, 1e-6f) << "the speeds are measured over one delta time";
            EXPECT_NEAR(runtime.memory->m_PivotWeight, c.weight, 1e-5f);
            ExpectNear(runtime.memory->m_Pivot, Between(c.feet.Left(t), c.feet.Right(t), c.weight), 1e-5f, "pivot");
            // With one motion the feet layer 0 measures from are those the pivot was kept on: no correction.
            ExpectNear(runtime.output->m_DX.t, still, 1e-6f, "root motion");
        }
        allocator.Freeze(false);
    }
}

TEST(MotivarFeetPivot, FromTheSecondEvaluationTheMovedPivotCorrectsTheRootMotion)
{
    // A 1D tree over two clips with the same foot speeds (left walking at 1 m/s, right planted,
    // weight 1.25 / 1.5) but feet in other places. The first evaluation plays A alone and keeps
    // the pivot between A's feet; the second plays B alone: layer 0's feet at the previous time
    // are B's, so the kept pivot differs from the one they give by D, which goes to the root
    // motion without its vertical part, times the correction factor.
    const Feet a = {float4(-0.2f, 0.0f, 0.0f, 0), float4(0.0f, 0.0f, 1.0f, 0), float4(0.2f, 0.0f, 0.3f, 0), float4(0.0f, 0.0f, 0.0f, 0)};
    const Feet c = {float4(0.1f, 0.2f, 0.5f, 0), float4(0.0f, 0.0f, 1.0f, 0), float4(0.4f, 0.3f, -0.2f, 0), float4(0.0f, 0.0f, 0.0f, 0)};
    const float weight = 1.25f / 1.5f;
    struct Case
    {
        const char* name;
        float factor;
        float humanScale;
    };
    const Case cases[] = {
        {"full correction", 1.0f, 1.0f},
        {"half correction", 0.5f, 1.0f},
        {"no correction", 0.0f, 1.0f},
        {"a human of scale 2 moves twice as far", 1.0f, 2.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        MotivarConstantBuilder b;
        Human* human = b.MakeHuman();
        human->m_Scale = k.humanScale;
        AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1}), human);
        BlendTreeConstant* tree = b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f});
        ControllerConstant* controller =
            b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(tree, 0, {})})}, b.MakeParameters({{"Blend", kFloatType}}));
        MotivarTestAllocator allocator;
        HumanRuntime runtime(*controller, *avatar, {FeetClip(b, a), FeetClip(b, c)}, allocator);
        runtime.input->m_PivotCorrectionFactor = k.factor;
        allocator.Freeze();

        runtime.controllerMemory->m_Values->m_FloatValues[0] = 0.0f;
        runtime.Evaluate();
        const float t1 = runtime.State().m_Time;
        const float4 pivot = Between(a.Left(t1), a.Right(t1), weight);
        ExpectNear(runtime.memory->m_Pivot, pivot, 1e-5f, "pivot between A's feet");
        ExpectNear(runtime.output->m_DX.t, float4(0, 0, 0, 0), 1e-6f, "the first evaluation corrects nothing");
        const float4 avatarBefore = runtime.memory->m_AvatarX.t;

        runtime.controllerMemory->m_Values->m_FloatValues[0] = 1.0f;
        runtime.Evaluate();
        ASSERT_EQ(runtime.State().m_PreviousTime, t1);
        const float4 moved = Between(c.Left(t1), c.Right(t1), weight);
        const float4 d(k.factor * (pivot.x - moved.x), 0.0f, k.factor * (pivot.z - moved.z), 0.0f);
        ExpectNear(runtime.output->m_DX.t, d, 1e-5f, "D on the root motion");
        const float4 avatarMoved(runtime.memory->m_AvatarX.t.x - avatarBefore.x, runtime.memory->m_AvatarX.t.y - avatarBefore.y,
                                 runtime.memory->m_AvatarX.t.z - avatarBefore.z, 0.0f);
        ExpectNear(avatarMoved, float4(d.x * k.humanScale, 0.0f, d.z * k.humanScale, 0.0f), 1e-5f, "the avatar follows");
        const float t2 = runtime.State().m_Time;
        ExpectNear(runtime.memory->m_Pivot, Between(c.Left(t2), c.Right(t2), weight), 1e-5f, "the pivot moves to B's feet");
        allocator.Freeze(false);
    }
}
