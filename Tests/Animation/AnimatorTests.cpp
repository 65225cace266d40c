// The Animator component: joining the manager, building and clearing its runtime data, the
// skeleton and clip bindings with their messages, and the update passes (root motion, the
// messages, transform writes) run as jobs at several worker counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AnimatorTestScene.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/UserListMessage.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace animatortest;
using namespace motivar;

namespace
{
// Names both the scene Transforms and the avatar nodes, so every node of the generic avatar finds
// its Transform. The position in the list is the node index used in the pose checks: Root 0, Upper
// 1, Lower 2.
const std::vector<std::string> kNames = {"Root", "Upper", "Lower"};

// A generic avatar of the three-node chain Root / Upper / Lower, each node one unit above its parent.
AvatarConstant* ThreeNodeAvatar(MotivarConstantBuilder& b)
{
    // The parent array {-1, 0, 1} makes node 0 the root, node 1 its child and node 2 the child of
    // node 1. The two offsets are local, so they add up down the chain.
    xform up;
    up.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    return b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}, NodeIds(kNames)), nullptr, -1, {xform(), up, up});
}

// Linear over one second, sampled at 0 and 1 s: curve c goes from from[c] to to[c].
ClipMuscleConstant* LinearClip(MotivarConstantBuilder& b, const std::vector<float>& from, const std::vector<float>& to)
{
    // Each inner vector is one sample holding a value per curve, so from and to must have the same
    // length. A curve running from 0 to -2 reads -1 at 0.5 s.
    return b.DenseClip({from, to}, 1.0f);
}

// One layer, one state whose 1D tree blends motions 0 and 1 by "Blend" (thresholds 0 and 1).
ControllerConstant* BlendController(MotivarConstantBuilder& b, float blend)
{
    // Between the two thresholds the weights are linear: Blend 0.25 gives motion 0 a weight of
    // 0.75 and motion 1 a weight of 0.25. The expected values in the tests below are built on
    // these weights.
    BlendTreeConstant* tree = b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f});
    StateConstant* state = b.State(tree, 0, {});
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({state})}, b.MakeParameters({{"Blend", kFloatType}}));
    // The blend goes in as the parameter's default value, so no test has to set it on the Animator
    // after the runtime data is built. Index 0 is right because Blend is the sole float parameter.
    controller->m_DefaultValues->m_FloatValues[0] = blend;
    return controller;
}

// Returns int so that the checks can compare it with plain int literals without mixing signed and
// unsigned.
int Count(const LogCapture& log, int severity, const std::string& text) { return int(log.CountMatching(severity, text)); }
} // namespace

