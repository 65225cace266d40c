// Sampling and blending: layer weights, quaternion and bool rules, the cached and generic blends,
// additive states, rebinding, and single-clip sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Eigen comes from its Debian package through the system include path.
#include <eigen3/Eigen/Geometry>

#include "Tests/Animation/AnimationTestScene.h"

using namespace animtest;

namespace
{
// Hands back a bare pointer. ConstantX, Rotation and the bool test add their curves first and then
// wrap it in a ClipPtr, which takes over ownership.
AnimationClip* NewClip(const char* name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    return clip;
}

// A clip holding root position x at a constant value.
ClipPtr ConstantX(const char* name, float value, const std::string& path = "")
{
    AnimationClip* clip = NewClip(name);
    const AnimationCurve x = Line(0.0f, value, 1.0f, value);
    clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    // The y and z lanes are held at 0 so the clip supplies the whole position, not just x. With
    // another path the same three lanes drive that child instead of the root.
    const AnimationCurve zero = Line(0.0f, 0.0f, 1.0f, 0.0f);
    clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.y", &zero);
    clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.z", &zero);
    return ClipPtr(clip);
}

// Root rotation from q0 at time 0 to q1 at time 1 (each lane linear).
ClipPtr Rotation(const char* name, const Quaternionf& q0, const Quaternionf& q1)
{
    // The lanes are plain lines between the keys, so a value taken between two different keys is
    // not unit length; only the keys themselves are as normalised as the caller made them.
    AnimationClip* clip = NewClip(name);
    const char* lanes[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
    for (int i = 0; i < 4; ++i)
    {
        // The index into the quaternion must run in the order of the lane names, x, y, z, w.
        // Swapping either order would write a different rotation without any error.
        const AnimationCurve lane = Line(0.0f, q0[i], 1.0f, q1[i]);
        clip->SetCurve("", 4, PPtr<MonoScript>(), lanes[i], &lane);
    }
    return ClipPtr(clip);
}

// Enable switches a state on directly instead of through Play or CrossFade, so several states can
// contribute at once with exact weights and no fade. The clip must have been added before, because
// the state found by name is dereferenced unchecked.
class SamplingTest : public AnimationScene
{
protected:
    AnimationState& Enable(const char* name, float weight, int layer = 0)
    {
        AnimationState& state = *m_Animation->GetState(name);
        state.SetLayer(layer);
        state.SetEnabled(true);
        state.SetWeightImmediate(weight, false);
        return state;
    }
};
} // namespace

// Layers are served from the highest down, and each takes its share of the weight that is still
// free. In the second case layer 1 gives 10 * 0.3 + 20 * 0.3 = 9 and layer 0 fills the remaining
// 0.4 with 30 * 0.4 = 12, making 21. In the third the weights sum to 2, so they are scaled to a
// half each, giving 15 with nothing left for C. A lone weight of 0.2 is scaled up to full.
TEST_F(SamplingTest, LayerWeightsShareWhatHigherLayersLeave)
{
    struct Entry
    {
        const char* name;
        float value, weight;
        int layer;
    };
    struct Case
    {
        const char* label;
        std::vector<Entry> states;
        float expectedX;
    } cases[] = {
        {"single state of weight 0.2 drives fully", {{"A", 10, 0.2f, 0}}, 10.0f},
        {"0.3/0.3 on layer 1 leave 0.4 to layer 0", {{"A", 10, 0.3f, 1}, {"B", 20, 0.3f, 1}, {"C", 30, 1.0f, 0}}, 3.0f + 6.0f + 12.0f},
        {"1/1 on layer 1 leave nothing", {{"A", 10, 1.0f, 1}, {"B", 20, 1.0f, 1}, {"C", 30, 1.0f, 0}}, 15.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const Entry& e : c.states)
            Add(ConstantX(e.name, e.value));
        for (const Entry& e : c.states)
            Enable(e.name, e.weight, e.layer);
        m_Animation->SampleAnimations();
        EXPECT_NEAR(m_Root->GetLocalPosition().x, c.expectedX, 1e-4f);
        TearDown(); // a fresh scene for the next case
        // SetUp also runs after the last case, so the TearDown that gtest calls once the body ends
        // finds a live scene.
        SetUp();
    }
}

// Weight is accounted per curve, not per layer. ChildOnly has full weight on the higher layer but
// no root position curve, so Base still gets the whole root weight and reaches 5, while the child
// is driven to 7.
TEST_F(SamplingTest, HigherLayerWithoutTheCurveTakesNoWeightForIt)
{
    Add(ConstantX("Base", 5.0f));
    Add(ConstantX("ChildOnly", 7.0f, "Child"));
    Enable("Base", 1.0f, 0);
    Enable("ChildOnly", 1.0f, 1);
    m_Animation->SampleAnimations();
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(m_Child->GetLocalPosition().x, 7.0f, 1e-5f);
}

// q and -q describe the same rotation, but a plain weighted sum gives 0.5q - 0.5q = 0, which has
// no direction. The blend has to bring both onto the same side before adding.
TEST_F(SamplingTest, OppositeQuaternionsOfOneRotationBlendToThatRotation)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, 0.4f, 0.1f, 0.9f));
    Add(Rotation("Plus", q, q));
    Add(Rotation("Minus", -q, -q));
    Enable("Plus", 0.5f);
    Enable("Minus", 0.5f);
    m_Animation->SampleAnimations();
    const Quaternionf r = m_Root->GetLocalRotation();
    // The absolute value accepts either sign, since the blend may settle on q or -q. The magnitude
    // is checked separately because the result must also be unit length.
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(r), 1.0f, 1e-5f);
}

