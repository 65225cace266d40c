// What the shell installs for rendering, as the frame and the animations meet it: renderer-culled
// legacy animations go by the renderer scene, blend-shape curves write skinned renderers, and a
// super-size screenshot tile repaints the GUI over its cameras.
#include "Classes/EngineWiring.h"
#include "Classes/RenderingFrameSteps.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

// Runs one animation through the four combinations of its own renderer and a stranger's being
// seen. The visibility flags are set by hand through the renderers' own notifications, so no
// camera has to render.
TEST(RenderingFrameSteps, AnimationVisibilityFollowsItsRenderersInTheScene)
{
    ScopedEngineWiring wiring;
    LogCapture capture;
    GameObject& root = CreateGameObject("Animated", "Transform", "Animation", nullptr);
    GameObject& child = CreateGameObject("Body", "Transform", "MeshRenderer", nullptr);
    GameObject& other = CreateGameObject("Elsewhere", "Transform", "MeshRenderer", nullptr);
    // Parenting comes before the renderer list is rebuilt below. The list is gathered from the
    // hierarchy, so a child attached later would be absent from it.
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());

    Animation* animation = root.QueryComponent<Animation>();
    Renderer* renderer = child.QueryComponent<Renderer>();
    Renderer* unrelated = other.QueryComponent<Renderer>();
    ASSERT_NE(nullptr, animation);
    ASSERT_NE(nullptr, renderer);
    ASSERT_NE(nullptr, unrelated);
    animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    animation->RebuildRendererList();
    // Two renderers exist but only the child's is listed. A count of 2 would mean the unrelated
    // object had been picked up.
    ASSERT_EQ(1u, animation->GetRenderers().size());

    struct Case
    {
        bool childSeen;
        bool otherSeen;
        bool animationVisible;
    } cases[] = {
        {false, false, false},
        {false, true, false}, // a renderer outside the hierarchy does not count
        {true, false, true},
        {true, true, true},
    };
    // The same objects serve all the cases, so each pass sets both renderers explicitly, and
    // nothing carries over from the case before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.childSeen << c.otherSeen);
        if (c.childSeen)
            renderer->RendererBecameVisible();
        else
            renderer->RendererBecameInvisible();
        if (c.otherSeen)
            unrelated->RendererBecameVisible();
        else
            unrelated->RendererBecameInvisible();
        // The check follows both notifications, so the answer read below belongs to this case's
        // pair of flags.
        animation->CheckRendererVisibility();
        EXPECT_EQ(c.animationVisible, animation->IsVisible());
    }
    EXPECT_TRUE(capture.NothingLogged());
    // The child is destroyed along with its parent; only the unparented object needs a call of its
    // own.
    DestroyObjectHighLevel(&root);
    DestroyObjectHighLevel(&other);
}