// Scenes shared by the tests. GenericScene and HumanScene build a hierarchy, fill the shared
// avatar and controller assets and add an Animator; AddProbe puts a message receiver beside it and
// Frame drives one update. Both scene builders overwrite m_Chain, so a test that makes two scenes
// must keep the first chain itself.
class AnimatorTest : public AnimatorScene
{
protected:
    // The chain with an Animator on its root over the three-node avatar and the blend controller,
    // clips A (Upper x 0 -> 1, Lower z 0 -> -2, root z 0 -> 3) and B (Upper x 2 -> 2, Lower z 4 -> 0, root z 0 -> 1).
    Animator* GenericScene(float blend = 0.25f)
    {
        // With the default blend of 0.25 and state time t, Upper x is 0.75 x t + 0.25 x 2, Lower z
        // is 0.75 x (-2t) + 0.25 x (4 - 4t) and root z is 0.75 x 3t + 0.25 x t. At t = 0.25 that
        // gives 0.6875, 0.375 and 0.625.
        m_Chain = Chain(kNames);
        ClipMuscleConstant* a = LinearClip(b, {0.0f, 0.0f, 0.0f}, {1.0f, -2.0f, 3.0f});
        ClipMuscleConstant* c = LinearClip(b, {2.0f, 4.0f, 0.0f}, {2.0f, 0.0f, 1.0f});
        // Paths and attributes are matched to the curves by position, so this order must follow
        // the value lists above. The empty path addresses the root node.
        for (ClipMuscleConstant* clip : {a, c})
            BindCurves(*clip, {"Upper", "Lower", ""}, {"PositionX", "PositionZ", "PositionZ"});
        AnimationClip* clipA = AddClip(ClipWithConstant("A", a, b.Allocator()));
        AnimationClip* clipB = AddClip(ClipWithConstant("B", c, b.Allocator()));
        m_Avatar->Set(ThreeNodeAvatar(b), kNames);
        // The list order decides the blend: the state's motions start at index 0, so A is motion 0
        // and B is motion 1. Swapping them would change every expected value.
        m_Controller->Set(BlendController(b, blend), {PPtr<AnimationClip>(clipA), PPtr<AnimationClip>(clipB)});
        return AddAnimator(*m_Chain[0], m_Avatar.get(), m_Controller.get());
    }
    // A humanoid of the test builder's shape on a new root "Root" with its bones below it; two
    // layers, only layer 1 with the IK pass. bones gets the bone Transforms.
    Animator* HumanScene(std::vector<Transform*>& bones)
    {
        // The chain holds the root alone; the bones are handed back through the parameter instead
        // of going into m_Chain.
        m_Chain = Chain({"Root"});
        Human* human = b.MakeHuman();
        const uint32_t nodes = human->m_Skeleton->m_Count;
        std::vector<int32_t> avatarParents;
        std::vector<std::string> names;
        // The avatar skeleton copies the human skeleton's parents node for node, which is what
        // lets the index table below be the identity. Node 0 must be called "Root" to match the
        // Transform made above.
        for (uint32_t i = 0; i < nodes; ++i)
        {
            avatarParents.push_back(human->m_Skeleton->m_Node[i].m_ParentId);
            names.push_back(i == 0 ? "Root" : "Bone" + std::to_string(i));
        }
        AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton(avatarParents, NodeIds(names)), human);
        std::vector<int32_t> table;
        for (uint32_t i = 0; i < nodes; ++i)
            table.push_back(int32_t(i));
        // Entry i of the table is the avatar node for human node i. Both skeletons have the same
        // layout, so each entry is its own index.
        avatar->m_HumanSkeletonIndexCount = nodes;
        avatar->m_HumanSkeletonIndexArray = b.Array(table);
        // The human pose shares the avatar's default pose, which has the same number of nodes in
        // the same order.
        human->m_SkeletonPose = avatar->m_DefaultPose.Get();
        bones.clear();
        // All bones hang directly below the root, whatever the avatar's parents say. That is
        // enough because nodes are found by name anywhere below the Animator. Node 0 is left out,
        // so bones[i] belongs to node i + 1.
        for (uint32_t i = 1; i < nodes; ++i)
            bones.push_back(animtest::MakeObject(names[i].c_str(), m_Chain[0]));
        LayerConstant* base = b.Layer(0);
        LayerConstant* ik = b.Layer(0);
        // Layer 0 keeps the flag unset, so a test can tell a message sent for the right layer from
        // one sent for every layer.
        ik->m_IKPass = true;
        StateConstant* state = b.State(nullptr, 0, {});
        ControllerConstant* controller = b.MakeController({base, ik}, {b.StateMachine({state})});
        // A second call leaves the assets alone, so an Animator made earlier keeps working on the
        // constants it was built from. The names are still needed on each call, for the new bones.
        if (!m_HumanAvatar)
        {
            // One avatar and controller asset for every humanoid of the test: the constants are alike.
            m_Avatar->Set(avatar, names);
            // The state has no blend tree and therefore no motions, so the clip list can be empty.
            m_Controller->Set(controller, {});
            m_HumanAvatar = true;
        }
        return AddAnimator(*m_Chain[0], m_Avatar.get(), m_Controller.get());
    }
    // The probe sits on the Animator's own GameObject, where the messages are delivered. The two
    // flags choose whether it implements OnAnimatorMove and OnAnimatorIK; what it receives is
    // recorded in its counters.
    AnimatorMessageProbe* AddProbe(Animator& animator, bool move, bool ik)
    {
        AnimatorMessageProbe* probe = static_cast<AnimatorMessageProbe*>(AddComponent(*animator.GetGameObject(), AnimatorMessageProbe::GetClassIDStatic()));
        probe->Implement(move, ik);
        return probe;
    }
    // One update in the order the manager needs: evaluation advances the states and computes the
    // poses, then the apply pass sends the messages and writes the Transforms. A test that wants
    // just the pose calls EvaluatePass alone.
    void Frame(float dt)
    {
        GetAnimatorManager()->EvaluatePass(false, dt);
        GetAnimatorManager()->ApplyPass(false, dt);
    }
    // Transforms of the scene built last. For the generic chain the index equals the avatar node
    // index.
    std::vector<Transform*> m_Chain;
    // Set by the first HumanScene call of a test. GoogleTest makes a new fixture object for each
    // test, so it starts false again in the next one.
    bool m_HumanAvatar = false;
};

TEST_F(AnimatorTest, StoredFormIsTheFiveFieldsAfterTheBehaviour)
{
    Animator* animator = Produce<Animator>();
    TypeTree tree;
    // The tree is generated from the object itself, so the names, types and order compared below
    // are those of the stored layout. A reordered or retyped field shows up here.
    GenerateTypeTree(*animator, tree, 0);
    EXPECT_EQ(tree.m_Type, "Animator");
    std::vector<std::string> fields;
    for (const auto& child : tree.m_Children)
        fields.push_back(child->m_Name + ":" + child->m_Type);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Avatar:PPtr<Avatar>",
                                                "m_Controller:PPtr<AnimatorController>", "m_CullingMode:int", "m_ApplyRootMotion:bool",
                                                "m_AnimatePhysics:bool"}));
    // The defaults of a newly produced Animator: culling mode 1, root motion applied, normal
    // update. Tests that need other values set them explicitly.
    EXPECT_EQ(animator->GetCullingMode(), 1);
    EXPECT_TRUE(animator->GetApplyRootMotion());
    EXPECT_FALSE(animator->GetAnimatePhysics());
    // The object was produced without a GameObject, so no scene clean-up would reach it.
    DestroySingleObject(animator);
}

TEST_F(AnimatorTest, JoinsTheManagerOnlyWithBothReferences)
{
    std::vector<Transform*> chain = Chain({"Root"});
    m_Avatar->Set(ThreeNodeAvatar(b), kNames);
    Animator* animator = AddAnimator(*chain[0], nullptr, m_Controller.get());
    // An index of -1 means the Animator is not in that list. The two lists are checked separately,
    // since an Animator that fails to join one must not turn up in the other.
    EXPECT_EQ(animator->GetNormalListIndex(), -1) << "a controller without an avatar never joins";
    EXPECT_EQ(animator->GetPhysicsListIndex(), -1);
    animator->SetAvatar(PPtr<Avatar>(m_Avatar.get()));
    EXPECT_NE(animator->GetNormalListIndex(), -1);
    // Clearing either reference has to take the Animator out again at once, without waiting for a
    // pass.
    animator->SetController(PPtr<AnimatorController>());
    EXPECT_EQ(animator->GetNormalListIndex(), -1);

    // The flag is changed while the Animator is in neither list, so it takes effect on the next
    // join, when the controller comes back.
    animator->SetAnimatePhysics(true);
    animator->SetController(PPtr<AnimatorController>(m_Controller.get()));
    EXPECT_EQ(animator->GetNormalListIndex(), -1);
    EXPECT_NE(animator->GetPhysicsListIndex(), -1) << "animate physics chooses the fixed-step list";
}