// The sign of the curve value does not matter, only its distance from zero: -0.002 counts as true
// while 0.0005 is still false.
TEST_F(SamplingTest, BoolTargetsAreTrueOutsideAThousandthOfZero)
{
    struct Case
    {
        float value;
        bool expected;
    } cases[] = {{0.0005f, false}, {-0.002f, true}, {0.5f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        AnimationClip* clip = NewClip("Flag");
        const AnimationCurve curve = Line(0.0f, c.value, 1.0f, c.value);
        clip->SetCurve("", Animation::GetClassIDStatic(), PPtr<MonoScript>(), "m_PlayAutomatically", &curve);
        Add(ClipPtr(clip));
        // Start from the opposite value, so the check passes only if sampling really wrote the
        // flag.
        m_Animation->SetPlayAutomatically(!c.expected);
        Enable("Flag", 1.0f);
        m_Animation->SampleAnimations();
        EXPECT_EQ(m_Animation->GetPlayAutomatically(), c.expected);
        TearDown();
        SetUp();
    }
}

// 32 contributing states is the limit for the cached blend. The same scene is sampled with 33
// states and then with 32, and both results are held to the same formula, so the two paths cannot
// drift apart unnoticed.
TEST_F(SamplingTest, GenericBlendPastThirtyTwoStatesMatchesTheCachedResult)
{
    // Weighted average of constant values on one layer, computed the blend's way (in float).
    const int kStates = 33;
    std::vector<float> values, weights;
    for (int i = 0; i < kStates; ++i)
    {
        values.push_back(float(i) / kStates);
        weights.push_back(0.5f + 0.01f * float(i));
        std::string name = "S" + std::to_string(100 + i); // equal-length names sort predictably
        Add(ConstantX(name.c_str(), values.back()));
    }
    // Each weight is divided by the total before it is multiplied, and the terms are added in
    // state order. With a tolerance of 1e-6 the float rounding matters, so keep this order. The
    // totals are 21.78 for 33 states and 20.96 for 32.
    auto expected = [&](int count) {
        float total = 0.0f, sum = 0.0f;
        for (int i = 0; i < count; ++i)
            total += weights[size_t(i)];
        for (int i = 0; i < count; ++i)
            sum += values[size_t(i)] * (weights[size_t(i)] / total);
        return sum;
    };

    for (int i = 0; i < kStates; ++i)
        Enable(("S" + std::to_string(100 + i)).c_str(), weights[size_t(i)]);
    m_Animation->SampleAnimations();
    EXPECT_FALSE(m_Animation->RebuildActiveStates()); // 33 contributing: the generic blend ran
    EXPECT_NEAR(m_Root->GetLocalPosition().x, expected(kStates), 1e-6f);

    // S132 is the last state, index 32, so stopping it leaves exactly the first 32 entries that
    // expected(kStates - 1) adds up.
    m_Animation->GetState("S132")->Stop();
    m_Animation->SampleAnimations();
    EXPECT_TRUE(m_Animation->RebuildActiveStates());
    EXPECT_EQ(m_Animation->GetActiveStateCount(), 32);
    EXPECT_NEAR(m_Root->GetLocalPosition().x, expected(kStates - 1), 1e-6f);
}

// The expected pose is worked out with Eigen, independently of the engine's own quaternion code:
// take the rotation from the first key to the current value, scale it by the weight, and apply it
// on top of the base.
TEST_F(SamplingTest, AdditiveRotationComposesTheScaledDeltaFromTheFirstKey)
{
    const Quaternionf base = Normalize(Quaternionf(0.1f, 0.7f, 0.0f, 0.7f));
    const Quaternionf q0 = Normalize(Quaternionf(0.0f, 0.0f, 0.38f, 0.92f));
    const Quaternionf q1 = Normalize(Quaternionf(0.5f, 0.1f, 0.2f, 0.8f));
    Add(Rotation("Base", base, base));
    Add(Rotation("Add", q0, q1));
    Enable("Base", 1.0f);
    AnimationState& additive = Enable("Add", 0.6f);
    additive.SetBlendMode(AnimationState::kAdditive);
    // Time 1 is the last key, so the current value is q1 and the reference stays q0, the first
    // key.
    additive.SetTime(1.0);
    m_Animation->SampleAnimations();

    const float a = 0.6f;
    // Eigen's constructor takes w first, while Quaternionf is built as x, y, z, w.
    const Eigen::Quaternionf eBase(base.w, base.x, base.y, base.z);
    // The clip's value at time 1 is its lanes' values, normalised by the curve evaluation only
    // where the blend does it, so take the lanes as they are.
    const Eigen::Quaternionf e0(q0.w, q0.x, q0.y, q0.z), e1(q1.w, q1.x, q1.y, q1.z);
    Eigen::Quaternionf d = e0.conjugate() * e1;
    // A negative w would make the scaling below go the long way round, so the delta is flipped to
    // its equivalent. With these keys w is about 0.84 and no flip happens.
    if (d.w() < 0.0f)
        d.coeffs() = -d.coeffs();
    // This is a linear step from the identity (w 1, the rest 0) towards the delta: at 0.6, w goes
    // from about 0.84 to about 0.90. The result is shorter than unit length, hence the normalize
    // that follows.
    Eigen::Quaternionf n(((d.w() - 1.0f) * a + 1.0f), d.x() * a, d.y() * a, d.z() * a);
    n.normalize();
    // The delta goes on the right, so it turns within the base's own frame. Quaternion products do
    // not commute, and the other order gives a different pose.
    Eigen::Quaternionf expected = eBase * n;
    expected.normalize();
    const Quaternionf r = m_Root->GetLocalRotation();
    EXPECT_NEAR(r.x, expected.x(), 1e-5f);
    EXPECT_NEAR(r.y, expected.y(), 1e-5f);
    EXPECT_NEAR(r.z, expected.z(), 1e-5f);
    EXPECT_NEAR(r.w, expected.w(), 1e-5f);
}

TEST_F(SamplingTest, DestroyedTargetRebindsAndItsCurvesDropOut)
{
    Add(ConstantX("Both", 3.0f));
    AnimationClip* child = m_Clips.back().get();
    const AnimationCurve x = Line(0.0f, 4.0f, 1.0f, 4.0f);
    child->SetCurve("Child", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    Enable("Both", 1.0f);
    m_Animation->SampleAnimations();
    // The clip has four curves, root x, y, z and child x, yet two bindings: the lanes of one
    // position share a bound curve.
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 2u);
    DestroyObjectHighLevel(m_Child->GetGameObject(), true);
    // The fixture's pointer would dangle after the destruction.
    m_Child = nullptr;
    m_Animation->SampleAnimations();
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 1u);
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 3.0f, 1e-5f);
}

