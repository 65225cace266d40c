// The Renderer component over the object model: scene registration with enabled state and
// activity, visibility messages to the GameObject, material slots and subset indices, the world
// transform data, LOD groups, and the level-loading hook.
#include "CameraTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/LogCapture.h"

#include <vector>

namespace
{
// A renderer kind with a unit box around its origin, counting the visibility messages its
// GameObject receives.
class UnitBoxRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(UnitBoxRenderer, Renderer, 219, 0)
public:
    UnitBoxRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(::kRendererMesh, label, mode) {}

    // Ties the two visibility messages to counters, once for the class; every instance is then
    // served by the same two static functions, which find the instance through the receiver.
    static void PostInitializeClass()
    {
        RegisterMessageCallback(kClassID, kOnBecameVisible, &CountVisible, 0);
        RegisterMessageCallback(kClassID, kOnBecameInvisible, &CountInvisible, 0);
    }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)); }

    int visibleMessages = 0;
    int invisibleMessages = 0;

private:
    static void CountVisible(Object* receiver, int, MessageData&) { ++static_cast<UnitBoxRenderer*>(receiver)->visibleMessages; }
    static void CountInvisible(Object* receiver, int, MessageData&)
    {
        ++static_cast<UnitBoxRenderer*>(receiver)->invisibleMessages;
    }
};

// Starts the object model once for the whole run, since the tests create GameObjects and
// components by class ID. The renderer class defined above is registered through the host
// callback, so that AddComponent can produce it. The managers are bound last, with an empty
// activation queue.
class RendererEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        ObjectModelHost host;
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(UnitBoxRenderer, &UnitBoxRenderer::PostInitializeClass, nullptr, nullptr);
        };
        StartObjectModel(host);
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
};
// googletest takes ownership of the environment and calls its SetUp before the first test, so it
// must not be deleted here.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RendererEnvironment);

// Adds GameObjects and a camera's cull to the scene fixture. The objects are kept by instance ID,
// so that the teardown can skip any that no longer exist, and are destroyed before the base
// fixture is taken down.
class RendererComponentTest : public RendererSceneFixture
{
protected:
    void TearDown() override
    {
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
        m_Created.clear();
        RendererSceneFixture::TearDown();
    }

    // The Transform is placed before the object is activated. Passing active = false leaves it
    // inactive, so that a test can activate it later.
    GameObject* NewObject(const char* name, const Vector3f& position, bool active = true)
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        if (active)
            gameObject->Activate();
        m_Created.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // The component is added after any activation, so a renderer on an active object is queued for
    // the scene straight away and joins it at the next update.
    UnitBoxRenderer* NewRenderer(const char* name, const Vector3f& position, bool active = true)
    {
        GameObject* gameObject = NewObject(name, position, active);
        std::string error;
        Component* component = AddComponent(*gameObject, UnitBoxRenderer::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        return static_cast<UnitBoxRenderer*>(component);
    }
    // The list outlives every culler, as a camera's own list does (a culler clears it when
    // flushed); callers get a copy.
    static dynamic_array<VisibleNode> Cull(CameraCuller& culler)
    {
        static dynamic_array<VisibleNode> visible(kMemDynamicArray);
        visible.clear();
        CullingParameters parameters = LookDownMinusZ();
        GetRendererScene().BeginCameraRender();
        CullScene(culler, parameters, visible);
        GetRendererScene().EndCameraRender();
        return visible;
    }
    // Closes the frame: renderers that were visible before and were seen by no camera in this
    // frame get their invisible message now, so it belongs after the last cull of a frame.
    static void EndFrame() { GetRendererScene().NotifyInvisible(); }

    std::vector<int> m_Created;
};
} // namespace

