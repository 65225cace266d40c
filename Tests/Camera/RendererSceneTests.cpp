/*
 * Exercises the renderer scene and its culling with plain box renderers, without GameObjects. A
 * test adds renderers, culls with a CameraCuller, usually looking down -z, and ends the frame with
 * NotifyInvisible, which tells renderers no longer seen that they have gone. A handle is an index
 * into the scene's nodes, so it changes when a removal moves the last node. While a cull runs the
 * scene is locked: removals are queued until the camera ends or the frame is closed, and additions
 * are refused.
 */
#include "CameraTestSupport.h"

#include "Runtime/Camera/CameraCuller.h"
#include "Tests/TestSupport/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// One camera's frame: cull into a fresh list and close the camera.
// A culler remembers its camera's list until it is flushed, so the list must outlive every
// culler, as a camera's own list does; callers get a copy.
dynamic_array<VisibleNode> CullOneCamera(CameraCuller& culler, CullingParameters parameters)
{
    static dynamic_array<VisibleNode> visible(kMemDynamicArray);
    visible.clear();
    GetRendererScene().BeginCameraRender();
    CullScene(culler, parameters, visible);
    GetRendererScene().EndCameraRender();
    return visible;
}

bool Contains(const dynamic_array<VisibleNode>& visible, const BaseRenderer& renderer)
{
    for (const VisibleNode& node : visible)
        if (node.renderer == &renderer)
            return true;
    return false;
}

const Vector3f kInFront(0.0f, 0.0f, -10.0f);
const Vector3f kBehind(0.0f, 0.0f, 10.0f);
const Vector3f kUnit(0.5f, 0.5f, 0.5f);
} // namespace