// The targets are checked once and trusted while no object is destroyed: destroying one after
// many frames must still drop its binding before the next write, and an unrelated destruction
// must leave the bindings as they are.
TEST_F(SamplingTest, TargetDestroyedAfterManyFramesStopsBeingWritten)
{
    Transform* other = MakeObject("Other", m_Root);
    Add(ConstantX("Both", 3.0f));
    AnimationClip* clip = m_Clips.back().get();
    const AnimationCurve x = Line(0.0f, 0.0f, 1.0f, 8.0f);
    clip->SetCurve("Child", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    clip->SetCurve("Other", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    AnimationState& state = Enable("Both", 1.0f);
    for (int frame = 0; frame < 5; ++frame)
    {
        state.SetTime(0.1 * frame);
        m_Animation->SampleAnimations();
        // The line climbs by 8 per second, so each step of 0.1 adds 0.8. Several frames run first
        // so that the bindings are already in use when objects start to go.
        ASSERT_NEAR(other->GetLocalPosition().x, 0.8f * float(frame), 1e-5f);
    }
    ASSERT_EQ(3u, m_Animation->GetBoundCurves().size());

    // An object the Animation does not bind goes: nothing is rebound.
    Transform* unrelated = MakeObject("Unrelated", nullptr);
    DestroyObjectHighLevel(unrelated->GetGameObject(), true);
    state.SetTime(0.5);
    m_Animation->SampleAnimations();
    EXPECT_EQ(3u, m_Animation->GetBoundCurves().size());
    EXPECT_NEAR(m_Child->GetLocalPosition().x, 4.0f, 1e-5f);

    // The ID is read before the destruction, since the object cannot be asked afterwards.
    const int childID = m_Child->GetInstanceID();
    DestroyObjectHighLevel(m_Child->GetGameObject(), true);
    m_Child = nullptr;
    for (int frame = 0; frame < 3; ++frame)
    {
        state.SetTime(0.25 * frame);
        m_Animation->SampleAnimations();
        ASSERT_EQ(2u, m_Animation->GetBoundCurves().size());
        for (const BoundCurve& bound : m_Animation->GetBoundCurves())
            EXPECT_NE(childID, bound.targetInstanceID);
        EXPECT_NEAR(m_Root->GetLocalPosition().x, 3.0f, 1e-5f);
        EXPECT_NEAR(other->GetLocalPosition().x, 2.0f * float(frame), 1e-5f);
    }
}

// This goes through the free function, with no state or Animation playing. Time 1.5 on a clip of
// length 1 wraps to 0.5 when looping and is clamped to the end, 1.0, when played once.
TEST_F(SamplingTest, SampleAnimationWrapsTheTimeByTheGivenMode)
{
    ClipPtr clip = PositionClip("Slide", 1.0f, 1.0f);
    SampleAnimation(*m_Root->GetGameObject(), *clip, 1.5f, kWrapModeLoop);
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 0.5f, 1e-5f);
    SampleAnimation(*m_Root->GetGameObject(), *clip, 1.5f, kWrapModeOnce);
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 1.0f, 1e-5f);
}

TEST_F(SamplingTest, StoppedOnceClipLeavesItsLastFrameNextToALoop)
{
    // A looping state fades out into a once-clip; the once-clip's final sample still lands.
    Add(ConstantX("Loop", 2.0f));
    Add(PositionClip("Once", 1.0f, 8.0f, "", kWrapModeOnce));
    m_Animation->GetState("Loop")->SetWrapMode(kWrapModeLoop);
    m_Animation->Play("Loop", 0);
    m_Animation->UpdateAnimation(0.1);
    m_Animation->CrossFade("Once", 0.2f, 0);
    // The fade began at 0.1 and lasts 0.2, so by 0.4 it has run out.
    m_Animation->UpdateAnimation(0.4); // the loop is faded out and stopped
    EXPECT_FALSE(m_Animation->GetState("Loop")->GetEnabled());
    m_Animation->UpdateAnimation(1.5); // the once-clip passes its end
    EXPECT_FALSE(m_Animation->IsPlaying());
    // Stopping resets the state's time and weight, so 8 can only come from a last sample taken at
    // the clip's end. Without it the root would stay at the pose of the previous update.
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 8.0f, 1e-4f);
}