// Joining is lazy and leaving is immediate. Activating or enabling only queues the renderer until
// an update, while disabling or deactivating takes the node out within the call, so no node
// outlives its renderer's active state.
TEST_F(RendererComponentTest, JoinsTheSceneAtTheNextUpdateAndOnlyWhileActiveAndEnabled)
{
    UnitBoxRenderer* renderer = NewRenderer("Box", Vector3f(0.0f, 0.0f, -10.0f), false);
    Renderer::ProcessUpdateList();
    EXPECT_FALSE(renderer->IsInScene()) << "an inactive GameObject gets no node";

    renderer->GetGameObject()->Activate();
    EXPECT_FALSE(renderer->IsInScene()) << "activation only queues it";
    UpdateAllRenderers();
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_EQ(renderer, Scene().GetNode(renderer->GetSceneHandle()).renderer);
    EXPECT_FLOAT_EQ(-10.0f, Scene().GetBox(renderer->GetSceneHandle()).GetCenter().z);

    CameraCuller culler;
    ASSERT_EQ(1u, Cull(culler).size());
    EndFrame();
    EXPECT_EQ(1, renderer->visibleMessages);
    EXPECT_TRUE(renderer->IsVisibleInScene());

    renderer->SetEnabled(false);
    EXPECT_FALSE(renderer->IsInScene()) << "disabling removes the node at once";
    EXPECT_EQ(1, renderer->invisibleMessages) << "and a visible renderer hears that it went";
    EXPECT_EQ(0, Scene().GetNodeCount());

    renderer->SetEnabled(true);
    UpdateAllRenderers();
    EXPECT_TRUE(renderer->IsInScene());
    renderer->GetGameObject()->Deactivate(kDefaultDeactivate);
    EXPECT_FALSE(renderer->IsInScene());
}

// No update runs between the move and the second cull, so the changed box has to reach the scene
// without one.
TEST_F(RendererComponentTest, MovingTheTransformMovesTheNodeBox)
{
    UnitBoxRenderer* renderer = NewRenderer("Box", Vector3f(0.0f, 0.0f, -10.0f));
    UpdateAllRenderers();
    CameraCuller culler;
    ASSERT_EQ(1u, Cull(culler).size());
    EndFrame();
    renderer->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    EXPECT_TRUE(Cull(culler).empty()) << "behind the camera after the move";
    EndFrame();
    EXPECT_EQ(1, renderer->invisibleMessages);
}

// Growing keeps the chosen indices and gives new slots their own number, so {7, 9} becomes {7, 9,
// 2, 3} at four slots. Shrinking cuts the list, and after the clear each slot stands for itself.
TEST_F(RendererComponentTest, SubsetIndicesFollowTheMaterialCount)
{
    UnitBoxRenderer* renderer = NewRenderer("Box", Vector3f::zero);
    renderer->SetMaterialCount(2);
    renderer->SetSubsetIndices({7, 9});
    renderer->SetMaterialCount(4);
    EXPECT_EQ((std::vector<uint32_t>{7, 9, 2, 3}), renderer->GetSubsetIndices());
    EXPECT_EQ(9, renderer->GetSubsetIndex(1));
    EXPECT_EQ(3, renderer->GetSubsetIndex(3));
    renderer->SetMaterialCount(1);
    EXPECT_EQ((std::vector<uint32_t>{7}), renderer->GetSubsetIndices());
    renderer->ClearSubsetIndices();
    EXPECT_EQ(2, renderer->GetSubsetIndex(2)) << "without subsets the slot is the subset";
}

// A uniform scale stays in the matrix, with its inverse in invScale. Any other scale is applied to
// the local box instead: (2, 1, 3) turns the extent 0.5 into (1, 0.5, 1.5) and leaves the matrix
// axes at length 1. Either way the world extent is 0.5 times the scale on each axis.
TEST_F(RendererComponentTest, ScaleGoesIntoTheMatrixOnlyWhenUniform)
{
    struct Case
    {
        Vector3f scale;
        float invScale;
        float matrixXAxisLength;
        Vector3f localExtent;
    } cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 1.0f, 1.0f, Vector3f(0.5f, 0.5f, 0.5f)},
        {Vector3f(2.0f, 2.0f, 2.0f), 0.5f, 2.0f, Vector3f(0.5f, 0.5f, 0.5f)},
        {Vector3f(2.0f, 1.0f, 3.0f), 1.0f, 1.0f, Vector3f(1.0f, 0.5f, 1.5f)},
    };
    for (const Case& c : cases)
    {
        // The z scale differs in every case (1, 2, 3), so it tells the cases apart in a failure.
        SCOPED_TRACE(c.scale.z);
        UnitBoxRenderer* renderer = NewRenderer("Scaled", Vector3f(1.0f, 2.0f, 3.0f));
        renderer->GetGameObject()->QueryComponent<Transform>()->SetLocalScale(c.scale);
        renderer->TransformChanged();
        const AABB world = renderer->GetWorldAABB();
        const TransformInfo& info = renderer->GetTransformInfo();
        EXPECT_FLOAT_EQ(c.invScale, info.invScale);
        EXPECT_NEAR(c.matrixXAxisLength, Magnitude(info.worldMatrix.GetAxisX()), 1e-5f);
        EXPECT_TRUE(CompareApproximately(c.localExtent, info.localAABB.GetExtent()));
        EXPECT_TRUE(CompareApproximately(Vector3f(0.5f * c.scale.x, 0.5f * c.scale.y, 0.5f * c.scale.z), world.GetExtent()));
        EXPECT_TRUE(CompareApproximately(Vector3f(1.0f, 2.0f, 3.0f), world.GetCenter()));
    }
}