// The index is stored in a byte, where 255 stands for none and reads back as -1, while 254 counts
// as an index without making the renderer lightmapped. Values outside the byte, other than -1, log
// one error and also end as -1.
TEST(BaseRendererLightmapIndex, StoresWhatFitsAByte)
{
    struct Case
    {
        int set;
        int get;
        bool lightmapped;
        bool hasIndex;
        size_t errors;
    } cases[] = {
        {-1, -1, false, false, 0}, {0, 0, true, true, 0},     {253, 253, true, true, 0},
        {254, 254, false, true, 0}, {255, -1, false, false, 0}, {256, -1, false, false, 1},
        {-2, -1, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        BoxRenderer renderer(Vector3f::zero, kUnit);
        // A valid index set beforehand shows that a refused value clears the old one rather than
        // leaving it. The log is captured only afterwards.
        renderer.SetLightmapIndexInt(7);
        LogCapture log;
        renderer.SetLightmapIndexInt(c.set);
        EXPECT_EQ(c.get, renderer.GetLightmapIndexInt());
        EXPECT_EQ(c.lightmapped, renderer.IsLightmapped());
        EXPECT_EQ(c.hasIndex, renderer.HasLightmapIndex());
        ASSERT_EQ(c.errors, log.Count());
        if (c.errors != 0)
        {
            EXPECT_EQ("Lightmap index must be less than 256", log.Entries()[0].message);
        }
    }
}

// Nodes and boxes are kept without gaps. With nodes 0, 1 and 2 left, removing 0 moves node 2 into
// its place, and the renderer's own handle must change from 2 to 0 along with its node and box.
TEST_F(RendererSceneFixture, RemovingMovesTheLastNodeIntoTheHole)
{
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    for (int i = 0; i < 4; ++i)
    {
        renderers.emplace_back(new BoxRenderer(Vector3f(static_cast<float>(i), 0.0f, 0.0f), kUnit));
        EXPECT_EQ(i, Add(*renderers.back()));
    }
    EXPECT_EQ(renderers[3].get(), Scene().RemoveRenderer(3));
    EXPECT_EQ(3, Scene().GetNodeCount());
    EXPECT_EQ(3, renderers[3]->handle) << "removing the last node renumbers nothing";

    EXPECT_EQ(renderers[0].get(), Scene().RemoveRenderer(0));
    ASSERT_EQ(2, Scene().GetNodeCount());
    EXPECT_EQ(0, renderers[2]->handle);
    EXPECT_EQ(renderers[2].get(), Scene().GetNode(0).renderer);
    EXPECT_FLOAT_EQ(2.0f, Scene().GetBox(0).GetCenter().x);
}

TEST_F(RendererSceneFixture, InvalidHandleIsRefusedWithOneError)
{
    BoxRenderer renderer(Vector3f::zero, kUnit);
    Add(renderer);
    for (int handle : {-1, 1, 100})
    {
        LogCapture log;
        EXPECT_EQ(nullptr, Scene().RemoveRenderer(handle));
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("Invalid SceneHandle", log.Entries()[0].message);
        EXPECT_EQ(1, Scene().GetNodeCount());
    }
}

// All ten boxes stand within x = 0 to 0.9 at depth 10, so each is in view and a shorter list can
// only come from a removal.
TEST_F(RendererSceneFixture, RemovalsDuringCullingWaitAndKeepHandlesValid)
{
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    for (int i = 0; i < 10; ++i)
    {
        renderers.emplace_back(new BoxRenderer(kInFront + Vector3f(0.1f * static_cast<float>(i), 0.0f, 0.0f), kUnit));
        Add(*renderers.back());
    }
    // Renderer 0's script removes renderers 7 and then 3 while culling runs.
    renderers[0]->GetWorldAABB();
    // The will-render callback is opt-in per node, so the flag is set by hand.
    Scene().GetNode(0).needsWillRenderCallback = true;
    renderers[0]->onWillRender = [&] {
        EXPECT_EQ(renderers[7].get(), Scene().RemoveRenderer(7));
        EXPECT_EQ(renderers[3].get(), Scene().RemoveRenderer(3));
        EXPECT_EQ(-1, Scene().AddRenderer(*renderers[7])) << "no additions while the scene is walked";
    };
    CameraCuller culler;
    dynamic_array<VisibleNode> visible(kMemDynamicArray);
    CullingParameters parameters = LookDownMinusZ();
    // The callback runs inside this call. RemoveRenderer already returns the right renderers
    // there, but the nodes keep their slots so that the walk in progress stays valid.
    CullScene(culler, parameters, visible);
    EXPECT_EQ(10, Scene().GetNodeCount()) << "removals wait for the end of the camera";
    EXPECT_EQ(2u, Scene().GetPendingRemovalCount());

    // A second pass of the same camera (a shadow pass, say) no longer sees them.
    renderers[0]->onWillRender = nullptr;
    dynamic_array<VisibleNode> second(kMemDynamicArray);
    CullScene(culler, parameters, second);
    EXPECT_FALSE(Contains(second, *renderers[7]));
    EXPECT_FALSE(Contains(second, *renderers[3]));
    EXPECT_EQ(8u, second.size());

    Scene().EndCameraRender();
    ASSERT_EQ(8, Scene().GetNodeCount());
    // 7 went first (9 moved into it), then 3 (8, now last, moved into it).
    EXPECT_EQ(7, renderers[9]->handle);
    EXPECT_EQ(3, renderers[8]->handle);
    // Every survivor must be reachable from its own handle, including the two that were moved.
    for (int i = 0; i < 10; ++i)
        if (i != 3 && i != 7)
        {
            SCOPED_TRACE(i);
            ASSERT_GE(renderers[i]->handle, 0);
            EXPECT_EQ(renderers[i].get(), Scene().GetNode(renderers[i]->handle).renderer);
        }
}

TEST_F(RendererSceneFixture, DeferredRemovalWithoutCameraBracketIsAppliedBeforeTheRendererIsReachedAgain)
{
    // An off-screen camera culls without Begin/EndCameraRender; a script destroys a renderer while the
    // scene is locked. Nothing may reach the destroyed renderer afterwards.
    BoxRenderer keeper(kInFront, kUnit);
    // Held by pointer so that the object can be freed while its node is still in the scene.
    std::unique_ptr<BoxRenderer> doomed(new BoxRenderer(kInFront, kUnit));
    Add(keeper);
    Add(*doomed);
    CameraCuller culler;
    dynamic_array<VisibleNode> visible(kMemDynamicArray);
    CullingParameters parameters = LookDownMinusZ();
    CullScene(culler, parameters, visible);
    ASSERT_EQ(1, doomed->becameVisible);

    // With the scene locked the removal is only queued, so the node is still there when the
    // renderer is freed just below.
    Scene().LockAddRemove(true);
    Scene().RemoveRenderer(doomed->handle);
    doomed.reset();
    Scene().LockAddRemove(false);
    // Handle 1 was the doomed renderer's. Marking it dirty must not lead a later bounds update to
    // the freed object.
    Scene().SetDirty(1);

    culler.Flush();
    Scene().NotifyInvisible(); // end of frame: the doomed node is gone before anything is notified
    EXPECT_EQ(1, Scene().GetNodeCount());
    EXPECT_EQ(0u, Scene().GetPendingRemovalCount());
    Scene().UpdateDirtyBounds();
    dynamic_array<VisibleNode> next(kMemDynamicArray);
    CullScene(culler, parameters, next);
    EXPECT_EQ(1u, next.size());
}

TEST_F(RendererSceneFixture, VisibilityMessagesFollowTheFrames)
{
    BoxRenderer renderer(kInFront, kUnit);
    Add(renderer);
    CameraCuller culler;
    // Frames 1 and 2 visible, 3 and 4 hidden, 5 visible again.
    const bool visibleIn[] = {true, true, false, false, true};
    // The counts are running totals. In frame 3 the renderer hears once that it went, in frame 4
    // nothing new, and in frame 5 it becomes visible a second time.
    const int expectVisible[] = {1, 1, 1, 1, 2};
    const int expectInvisible[] = {0, 0, 1, 1, 1};
    for (int frame = 0; frame < 5; ++frame)
    {
        SCOPED_TRACE(frame + 1);
        renderer.MoveTo(visibleIn[frame] ? kInFront : kBehind);
        // The scene keeps its own copy of the box and rereads it for nodes marked dirty.
        Scene().SetDirty(renderer.handle);
        CullOneCamera(culler, LookDownMinusZ());
        Scene().NotifyInvisible();
        EXPECT_EQ(expectVisible[frame], renderer.becameVisible);
        EXPECT_EQ(expectInvisible[frame], renderer.becameInvisible);
        EXPECT_EQ(visibleIn[frame], renderer.IsVisibleInScene());
    }
}

// Whether a renderer was already notified is kept per node and has to travel with it when a
// removal moves it; otherwise the second camera would report the same renderer again.
TEST_F(RendererSceneFixture, OneBecameVisiblePerFrameOverSeveralCamerasEvenWhenANodeMoves)
{
    BoxRenderer first(kBehind, kUnit), middle(kBehind, kUnit), last(kInFront, kUnit);
    Add(first);
    Add(middle);
    Add(last);
    CameraCuller cameraA, cameraB;
    CullOneCamera(cameraA, LookDownMinusZ());
    ASSERT_EQ(1, last.becameVisible);
    // Between the cameras the first renderer leaves: the last node moves into slot 0 and must keep
    // its already-notified state.
    Scene().RemoveRenderer(first.handle);
    ASSERT_EQ(0, last.handle);
    CullOneCamera(cameraB, LookDownMinusZ());
    Scene().NotifyInvisible();
    EXPECT_EQ(1, last.becameVisible);
    EXPECT_EQ(0, last.becameInvisible);

    // Seen only by the second camera of the next frame: still once.
    BoxRenderer late(kBehind, kUnit);
    Add(late);
    // Mirroring z ahead of the clip transform maps (0, 0, 10) to (0, 0, -10), so these planes see
    // what stands behind the usual camera.
    CullingParameters lookBack = LookDownMinusZ();
    Matrix4x4f turn;
    turn.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    ExtractProjectionPlanes(lookBack.worldToClipMatrix * turn, lookBack.cullingPlanes);
    CullOneCamera(cameraA, LookDownMinusZ());
    CullOneCamera(cameraB, lookBack);
    CullOneCamera(cameraA, lookBack);
    Scene().NotifyInvisible();
    EXPECT_EQ(1, late.becameVisible);
    EXPECT_EQ(1, last.becameVisible);
}

// The box is in view, so only the mask can hide it, and a masked renderer gets no visibility
// message either.
TEST_F(RendererSceneFixture, CullingMaskZeroSeesNothing)
{
    BoxRenderer renderer(kInFront, kUnit);
    Add(renderer);
    CullingParameters parameters = LookDownMinusZ();
    parameters.cullingMask = 0;
    CameraCuller culler;
    EXPECT_TRUE(CullOneCamera(culler, parameters).empty());
    EXPECT_EQ(0, renderer.becameVisible);
}

// A box without extent makes the object distance the exact culling distance, so 9.5 and 10.5 fall
// on either side of the limit 10. A spherical distance of 0 means no limit, and without a mode the
// distances are ignored.
TEST_F(RendererSceneFixture, LayerMaskAndLayerCullDistances)
{
    struct Case
    {
        const char* name;
        int mode;
        float layerDistance;
        float objectDistance;
        uint32_t mask;
        bool visible;
    } cases[] = {
        {"spherical kept at 9.5", kLayerCullSpherical, 10.0f, 9.5f, ~0u, true},
        {"spherical culled at 10.5", kLayerCullSpherical, 10.0f, 10.5f, ~0u, false},
        {"spherical 0 keeps all", kLayerCullSpherical, 0.0f, 90.0f, ~0u, true},
        {"planar kept at 9.5", kLayerCullPlanar, 10.0f, 9.5f, ~0u, true},
        {"planar culled at 10.5", kLayerCullPlanar, 10.0f, 10.5f, ~0u, false},
        {"no mode", kLayerCullNone, 10.0f, 50.0f, ~0u, true},
        {"layer 5 masked out", kLayerCullNone, 0.0f, 5.0f, ~(1u << 5), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A point-sized box in layer 5.
        BoxRenderer renderer(Vector3f(0.0f, 0.0f, -c.objectDistance), Vector3f::zero, 5);
        Add(renderer);
        CullingParameters parameters = LookDownMinusZ();
        parameters.layerCull = c.mode;
        parameters.cullingMask = c.mask;
        // Planar distances are the distance term of a far-facing plane at that distance in front.
        parameters.layerCullDistances[5] = c.mode == kLayerCullPlanar ? c.layerDistance : c.layerDistance;
        CameraCuller culler;
        EXPECT_EQ(c.visible, CullOneCamera(culler, parameters).size() == 1);
        // The renderer lives only for this iteration, so it must leave the scene before the scene
        // is used again.
        Scene().RemoveRenderer(renderer.handle);
        Scene().NotifyInvisible();
    }
}

// Planar layer distances of several layers in one pass: layers whose distance is the far plane's
// own keep what the frustum keeps, the others cut at their own distance.
TEST_F(RendererSceneFixture, PlanarLayerDistancesCutEachLayerAtItsOwnDepth)
{
    CullingParameters parameters = LookDownMinusZ();
    parameters.layerCull = kLayerCullPlanar;
    // Plane 5 is the far plane; its distance as a layer limit cuts nothing that the frustum keeps.
    const float farDistance = parameters.cullingPlanes[5].distance;
    const float limits[] = {farDistance, 10.0f, 30.0f, farDistance}; // layers 4 to 7
    for (int layer = 0; layer < kNumLayers; ++layer)
        parameters.layerCullDistances[layer] = farDistance;
    for (int k = 0; k < 4; ++k)
        parameters.layerCullDistances[4 + k] = limits[k];

    const float depths[] = {5.0f, 20.0f, 50.0f, 99.0f, 150.0f};
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    std::vector<const BaseRenderer*> expected;
    for (int k = 0; k < 4; ++k)
        for (float depth : depths)
        {
            // Point-sized boxes on the view axis: the far plane is at 100 and faces the camera.
            renderers.emplace_back(new BoxRenderer(Vector3f(0.0f, 0.0f, -depth), Vector3f::zero, 4 + k));
            Add(*renderers.back());
            // Depth 150 lies past the far plane for every layer. For layer 6 with its limit of 30,
            // depths 5 and 20 remain.
            if (depth < 100.0f && depth <= limits[k])
                expected.push_back(renderers.back().get());
        }
    CameraCuller culler;
    const dynamic_array<VisibleNode> visible = CullOneCamera(culler, parameters);
    std::vector<const BaseRenderer*> seen;
    for (const VisibleNode& node : visible)
        seen.push_back(node.renderer);
    // Compares the order as well: the visible list follows the order in which the renderers were
    // added.
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(11u, seen.size()) << "four of layer 4 and 7 each, one of layer 5, two of layer 6";
    for (const auto& renderer : renderers)
        Scene().RemoveRenderer(renderer->handle);
    Scene().NotifyInvisible();
}

// The callback moves the renderer while the cull is under way, so the box and the matrix in the
// visible node must both show x = 3 and not the 0 the renderer started at.
TEST_F(RendererSceneFixture, MovesMadeInOnWillRenderObjectAreDrawnThisFrame)
{
    BoxRenderer renderer(kInFront, kUnit);
    Add(renderer);
    renderer.GetWorldAABB();
    Scene().GetNode(renderer.handle).needsWillRenderCallback = true;
    renderer.onWillRender = [&] { renderer.MoveTo(Vector3f(3.0f, 0.0f, -10.0f)); };
    CameraCuller culler;
    const dynamic_array<VisibleNode> visible = CullOneCamera(culler, LookDownMinusZ());
    ASSERT_EQ(1u, visible.size());
    EXPECT_EQ(1, renderer.willRender);
    EXPECT_FLOAT_EQ(3.0f, visible[0].worldAABB.GetCenter().x);
    EXPECT_FLOAT_EQ(3.0f, visible[0].worldMatrix.GetPosition().x);
    EXPECT_FLOAT_EQ(0.999f, visible[0].lodFade);
}

// The second cull starts from within the callback of the first. It logs one error and leaves its
// list empty, and the outer cull still completes with its renderer.
TEST_F(RendererSceneFixture, RecursiveCullingOfOneCameraIsRefused)
{
    BoxRenderer renderer(kInFront, kUnit);
    Add(renderer);
    renderer.GetWorldAABB();
    Scene().GetNode(renderer.handle).needsWillRenderCallback = true;
    CameraCuller culler;
    dynamic_array<VisibleNode> visible(kMemDynamicArray);
    CullingParameters parameters = LookDownMinusZ();
    // Copied out of the callback, because the log capture ends with it.
    size_t errors = 0;
    std::string message;
    renderer.onWillRender = [&] {
        LogCapture log;
        dynamic_array<VisibleNode> inner(kMemDynamicArray);
        CullScene(culler, parameters, inner);
        errors = log.Count();
        if (errors != 0)
            message = log.Entries()[0].message;
        EXPECT_TRUE(inner.empty());
    };
    CullScene(culler, parameters, visible);
    EXPECT_EQ(1u, errors);
    EXPECT_EQ("Recursive culling with the same camera is not possible", message);
    EXPECT_EQ(1u, visible.size());
    // The refused cull must leave the nesting count balanced.
    EXPECT_EQ(0, GetInsideCameraRenderCount());
}

// A flush empties the list the culler still refers to and forgets who was visible, so the next
// cull sends a second visible message although the box never left the view.
TEST_F(RendererSceneFixture, FlushCullingStateMakesVisibleRenderersVisibleAgain)
{
    BoxRenderer renderer(kInFront, kUnit);
    Add(renderer);
    CameraCuller culler;
    dynamic_array<VisibleNode> visible(kMemDynamicArray);
    CullingParameters parameters = LookDownMinusZ();
    CullScene(culler, parameters, visible);
    Scene().NotifyInvisible();
    ASSERT_EQ(1, renderer.becameVisible);
    {
        LogCapture log;
        FlushCullingState();
        EXPECT_EQ(0u, log.Count());
    }
    EXPECT_TRUE(visible.empty());
    visible.clear();
    CullScene(culler, parameters, visible);
    EXPECT_EQ(2, renderer.becameVisible);
}

namespace
{
// An animation that culls by a box of its own, counting what the scene tells it.
class BoxCulledAnimation : public BoundsCulledAnimation
{
public:
    // The node keeps the link back to this animation, through which the scene asks for the box and
    // reports visibility.
    explicit BoxCulledAnimation(const Vector3f& center) : node(this), m_Box(center, kUnit) {}
    AABB GetWorldCullingAABB() override { return m_Box; }
    int GetCullingLayer() const override { return layer; }
    // Appends a letter per call, V for seen and i for unseen, so that a test can check order and
    // number at once.
    void SetVisibleFromRenderer(bool visible) override
    {
        sampling = visible;
        calls += visible ? "V" : "i";
    }
    // Needs no dirty mark, unlike a renderer: the scene asks for the box when it culls.
    void MoveTo(const Vector3f& center) { m_Box.m_Center = center; }

    AnimationCullingNode node;
    int layer = 0;
    bool sampling = true;
    std::string calls;

private:
    AABB m_Box;
};

// A one-frame renderer of a box.
class OneFrameBox : public IntermediateRenderer
{
public:
    explicit OneFrameBox(const Vector3f& center)
        : IntermediateRenderer(::kRendererMesh, Matrix4x4f(), AABB(center, kUnit), 0)
    {
    }
    void Render(int, const ChannelAssigns&) override {}
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialPPtr(int) const override { return 0; }
};
} // namespace

// The first camera that sees the animation reports it at once and marks its node, which keeps the
// second camera from reporting it again. Being unseen is decided only at NotifyInvisible, after
// all cameras, and is repeated each frame.
TEST_F(RendererSceneFixture, AnAnimationCulledByItsBoundsStopsOffScreenAndResumesOnScreen)
{
    BoxCulledAnimation animation(kInFront);
    Scene().AddAnimation(animation.node);
    EXPECT_EQ(1u, Scene().GetAnimationCount());
    CameraCuller first, second;
    struct Frame
    {
        Vector3f where;
        const char* calls; // what the animation heard by the end of the frame
        bool sampling;
    } frames[] = {
        {kInFront, "V", true},   // seen by the first camera; the second adds nothing
        {kBehind, "Vi", false},  // seen by neither: stops at the end of the frame
        {kBehind, "Vii", false}, // still off screen: told again, still stopped
        {kInFront, "ViiV", true} // back on screen: resumes at once
    };
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.calls);
        animation.MoveTo(frame.where);
        CullOneCamera(first, LookDownMinusZ());
        CullOneCamera(second, LookDownMinusZ());
        Scene().NotifyInvisible();
        EXPECT_EQ(frame.calls, animation.calls);
        EXPECT_EQ(frame.sampling, animation.sampling);
        EXPECT_FALSE(animation.node.visibleMark) << "marks are cleared after the frame";
    }
    // A layer outside the camera's mask is never seen.
    animation.layer = 3;
    // The animation still stands in front of the camera from the last frame, so only the mask
    // keeps it unseen.
    CullingParameters masked = LookDownMinusZ();
    masked.cullingMask = ~(1u << 3);
    CullOneCamera(first, masked);
    Scene().NotifyInvisible();
    EXPECT_FALSE(animation.sampling);
    // Leaving the list is the animation's own business.
    animation.node.RemoveFromList();
    EXPECT_EQ(0u, Scene().GetAnimationCount());
}