TEST_F(AnimatorTest, RemovingTheFirstOfThreeMovesTheThirdIntoItsPlace)
{
    m_Avatar->Set(ThreeNodeAvatar(b), kNames);
    std::vector<Animator*> animators;
    for (const char* name : {"One", "Two", "Three"})
        animators.push_back(AddAnimator(*Chain({name})[0], m_Avatar.get(), m_Controller.get()));
    AnimatorManager& manager = *GetAnimatorManager();
    // The index is kept from before the removal, because the Animator's own index is -1
    // afterwards.
    const int first = animators[0]->GetNormalListIndex();
    ASSERT_EQ(manager.GetNormalList()[size_t(first)], animators[0]);
    // The last entry fills the gap: One, Two, Three becomes Three, Two. Each Animator stores its
    // own index, so the moved one must be told its new place, or its later removal would take out
    // the wrong entry.
    animators[0]->SetEnabled(false);
    EXPECT_EQ(animators[0]->GetNormalListIndex(), -1);
    EXPECT_EQ(animators[2]->GetNormalListIndex(), first);
    EXPECT_EQ(manager.GetNormalList()[size_t(first)], animators[2]);
    // The middle Animator was not moved, so its stored index must still lead back to it.
    EXPECT_EQ(manager.GetNormalList()[size_t(animators[1]->GetNormalListIndex())], animators[1]);
}

TEST_F(AnimatorTest, UnresolvableReferencesAreTriedOnceUntilAnAssetOrReferenceChanges)
{
    // Set, but to objects that do not exist: every pass would otherwise try to resolve them.
    std::vector<Transform*> chain = Chain({"Root"});
    // Added without the helper, because the references are instance IDs with no object behind
    // them.
    Animator* animator = static_cast<Animator*>(AddComponent(*chain[0]->GetGameObject(), Animator::GetClassIDStatic()));
    animator->SetAvatar(PPtr<Avatar>(-123456));
    animator->SetController(PPtr<AnimatorController>(-123458));
    // Joining depends on the references being set, not on their resolving. The Animator is
    // therefore visited by the passes, which is what makes the limit on attempts matter.
    ASSERT_NE(animator->GetNormalListIndex(), -1);
    LogCapture log;
    // Both the normal and the fixed-step passes run, so neither may bring a retry of its own.
    // Without the limit this loop would make hundreds of attempts.
    for (int frame = 0; frame < 300; ++frame)
    {
        Frame(1.0f / 60.0f);
        GetAnimatorManager()->FixedUpdateEvaluate();
        GetAnimatorManager()->FixedUpdateApply();
    }
    EXPECT_EQ(animator->GetInitializeAttemptCount(), 1u);
    EXPECT_EQ(log.Count(), 0u) << "a missing asset is not an error";

    // Each change below allows one more attempt. Two frames after a change show that the second
    // does not try again: the count goes 1, 2, 3, 4 for the avatar message, the controller message
    // and the new reference.
    MessageData data;
    SendMessageToObject(animator, kOnDidModifyAvatar, data);
    Frame(1.0f / 60.0f);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(animator->GetInitializeAttemptCount(), 2u) << "a modified asset is tried again, once";
    SendMessageToObject(animator, kOnDidModifyAnimatorController, data);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(animator->GetInitializeAttemptCount(), 3u);
    animator->SetAvatar(PPtr<Avatar>(-123460));
    Frame(1.0f / 60.0f);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(animator->GetInitializeAttemptCount(), 4u) << "so is a changed reference";
}

TEST_F(AnimatorTest, ClipWithoutCurveDataWarnsOncePerInitialisation)
{
    m_Chain = Chain(kNames);
    // The clip object exists but its constant is null, which is a different case from a reference
    // that does not resolve.
    AnimationClip* empty = AddClip(ClipWithConstant("Empty", nullptr, b.Allocator()));
    m_Avatar->Set(ThreeNodeAvatar(b), kNames);
    // The tree has two motions and the list one clip. The missing second entry adds no message, so
    // the total stays at exactly one.
    m_Controller->Set(BlendController(b, 0.0f), {PPtr<AnimationClip>(empty)});
    Animator* animator = AddAnimator(*m_Chain[0], m_Avatar.get(), m_Controller.get());
    LogCapture log;
    // Five frames share one initialisation, so the warning must not be repeated per frame.
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    EXPECT_EQ(Count(log, kLogTypeWarning, "Animatorcontroller failed to load AnimationClip Empty"), 1);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(animator->IsRuntimeValid()) << "the slot stays empty; the Animator still runs";
    // Called directly, it builds the runtime data anew even though it is valid, and the warning
    // comes a second time. With warnings switched off the third build leaves the total at 2.
    animator->InitializeRuntime();
    EXPECT_EQ(Count(log, kLogTypeWarning, "Animatorcontroller failed to load AnimationClip Empty"), 2);
    animator->SetLogWarnings(false);
    animator->InitializeRuntime();
    EXPECT_EQ(log.Count(), 2u) << "warnings are gated by the Animator's flag";
}