// Follows a curve from the clip to the renderer: the path finds the child object, the class picks
// the component, and the bracketed index picks the weight.
TEST(RenderingFrameSteps, AnimatedBlendShapeCurvesReachTheSkinnedRenderer)
{
    ScopedEngineWiring wiring;
    EXPECT_NE(nullptr, GetPlayerLoopSteps().skinnedMeshUpdateAll);
    // Kept so that the slot can be given back at the end; it may be null if no animation manager
    // was installed.
    Object* previousManager = GetGameManagerIfExists(kAnimationManager);
    AnimationManager* manager = static_cast<AnimationManager*>(
        Object::Produce(AnimationManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(kAnimationManager, manager);

    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    MeshBlendShape smile, frown;
    smile.name = "smile";
    frown.name = "frown";
    // The order here fixes the indices: smile is 0 and frown is 1. The clip is named "Smile", yet
    // its curve drives index 1, the frown.
    mesh->GetBlendShapesForWriting() = {smile, frown};

    GameObject& root = CreateGameObject("Face", "Transform", "Animation", nullptr);
    GameObject& body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
    body.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    SkinnedMeshRenderer* renderer = body.QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    renderer->SetMesh(mesh);
    // The weight count comes from the mesh, so the mesh has to be assigned first. Its two shapes
    // give two weights.
    ASSERT_EQ(2, renderer->GetBlendShapeWeightCount());

    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Smile");
    // Both keys hold 40 with flat slopes, so the curve is 40 anywhere from 0 to 1 and the result
    // does not depend on the sampled time.
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 40.0f, 0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 40.0f, 0.0f, 0.0f));
    // The path is relative to the object carrying the Animation, so "Body" must match the child's
    // name exactly.
    clip->SetCurve("Body", SkinnedMeshRenderer::GetClassIDStatic(), PPtr<MonoScript>(), "blendShapeWeights[1]", &curve);
    Animation* animation = root.QueryComponent<Animation>();
    ASSERT_NE(nullptr, animation);
    // Turned off before the clips are assigned, so that the explicit Play below is what starts the
    // clip.
    animation->SetPlayAutomatically(false);
    animation->SetClips(Animation::Clips{PPtr<AnimationClip>(clip)});

    LogCapture capture;
    animation->Play("Smile", 0);
    // Play only starts the state; sampling is what writes the curve's value into the renderer, so
    // the weights are read after it.
    animation->SampleAnimations();
    EXPECT_TRUE(capture.NothingLogged());
    EXPECT_FLOAT_EQ(40.0f, renderer->GetBlendShapeWeight(1));
    // No curve addresses index 0, so it keeps its initial weight. This catches a binding that
    // ignores the index.
    EXPECT_FLOAT_EQ(0.0f, renderer->GetBlendShapeWeight(0));

    DestroyObjectHighLevel(&root);
    DestroySingleObject(clip);
    DestroySingleObject(mesh);
    // The slot is handed back before the temporary manager is destroyed, so it never points at a
    // deleted object.
    SetGameManager(kAnimationManager, previousManager);
    DestroySingleObject(manager);
}

namespace
{
// Filled by the callback below, which only appends, so a test has to clear it before the run it
// wants to observe.
std::vector<int> gGUIPassTypes;
bool RecordGUIPass(MonoBehaviour&, int, int)
{
    // The event type is read during the call, because the current event is global GUI state that
    // changes from pass to pass.
    gGUIPassTypes.push_back(GetGUIState().GetCurrentEvent().type);
    return false;
}
bool WithLayout(MonoBehaviour&) { return true; }
ObjectGUIState& NoState(MonoBehaviour&)
{
    // Static because a reference is returned: the state has to outlive the call, and every call
    // shares it.
    static ObjectGUIState state;
    return state;
}
MonoBehaviour* NoDialog() { return nullptr; }
int AnyID(MonoBehaviour&) { return 1; }
bool AlwaysAlive(MonoBehaviour*, int) { return true; }
} // namespace

TEST(RenderingFrameSteps, ASuperSizeTileRepaintsTheGUIOverItsCameras)
{
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    // The manager must exist before its script calls can be set; the clean-up at the end is the
    // counterpart.
    InitGUIManager();
    GUIScriptCalls calls;
    calls.doGUI = &RecordGUIPass;
    calls.useGUILayout = &WithLayout;
    calls.objectGUIState = &NoState;
    calls.exclusiveScript = &NoDialog;
    calls.instanceID = &AnyID;
    calls.isAlive = &AlwaysAlive;
    GetGUIManager()->SetScriptCalls(calls);
    // A stand-in script: the manager hands the pointer only to the calls above.
    int standIn = 0;
    ListNode<MonoBehaviour> node(reinterpret_cast<MonoBehaviour*>(&standIn));
    GetGUIManager()->AddGUIScript(node);
    gGUIPassTypes.clear();
    RenderingFrameSteps::RenderSuperSizeTile(1, 0, 2);
    // The whole list is compared, so a missing pass, an extra one or a repaint before the layout
    // fails.
    EXPECT_EQ((std::vector<int>{InputEvent::kLayout, InputEvent::kRepaint}), gGUIPassTypes);
    // The node lives on this stack frame, so it is unlinked before the manager is cleaned up and
    // before it goes out of scope.
    node.RemoveFromList();
    CleanupGUIManager();
}