// Each level gets one bit in the node's mask, 1 for level 0 and 2 for level 1, and a cull keeps a
// node only if its bit matches the level chosen for the group. At 1.2 units the 90 degree view is
// 2.4 units high, so something one unit tall fills 1 / 2.4, about 0.42, of it: below the 0.6 of
// level 0 and above the 0.1 of level 1.
TEST_F(RendererComponentTest, LODGroupTiesItsRenderersToTheSelectedLevel)
{
    GameObject* root = NewObject("Group", Vector3f(0.0f, 0.0f, -1.2f));
    LODGroup* group = static_cast<LODGroup*>(AddComponent(*root, LODGroup::GetClassIDStatic()));
    ASSERT_NE(nullptr, group);
    UnitBoxRenderer* near = NewRenderer("Near", Vector3f(0.0f, 0.0f, -1.2f));
    UnitBoxRenderer* far = NewRenderer("Far", Vector3f(0.0f, 0.0f, -1.2f));
    UpdateAllRenderers();
    std::vector<LOD> lods(2);
    lods[0].screenRelativeHeight = 0.6f;
    lods[0].renderers.push_back(LODRenderer{PPtr<Renderer>(near)});
    lods[1].screenRelativeHeight = 0.1f;
    lods[1].renderers.push_back(LODRenderer{PPtr<Renderer>(far)});
    group->SetLODs(lods);
    ASSERT_GT(group->GetManagerIndex(), 0);
    EXPECT_EQ(1u, Scene().GetNode(near->GetSceneHandle()).lodIndexMask);
    EXPECT_EQ(2u, Scene().GetNode(far->GetSceneHandle()).lodIndexMask);

    // A 90 degree camera at the origin: the group, 1.2 away, is 2.4 view heights off, past level 0.
    CameraCuller culler;
    dynamic_array<VisibleNode> visible = Cull(culler);
    ASSERT_EQ(1u, visible.size());
    EXPECT_EQ(far, visible[0].renderer);
    EndFrame();

    // Turning the group off and on needs no update in between; the renderers stay hidden while it
    // is off, although their own enabled state has not changed.
    group->SetEnabled(false);
    EXPECT_TRUE(Cull(culler).empty()) << "a disabled group draws none of its renderers";
    EndFrame();
    group->SetEnabled(true);
    EXPECT_EQ(1u, Cull(culler).size());
    EndFrame();

    // Another group listing the same renderer only gets a warning.
    GameObject* other = NewObject("Other", Vector3f::zero);
    LODGroup* second = static_cast<LODGroup*>(AddComponent(*other, LODGroup::GetClassIDStatic()));
    LogCapture log;
    second->SetLODs(lods);
    // One warning for each of the two renderers in the list, and the near one stays with its first
    // group.
    ASSERT_EQ(2u, log.Count());
    EXPECT_EQ("Renderer 'Near' is registered with more than one LODGroup ('Other' and 'Group').",
              log.Entries()[0].message);
    EXPECT_EQ(group, near->GetLODGroup());
}

// A new renderer reports -1, meaning no lightmap. The value 99 is a marker: for an object that is
// no renderer the hook returns false and must leave the caller's variable as it was.
TEST_F(RendererComponentTest, LevelHookReadsAndWritesLightmapIndicesOfRenderersOnly)
{
    UnitBoxRenderer* renderer = NewRenderer("Lit", Vector3f::zero);
    RenderingLevelHook hook;
    int index = 99;
    EXPECT_TRUE(hook.GetLightmapIndex(*renderer, index));
    EXPECT_EQ(-1, index);
    hook.SetLightmapIndex(*renderer, 5);
    EXPECT_EQ(5, renderer->GetLightmapIndexInt());
    index = 99;
    EXPECT_FALSE(hook.GetLightmapIndex(*renderer->GetGameObject(), index));
    EXPECT_EQ(99, index);
}