TEST_F(AnimatorTest, BindingWithoutAvatarConstantIsNotValid)
{
    std::vector<Transform*> chain = Chain({"Root"});
    // The avatar object is there but was never given a constant, so the reference resolves and the
    // failure comes from the binding itself.
    Animator* animator = AddAnimator(*chain[0], m_Avatar.get(), m_Controller.get());
    LogCapture log;
    // BindSkeleton is called directly, so the result and the single error belong to it and not to
    // a pass around it.
    EXPECT_FALSE(animator->BindSkeleton());
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Count(log, kLogTypeError, "Avatar binding is not valid"), 1);
    EXPECT_TRUE(animator->GetBoundTransforms().empty());
}

TEST_F(AnimatorTest, SkeletonBindingCases)
{
    // One row per binding outcome. A null message means that nothing at all may be logged;
    // otherwise exactly one message of the given severity is expected.
    struct Case
    {
        const char* name;
        std::vector<std::string> avatarNames; // "" leaves the node unnamed
        bool bound;
        std::vector<std::string> boundNames; // of the bound Transforms, in order
        const char* message;
        int severity;
    };
    const Case cases[] = {
        {"every node found", {"Root", "A", "B", "C"}, true, {"Root", "A", "B", "C"}, nullptr, 0},
        {"node 3 without a name fails and empties both arrays", {"Root", "A", "B", ""}, false, {}, "Binding Skeleton to Avatar failed", kLogTypeError},
        {"a missing Transform is logged and the rest bound", {"Root", "A", "Missing", "C"}, true, {"Root", "A", "C"},
         "[motivar]: BindSkeleton: cannot find Transform 'Missing'", kLogTypeLog},
        {"the earlier subtree wins a duplicate name", {"Root", "A", "Twin", "C"}, true, {"Root", "A", "Twin", "C"}, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Root / A / B, Root / Twin(first) / C / Twin(second).
        std::vector<Transform*> chain = Chain({"Root", "A", "B"});
        // The first Twin is a direct child of the root and the second lies two levels below it,
        // under C. Both are reachable by name, so the result depends on the search order.
        Transform* firstTwin = animtest::MakeObject("Twin", chain[0]);
        Transform* cNode = animtest::MakeObject("C", firstTwin);
        animtest::MakeObject("Twin", cNode);
        // A builder per case keeps the constants of different cases apart. The avatar is declared
        // after it and so is destroyed first.
        MotivarConstantBuilder builder;
        std::unique_ptr<Avatar, ObjectDeleter> avatar(Produce<Avatar>());
        std::vector<std::string> ids = c.avatarNames;
        // The node ID needs some name to be made from, so the unnamed node gets a placeholder
        // there. The name list passed to Set keeps the empty string, which is what makes the
        // binding fail.
        ids[3] = ids[3].empty() ? "Unnamed" : ids[3];
        // The parents {-1, 0, 1, 0} do not mirror the Transform hierarchy: Twin is a child of A
        // here but of Root in the scene. Binding goes by name and does not require the parents to
        // agree.
        avatar->Set(builder.MakeAvatar(builder.MakeSkeleton({-1, 0, 1, 0}, NodeIds(ids))), c.avatarNames);
        Animator* animator = AddAnimator(*chain[0], avatar.get(), m_Controller.get());
        LogCapture log;
        animator->InitializeRuntime();
        if (c.message)
        {
            EXPECT_EQ(log.Count(), 1u);
            EXPECT_EQ(Count(log, c.severity, c.message), 1);
        }
        else
            EXPECT_EQ(log.Count(), 0u);
        std::vector<std::string> names;
        // The bound Transforms are kept as instance IDs, so each has to be looked up before its
        // name can be read.
        for (int32_t id : animator->GetBoundTransforms())
            names.push_back(static_cast<Transform*>(InstanceIDToObjectThreadSafe(id))->GetGameObject()->GetName());
        EXPECT_EQ(names, c.boundNames);
        // The two arrays run in parallel, so a node without a Transform must be dropped from both.
        // In the Missing case both hold three entries for four nodes.
        EXPECT_EQ(animator->GetBoundNodeIndices().size(), c.boundNames.size());
        if (std::string(c.name).find("duplicate") != std::string::npos)
        {
            ASSERT_EQ(animator->GetBoundTransforms().size(), 4u);
            // Index 2 is the Twin node. Comparing names could not tell the twins apart, so the
            // instance ID is compared.
            EXPECT_EQ(animator->GetBoundTransforms()[2], firstTwin->GetInstanceID());
        }
        // The runtime data goes before the hierarchy it is bound to and before this case's avatar.
        // The root is then taken off m_Roots because it is already destroyed.
        animator->ClearRuntime();
        DestroyObjectHighLevel(chain[0]->GetGameObject(), true);
        m_Roots.pop_back();
    }
}

TEST_F(AnimatorTest, ClipBindingFillsSlotsInLayerStateMotionOrder)
{
    // Two states of two motions each, three clips: the fourth motion stays unbound. The curves
    // bind (node, lane) by path hash and attribute.
    m_Chain = Chain(kNames);
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 3; ++i)
    {
        ClipMuscleConstant* constant = LinearClip(b, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
        // Curves 0, 1 and 2 go to Lower, Upper and a path no node has. The nodes are named out of
        // skeleton order, so a binding by position would be caught.
        BindCurves(*constant, {"Lower", "Upper", "Elsewhere"}, {"ScaleY", "QuaternionW", "PositionX"});
        clips.push_back(AddClip(ClipWithConstant(("Clip" + std::to_string(i)).c_str(), constant, b.Allocator())));
    }
    BlendTreeConstant* tree = b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f});
    // The second argument is the state's first motion in the clip list: this state takes clips 0
    // and 1, the next one entries 2 and 3. Entry 3 does not exist.
    StateConstant* first = b.State(tree, 0, {});
    StateConstant* second = b.State(tree, 2, {});
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({first, second})}, b.MakeParameters({{"Blend", kFloatType}}));
    m_Avatar->Set(ThreeNodeAvatar(b), kNames);
    m_Controller->Set(controller, {PPtr<AnimationClip>(clips[0]), PPtr<AnimationClip>(clips[1]), PPtr<AnimationClip>(clips[2])});
    Animator* animator = AddAnimator(*m_Chain[0], m_Avatar.get(), m_Controller.get());
    ASSERT_TRUE(animator->InitializeRuntime());
    EXPECT_EQ(m_Controller->GetClipRegistrationCount(), 1);
    EXPECT_EQ(animator->GetClipCounts()[0], 3u) << "binding ends when the clip list does";
    ASSERT_EQ(animator->GetLayerCount(), 1u);
    // The clip table is private to the Animator; the evaluated pose shows which slots are bound:
    // ScaleY of Lower (node 2, lane 9) and QuaternionW of Upper (node 1, lane 7).
    GetAnimatorManager()->EvaluatePass(false, 0.5f);
    const SkeletonPose& pose = *animator->GetAvatarOutput()->m_SkeletonPose;
    // Both motions of the running state go from 0 to 1, so the result at 0.5 s is 0.5 whatever the
    // blend weights are.
    EXPECT_NEAR(pose.m_X[2].s.y, 0.5f, 1e-6f);
    EXPECT_NEAR(pose.m_X[2].s.x, 1.0f, 1e-6f) << "unbound lanes keep the default pose";
    EXPECT_NEAR(pose.m_X[1].t.x, 0.0f, 1e-6f) << "a path outside the skeleton binds nothing";
}