// A one-frame renderer is owned by its list, which takes it by unique_ptr, so pointers to it in a
// visible list are good only until that list is cleared.
TEST_F(RendererSceneFixture, AOneFrameRendererIsCulledForItsFrameAndGoneTheNext)
{
    Scene().GetIntermediateRenderers().Add(std::make_unique<OneFrameBox>(kInFront));
    Scene().GetIntermediateRenderers().Add(std::make_unique<OneFrameBox>(kBehind));
    CameraCuller culler;
    dynamic_array<VisibleNode> visible = CullOneCamera(culler, LookDownMinusZ());
    ASSERT_EQ(1u, visible.size()) << "only the box in front of the camera";
    const BaseRenderer* shown = visible[0].renderer;
    EXPECT_EQ(&Scene().GetIntermediateRenderers().GetRenderer(0), shown);
    EXPECT_EQ(kInFront, visible[0].worldAABB.m_Center);
    // The camera's own list is culled after the scene's.
    IntermediateRenderers cameraList;
    cameraList.Add(std::make_unique<OneFrameBox>(kInFront));
    dynamic_array<VisibleNode> withCamera(kMemDynamicArray);
    CullingParameters parameters = LookDownMinusZ();
    GetRendererScene().BeginCameraRender();
    CullScene(culler, parameters, withCamera, &cameraList);
    GetRendererScene().EndCameraRender();
    // One from the scene's list and one from the camera's own; the scene's box behind the camera
    // stays out.
    EXPECT_EQ(2u, withCamera.size());
    // The culler still refers to withCamera, which is destroyed before it, so the reference is
    // dropped here.
    culler.Flush();

    // After the frame's cameras the player loop clears the scene's list.
    Scene().NotifyInvisible();
    Scene().ClearIntermediateRenderers();
    EXPECT_EQ(0u, Scene().GetIntermediateRenderers().GetRendererCount());
    EXPECT_TRUE(CullOneCamera(culler, LookDownMinusZ()).empty()) << "gone the next frame";
}