TEST_F(AnimatorTest, ClipWarningsForTheWrongKindOfAvatar)
{
    m_Chain = Chain(kNames);
    ClipMuscleConstant* constant = LinearClip(b, {0.0f}, {1.0f});
    BindCurves(*constant, {"Upper"}, {"PositionX"});
    // The last argument marks the clip as human, while the avatar set below has no human part.
    AnimationClip* humanClip = AddClip(ClipWithConstant("Walk", constant, b.Allocator(), true));
    m_Avatar->Set(ThreeNodeAvatar(b), kNames);
    m_Controller->Set(BlendController(b, 0.0f), {PPtr<AnimationClip>(humanClip)});
    Animator* animator = AddAnimator(*m_Chain[0], m_Avatar.get(), m_Controller.get());
    {
        // The inner scope ends this capture before the second half, so that each log counts just
        // its own warning.
        LogCapture log;
        animator->InitializeRuntime();
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(Count(log, kLogTypeWarning, "Generic Animator [Root] has a human AnimationClip [Walk] that cannot be applied on non-human Animator"), 1);
    }

    // A human avatar whose node 1 belongs to the human, with a generic clip animating it.
    Human* human = b.MakeHuman();
    AvatarConstant* humanAvatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}, NodeIds(kNames)), human);
    // The table assigns avatar nodes 0 and 1, Root and Upper, to the human and leaves Lower
    // generic. The clip below animates Upper, which is why its curve collides with the human.
    humanAvatar->m_HumanSkeletonIndexCount = 2;
    humanAvatar->m_HumanSkeletonIndexArray = b.Array(std::vector<int32_t>{0, 1});
    ClipMuscleConstant* genericConstant = LinearClip(b, {0.0f}, {1.0f});
    BindCurves(*genericConstant, {"Upper"}, {"PositionX"});
    AnimationClip* generic = AddClip(ClipWithConstant("Wave", genericConstant, b.Allocator()));
    m_Avatar->Set(humanAvatar, kNames);
    m_Controller->Set(BlendController(b, 0.0f), {PPtr<AnimationClip>(generic)});
    // The capture starts after both assets are replaced, so it covers the rebuild alone.
    LogCapture log;
    animator->InitializeRuntime();
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Count(log, kLogTypeWarning,
                    "Human Animator [Root], has a generic AnimationClip [Wave],  with animation on human transforms, animation on those transforms will "
                    "be discarded"),
              1);
}

TEST_F(AnimatorTest, ModifiedAssetsClearTheRuntimeAndTheNextPassRebuildsIt)
{
    Animator* animator = GenericScene();
    Frame(0.1f);
    ASSERT_NE(animator->GetAvatarMemory(), nullptr);
    // Taken after the first frame, so the later comparison counts just the rebuild caused by the
    // edit.
    const uint32_t attempts = animator->GetInitializeAttemptCount();
    // Any change of a clip reaches the Animators of its controllers.
    const AnimationCurve line = animtest::Line(0.0f, 0.0f, 1.0f, 1.0f);
    m_Clips[0]->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &line);
    // The data is gone as soon as the clip changes, before any pass runs. The next frame builds it
    // again with a single attempt.
    EXPECT_EQ(animator->GetAvatarMemory(), nullptr);
    Frame(0.1f);
    EXPECT_NE(animator->GetAvatarMemory(), nullptr);
    EXPECT_EQ(animator->GetInitializeAttemptCount(), attempts + 1);
    m_Avatar.reset();
    EXPECT_EQ(animator->GetAvatarMemory(), nullptr) << "an avatar going away takes the runtime data with it";
}

TEST_F(AnimatorTest, ZeroDeltaTimeDoesNothingAndKeepsFirstEval)
{
    Animator* animator = GenericScene();
    ASSERT_TRUE(animator->IsRuntimeValid());
    const Vector3f before = m_Chain[1]->GetLocalPosition();
    // A zero step must leave the first-evaluation flag set; otherwise the first real frame would
    // be treated as a later one.
    Frame(0.0f);
    EXPECT_TRUE(animator->GetAvatarMemory()->m_FirstEval);
    EXPECT_EQ(m_Chain[1]->GetLocalPosition(), before);
    Frame(0.1f);
    EXPECT_FALSE(animator->GetAvatarMemory()->m_FirstEval);
    // After 0.1 s Upper x is 0.75 x 0.1 + 0.25 x 2 = 0.575.
    EXPECT_NE(m_Chain[1]->GetLocalPosition(), before);
}

TEST_F(AnimatorTest, RootMotionGoesToTheTransformUnlessSomethingElseTakesIt)
{
    // One row per receiver of the root motion. The order of precedence shows in the rows: an
    // implemented OnAnimatorMove comes first, then the apply flag, then a receiver that handles
    // the built-in message.
    struct Case
    {
        const char* name;
        bool implementsMove;
        bool applyRootMotion;
        bool handled;
        bool moves;
    };
    const Case cases[] = {
        {"built-in root motion moves the Transform", false, true, false, true},
        {"OnAnimatorMove suppresses root motion", true, true, false, false},
        {"without apply root motion nothing moves it", false, false, false, false},
        {"a receiver that handles the built-in message keeps the Transform", false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh scene. The extra TearDown and SetUp pair up with the calls
        // GoogleTest makes around the test body.
        TearDown();
        SetUp();
        Animator* animator = GenericScene();
        AnimatorMessageProbe* probe = static_cast<AnimatorMessageProbe*>(AddComponent(*m_Chain[0]->GetGameObject(), AnimatorMessageProbe::GetClassIDStatic()));
        probe->Implement(c.implementsMove, false);
        probe->m_HandlesBuiltinMove = c.handled;
        animator->SetApplyRootMotion(c.applyRootMotion);
        Frame(0.5f);
        // Root z is the blend of the clips' root curves at state time 0.5: 0.75 x 1.5 + 0.25 x 0.5.
        const float z = m_Chain[0]->GetPosition().z;
        // The moving case gives 1.125 + 0.125 = 1.25. In the others the comparison is exact,
        // because the animated root curve must not reach the Transform by any other way, such as
        // the skeleton write.
        if (c.moves)
            EXPECT_NEAR(z, 0.75f * 1.5f + 0.25f * 0.5f, 1e-5f);
        else
            EXPECT_EQ(z, 0.0f);
        // The two messages exclude each other: the built-in one is sent when OnAnimatorMove is not
        // implemented and root motion is applied. In the row without either, both counters stay 0.
        EXPECT_EQ(probe->m_MoveCalls, c.implementsMove ? 1 : 0);
        EXPECT_EQ(probe->m_BuiltinMoveCalls, !c.implementsMove && c.applyRootMotion ? 1 : 0);
        EXPECT_EQ(m_Chain[0]->GetLocalRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

TEST_F(AnimatorTest, AZeroRootRotationNeverReachesTheTransform)
{
    // A clip animating the root's rotation to all-zero lanes: the avatar's root rotation is then
    // (0,0,0,0), which the finish turns into the identity.
    m_Chain = Chain(kNames);
    ClipMuscleConstant* zero = LinearClip(b, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
    // Four empty paths with the four rotation lanes, so the whole root rotation comes from the
    // clip and no lane keeps its default.
    BindCurves(*zero, {"", "", "", ""}, {"QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW"});
    AnimationClip* clip = AddClip(ClipWithConstant("Zero", zero, b.Allocator()));
    m_Avatar->Set(ThreeNodeAvatar(b), kNames);
    // The same clip fills both motions, so blending cannot bring in any other rotation.
    m_Controller->Set(BlendController(b, 0.0f), {PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)});
    Animator* animator = AddAnimator(*m_Chain[0], m_Avatar.get(), m_Controller.get());
    Frame(0.25f);
    const float4& q = animator->GetAvatarOutput()->m_SkeletonPose->m_X[0].q;
    // Guards the check below: had the pose held a valid rotation, an identity on the Transform
    // would prove nothing.
    ASSERT_EQ(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 0.0f) << "the fixture must produce a zero rotation";
    EXPECT_EQ(m_Chain[0]->GetLocalRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(AnimatorTest, InvisibleAnimatorsAdvanceButKeepTheirTransforms)
{
    Animator* animator = GenericScene();
    animator->SetCullingMode(1); // no renderers: invisible
    ASSERT_TRUE(animator->IsRuntimeValid());
    EXPECT_FALSE(animator->IsVisible());
    const Vector3f before = m_Chain[1]->GetLocalPosition();
    Frame(0.25f);
    // Culling stops the Transform writes, while the pose checked next is computed as usual.
    EXPECT_EQ(m_Chain[1]->GetLocalPosition(), before);
    EXPECT_NEAR(animator->GetAvatarOutput()->m_SkeletonPose->m_X[1].t.x, 0.75f * 0.25f + 0.25f * 2.0f, 1e-6f) << "evaluated all the same";
    animator->SetCullingMode(0);
    EXPECT_TRUE(animator->IsVisible());
    Frame(0.25f);
    // The state time is now 0.5, giving 0.375 + 0.5 = 0.875. Had the time stood still while
    // invisible, the result would be 0.6875, that of the first frame.
    EXPECT_NEAR(m_Chain[1]->GetLocalPosition().x, 0.75f * 0.5f + 0.25f * 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, ASkeletonOfOnlyItsOwnTransformWritesNothing)
{
    std::vector<Transform*> chain = Chain({"Root", "Child"});
    ClipMuscleConstant* constant = LinearClip(b, {0.0f}, {1.0f});
    // Child exists in the scene but is no node of the one-node skeleton below, so this curve has
    // nothing to bind to.
    BindCurves(*constant, {"Child"}, {"PositionX"});
    AnimationClip* clip = AddClip(ClipWithConstant("Clip", constant, b.Allocator()));
    m_Avatar->Set(b.MakeAvatar(b.MakeSkeleton({-1}, NodeIds({"Root"}))), {"Root"});
    m_Controller->Set(BlendController(b, 0.0f), {PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)});
    AddAnimator(*chain[0], m_Avatar.get(), m_Controller.get());
    // A value the clip cannot produce, since its curve runs from 0 to 1; a stray write would be
    // noticed.
    chain[1]->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    Frame(0.5f);
    EXPECT_EQ(chain[1]->GetLocalPosition(), Vector3f(7.0f, 0.0f, 0.0f));
}

TEST_F(AnimatorTest, NestedAnimatorsBindingTheSameTransformAreWrittenApart)
{
    // Outer: Root / Upper / Lower; inner: an Animator on Upper whose skeleton (Upper / Lower) also
    // binds Lower. The inner one is written after the outer one, so its value wins every frame.
    Animator* outer = GenericScene();
    // A constant 10 makes the winner easy to tell: the outer Animator would write 1 - 2.5t to
    // Lower z, which is 0.875 after the first frame.
    ClipMuscleConstant* constant = LinearClip(b, {10.0f}, {10.0f});
    BindCurves(*constant, {"Lower"}, {"PositionZ"});
    AnimationClip* clip = AddClip(ClipWithConstant("Inner", constant, b.Allocator()));
    // The inner Animator needs assets of its own, because the shared ones are in use by the outer
    // Animator.
    std::unique_ptr<Avatar, ObjectDeleter> innerAvatar(Produce<Avatar>());
    std::unique_ptr<AnimatorController, ObjectDeleter> innerController(Produce<AnimatorController>());
    innerAvatar->Set(b.MakeAvatar(b.MakeSkeleton({-1, 0}, NodeIds({"Upper", "Lower"}))), {"Upper", "Lower"});
    innerController->Set(BlendController(b, 0.0f), {PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)});
    Animator* inner = AddAnimator(*m_Chain[1], innerAvatar.get(), innerController.get());
    // Root motion is switched off on both, so the test is about the skeleton writes alone.
    inner->SetApplyRootMotion(false);
    outer->SetApplyRootMotion(false);
    ASSERT_TRUE(outer->IsRuntimeValid());
    ASSERT_TRUE(inner->IsRuntimeValid());
    // The overlap is a property of the pair, so both Animators must report it. It is what keeps
    // their writes from running side by side.
    EXPECT_TRUE(outer->OverlapsAnotherAnimator());
    EXPECT_TRUE(inner->OverlapsAnotherAnimator());
    // Several workers are needed here: run on one, the writes would come in order even without the
    // overlap being noticed.
    ScopedAnimatorScheduler scheduler(3);
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(0.05f);
        // Checked every frame and exactly, since a lost ordering might show in just some of the
        // frames.
        EXPECT_EQ(m_Chain[2]->GetLocalPosition().z, 10.0f);
    }
    inner->ClearRuntime();
    EXPECT_FALSE(outer->OverlapsAnotherAnimator()) << "found again when a binding goes away";
}

TEST_F(AnimatorTest, OnAnimatorIKIsSentForTheLayersThatAskForIt)
{
    std::vector<Transform*> bones;
    Animator* animator = HumanScene(bones);
    AnimatorMessageProbe* probe = AddProbe(*animator, false, true);
    ASSERT_TRUE(animator->IsRuntimeValid());
    Frame(0.1f);
    // The list holds layer indices in the order received. Layer 0 has no IK pass and must not
    // appear, and layer 1 must appear once.
    EXPECT_EQ(probe->m_IKLayers, std::vector<int>{1});
}

// What a script may do from OnAnimatorIK, between the write groups: let go of its controller
// (the runtime data goes), destroy a Transform its Animator writes, or destroy another Animator
// of the same pass. The pass goes on with what is left and writes through no stale pointer.
TEST_F(AnimatorTest, ScriptsInOnAnimatorIKMayClearOrDestroyWhatThePassStillHolds)
{
    enum Action { kReleaseController, kDestroyABone, kDestroyTheOtherAnimator };
    for (Action action : {kReleaseController, kDestroyABone, kDestroyTheOtherAnimator})
    {
        SCOPED_TRACE(int(action));
        std::vector<Transform*> bones;
        std::vector<Transform*> otherBones;
        // Both humanoids share the avatar and controller assets but have their own hierarchies, so
        // destroying one leaves the other's Transforms alone.
        Animator* first = HumanScene(bones);
        Animator* second = HumanScene(otherBones);
        AnimatorMessageProbe* firstProbe = AddProbe(*first, false, true);
        AnimatorMessageProbe* secondProbe = AddProbe(*second, false, true);
        ASSERT_TRUE(first->IsRuntimeValid());
        ASSERT_TRUE(second->IsRuntimeValid());
        // The second scene's root was added last, so it is at the back of the list.
        Transform* secondRoot = m_Roots.back();
        // The callback acts in the first Animator's message, while the second one is still waiting
        // in the same pass.
        firstProbe->m_OnIK = [&](int) {
            if (action == kReleaseController)
                first->SetController(PPtr<AnimatorController>());
            else if (action == kDestroyABone)
                DestroyObjectHighLevel(bones.back()->GetGameObject(), true);
            else
            {
                // Taken off the list before it is destroyed, so that the clean-up at the end of
                // the loop does not destroy it again.
                m_Roots.pop_back();
                DestroyObjectHighLevel(secondRoot->GetGameObject(), true);
            }
            firstProbe->m_OnIK = nullptr;
        };
        LogCapture log;
        Frame(0.1f);
        EXPECT_EQ(firstProbe->m_IKLayers, std::vector<int>{1});
        // When the other Animator was destroyed its probe went with it, so neither pointer may be
        // used in that case.
        if (action != kDestroyTheOtherAnimator)
        {
            EXPECT_EQ(secondProbe->m_IKLayers, std::vector<int>{1});
            EXPECT_TRUE(second->IsRuntimeValid());
        }
        // Losing one bone leaves the runtime data valid; losing the controller does not, because
        // the Animator no longer has both references.
        EXPECT_EQ(first->IsRuntimeValid(), action != kReleaseController);
        // A second frame shows that nothing from the interrupted pass was left behind for the next
        // one, and that no message is logged.
        Frame(0.1f);
        EXPECT_EQ(log.Count(), 0u);
        for (Transform* root : m_Roots)
            DestroyObjectHighLevel(root->GetGameObject(), true);
        // The roots are destroyed already; emptying the list keeps TearDown and the next action
        // from touching them again.
        m_Roots.clear();
    }
}

// An earlier Animator's OnAnimatorMove may destroy a later one before its own finish.
TEST_F(AnimatorTest, AnAnimatorDestroyedByAnEarlierOnAnimatorMoveIsNotFinished)
{
    Animator* first = GenericScene();
    // The second GenericScene call overwrites m_Chain, so the first Animator's Transforms are kept
    // here for the last check.
    std::vector<Transform*> firstChain = m_Chain;
    Animator* second = GenericScene();
    AnimatorMessageProbe* firstProbe = AddProbe(*first, true, false);
    AnimatorMessageProbe* secondProbe = AddProbe(*second, true, false);
    Transform* secondRoot = m_Roots.back();
    // Runs during the first Animator's finish, when the second has been evaluated but not yet
    // finished. It clears itself afterwards, so the second frame does not destroy the same root
    // twice.
    firstProbe->m_OnMove = [&] {
        m_Roots.pop_back();
        DestroyObjectHighLevel(secondRoot->GetGameObject(), true);
        firstProbe->m_OnMove = nullptr;
    };
    Frame(0.1f);
    EXPECT_EQ(firstProbe->m_MoveCalls, 1);
    Frame(0.1f);
    EXPECT_EQ(firstProbe->m_MoveCalls, 2);
    // Two frames of 0.1 s give 0.75 x 0.2 + 0.5 = 0.65, so neither frame was lost to the removal.
    EXPECT_NEAR(firstChain[1]->GetLocalPosition().x, 0.75f * 0.2f + 0.25f * 2.0f, 1e-5f) << "the first Animator goes on";
    (void)secondProbe;
}

TEST_F(AnimatorTest, RecordedFramesPlayBackWhenTheSpeedTurnsNegative)
{
    // Root z is 2.5 x the state time (0.75 x 3t + 0.25 x t). Ten frames of 0.05 s are recorded
    // after each apply; at speed -1 the next frame restores the one recorded 0.05 s earlier.
    Animator* animator = GenericScene();
    ASSERT_TRUE(animator->IsRuntimeValid());
    // With this capacity the recorder keeps all ten frames, as the count below confirms.
    animator->GetRecorder().SetFrameCapacity(0);
    animator->SetRecorderMode(Animator::kRecorderRecord);
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.05f);
    EXPECT_NEAR(m_Chain[0]->GetPosition().z, 2.5f * 0.5f, 1e-5f);
    ASSERT_EQ(animator->GetRecorder().GetLiveFrameCount(), 10u);
    // The first frame is recorded at state time 0.05 and counts as time 0, so the tenth, at state
    // time 0.5, lies at 0.45. Recorder time is thus one step behind state time.
    EXPECT_NEAR(animator->GetRecorder().GetCurrentTime(), 0.45f, 1e-5f) << "times count from the first recorded frame";

    // The negative speed alone turns recording into playback; the recorder mode is not changed.
    animator->SetSpeed(-1.0f);
    LogCapture log;
    Frame(0.05f);
    // The playback time steps back from 0.45 by 0.05. The frame at 0.4 was recorded at state time
    // 0.45, so root z returns to 2.5 x 0.45 = 1.125.
    EXPECT_NEAR(animator->GetPlaybackTime(), 0.4f, 1e-5f);
    EXPECT_NEAR(m_Chain[0]->GetPosition().z, 2.5f * 0.45f, 1e-5f) << "back at the frame recorded at 0.4 s (state time 0.45)";
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(animator->GetRecorder().GetLiveFrameCount(), 10u) << "nothing is recorded while playing back";
}
