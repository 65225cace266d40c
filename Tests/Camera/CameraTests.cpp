// Cameras and the render manager over the object model and a recording device: camera order and
// deferred changes, viewports, clip-plane consistency, clears, coordinate conversions against GLM,
// built-in parameters, render queues and renderables, and removals during the off-screen pass.
#include "CameraTestSupport.h"
#include "LightingTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Something drawn inside a render queue that notes which camera was rendering each time.
class RecordingRenderable : public Renderable
{
public:
    // The camera is noted before onRender runs, so a hook can read rendered.size() as the number
    // of draws including this one.
    void RenderRenderable(bool) override
    {
        Camera* camera = GetRenderManager().GetCurrentCamera();
        // 0 is recorded when no camera is current.
        rendered.push_back(camera ? camera->GetInstanceID() : 0);
        if (onRender)
            onRender();
    }
    std::vector<int> rendered;
    std::function<void()> onRender;
};

class CameraTest : public RendererSceneFixture
{
protected:
    void SetUp() override
    {
        RendererSceneFixture::SetUp();
        ASSERT_NE(nullptr, GetRenderManagerPtr()) << "the render manager is bound at start-up";
        // The viewport, aspect, projection and screen parameter checks below are worked out for
        // this 1024 x 768 window. Setting it for each test also undoes the empty window one of
        // them leaves behind.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    }
    void TearDown() override
    {
        // The manager is given raw pointers, while the renderables are freed only with the fixture
        // itself, after TearDown. Unregistering them first keeps the manager from holding pointers
        // to freed objects.
        for (RecordingRenderable* renderable : m_Renderables)
            GetRenderManager().RemoveCameraRenderable(renderable);
        // Runs from the back, so the cameras appended by NewCamera go before the textures, shaders
        // and materials that tests insert at the front. Lookup goes by instance ID, so an object
        // that no longer exists is skipped instead of being destroyed twice.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
            if (Object* object = FindObjectInIDMap(*it))
                DestroyObjectHighLevel(object, true);
        m_Created.clear();
        // Last, because the objects destroyed above may still need the renderer scene and the LOD
        // manager.
        RendererSceneFixture::TearDown();
    }

    // Builds a game object with a Transform and a Camera and returns the camera. The game object
    // is what gets recorded for teardown, so callers must not destroy the camera through the
    // pointer they receive.
    Camera* NewCamera(const char* name, float depth, bool enabled = true, const Vector3f& position = Vector3f::zero)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        Camera* camera = static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassIDStatic()));
        // Depth and enabled state are set before Activate, so the camera has its final values when
        // its object becomes active.
        camera->SetDepth(depth);
        camera->SetEnabled(enabled);
        gameObject->Activate();
        m_Created.push_back(gameObject->GetInstanceID());
        return camera;
    }
    // The reference stays valid when more renderables are made: the vectors may reallocate, but
    // each object has its own heap allocation.
    RecordingRenderable& NewRenderable(int queue)
    {
        m_OwnedRenderables.emplace_back(new RecordingRenderable());
        m_Renderables.push_back(m_OwnedRenderables.back().get());
        GetRenderManager().AddCameraRenderable(m_Renderables.back(), queue);
        return *m_Renderables.back();
    }
    // Returns a copy, so a test can compare the list after cameras have been added or removed.
    static std::vector<int> OnscreenIDs()
    {
        const RenderManager::CameraContainer& list = GetRenderManager().GetOnscreenCameras();
        return std::vector<int>(list.begin(), list.end());
    }

    // A fixture member, so it is constructed before SetUp and destroyed after TearDown: everything
    // the tests create and destroy does so with the recording device in place.
    ScopedRecordingGfxDevice m_Device;
    // Instance IDs in teardown order from back to front. Whatever a camera or renderer refers to
    // belongs at the front, so that it is destroyed after its user.
    std::vector<int> m_Created;
    std::vector<std::unique_ptr<RecordingRenderable>> m_OwnedRenderables;
    std::vector<RecordingRenderable*> m_Renderables;
};
} // namespace

TEST_F(CameraTest, CamerasRenderByDepthAndEqualDepthsKeepTheirOrderOfEnabling)
{
    Camera* a = NewCamera("a", 0.0f);
    Camera* b = NewCamera("b", -1.0f);
    Camera* c = NewCamera("c", 0.0f);
    Camera* d = NewCamera("d", 2.0f);
    // Depth -1 comes first, then a and c, which share depth 0 and keep the order they were made
    // in, then depth 2.
    EXPECT_EQ((std::vector<int>{b->GetInstanceID(), a->GetInstanceID(), c->GetInstanceID(), d->GetInstanceID()}),
              OnscreenIDs());

    // Re-enabling a puts it behind c, which now has the same depth and was enabled earlier.
    a->SetEnabled(false);
    // Disabling took a out of the list, so this inserts it anew, behind the cameras of equal depth
    // already there.
    a->SetEnabled(true);
    EXPECT_EQ((std::vector<int>{b->GetInstanceID(), c->GetInstanceID(), a->GetInstanceID(), d->GetInstanceID()}),
              OnscreenIDs());

    // One renderable serves all four cameras; the IDs it collects show the order in which they
    // rendered.
    RecordingRenderable& probe = NewRenderable(3000);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(OnscreenIDs(), probe.rendered) << "each camera draws the renderable once, in list order";
}

TEST_F(CameraTest, ACameraEnabledWhileCamerasRenderJoinsAfterThePass)
{
    Camera* first = NewCamera("first", 0.0f);
    // Created disabled, so it is not in the on-screen list when the pass starts.
    Camera* second = NewCamera("second", 1.0f, false);
    RecordingRenderable& probe = NewRenderable(3000);
    probe.onRender = [&] {
        // The hook runs again in the second pass, once for each camera, and must not touch the
        // camera after it is enabled.
        if (!second->GetEnabled())
            second->SetEnabled(true);
    };
    GetRenderManager().RenderCameras();
    EXPECT_EQ(std::vector<int>{first->GetInstanceID()}, probe.rendered) << "not rendered in the frame it was enabled";
    // The list is already complete when RenderCameras returns; no second pass is needed to apply
    // the change.
    EXPECT_EQ((std::vector<int>{first->GetInstanceID(), second->GetInstanceID()}), OnscreenIDs());

    // Drops the first pass's record, so that the comparison below covers the second pass alone.
    probe.rendered.clear();
    GetRenderManager().RenderCameras();
    EXPECT_EQ((std::vector<int>{first->GetInstanceID(), second->GetInstanceID()}), probe.rendered);
}

TEST_F(CameraTest, RemovingTheRenderingCameraKeepsTheCurrentCameraValid)
{
    Camera* only = NewCamera("only", 0.0f);
    RecordingRenderable& probe = NewRenderable(3000);
    Camera* seenAfterRemoval = nullptr;
    // The current camera has to be read inside the hook, right after the removal. Once the pass is
    // over the deferred change has been applied and the answer is a different one.
    probe.onRender = [&] {
        only->SetEnabled(false);
        seenAfterRemoval = GetRenderManager().GetCurrentCamera();
    };
    GetRenderManager().RenderCameras();
    EXPECT_EQ(only, seenAfterRemoval) << "the camera still rendering stays current";
    EXPECT_TRUE(OnscreenIDs().empty()) << "its removal applies after the pass";
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera()) << "with no on-screen camera left, none is current";
}

TEST_F(CameraTest, ATargetTextureMovesTheCameraToTheOffscreenPassOnce)
{
    Camera* screen = NewCamera("screen", -5.0f);
    Camera* target = NewCamera("target", 10.0f);
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Inserted at the front, so that teardown destroys the camera before the texture it renders
    // into.
    m_Created.insert(m_Created.begin(), texture->GetInstanceID());
    target->SetTargetTexture(texture);
    // Deliberately repeated: setting the same texture again must not list the camera a second
    // time, which the one-element comparison below would show.
    target->SetTargetTexture(texture);
    const RenderManager::CameraContainer& offscreen = GetRenderManager().GetOffscreenCameras();
    EXPECT_EQ(std::vector<int>{target->GetInstanceID()}, std::vector<int>(offscreen.begin(), offscreen.end()));
    EXPECT_EQ(std::vector<int>{screen->GetInstanceID()}, OnscreenIDs());
    std::vector<Camera*> all;
    GetRenderManager().GetAllCameras(all);
    EXPECT_EQ((std::vector<Camera*>{screen, target}), all) << "on-screen cameras first, then off-screen ones";
    // Detaches the texture while both objects still exist, ahead of teardown.
    target->SetTargetTexture(nullptr);
}

TEST_F(CameraTest, RenderersRemovedWhileTheOffscreenPassCullsAreGoneAfterIt)
{
    Camera* camera = NewCamera("offscreen", 0.0f);
    // The camera looks along +z, so from z = -10 both boxes near the origin lie in front of it and
    // pass culling.
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Created.insert(m_Created.begin(), texture->GetInstanceID());
    camera->SetTargetTexture(texture);

    BoxRenderer victim(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    BoxRenderer killer(Vector3f(0, 0, 1), Vector3f(1, 1, 1));
    Add(victim);
    Add(killer);
    // Set by hand on the node, because the scene sends the will-render callback only to nodes that
    // ask for it. Only the killer does, so only its hook runs.
    Scene().GetNode(killer.handle).needsWillRenderCallback = true;
    // Removes another renderer from inside the culling step, while the scene is still working with
    // its nodes. The handle check keeps a repeated callback from removing the victim twice.
    killer.onWillRender = [&] {
        if (victim.handle != -1)
            Scene().RemoveRenderer(victim.handle);
    };
    LogCapture quiet; // the default material has no shader here
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_EQ(0u, Scene().GetPendingRemovalCount()) << "the pass's end applied the deferred removal";
    // Two boxes were added and one removed, so only the killer's node is left.
    EXPECT_EQ(1, Scene().GetNodeCount());
    Scene().NotifyInvisible();
    camera->SetTargetTexture(nullptr);
}

TEST_F(CameraTest, ViewportRectanglesClampToTheTarget)
{
    Camera* camera = NewCamera("camera", 0.0f);
    struct Case
    {
        // The rectangle is scaled by the window and its edges are then cut to it. In the first row
        // x runs from 512 to 1536 and is cut at 1024, leaving a width of 512. In the third it runs
        // from -512 to 512, and the cut moves the origin to 0 and halves the width. In the last it
        // starts at 1024, so no width remains.
        Rectf normalized;
        Rectf expected;
    } cases[] = {
        {{0.5f, 0.5f, 1.0f, 1.0f}, {512.0f, 384.0f, 512.0f, 384.0f}},
        {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1024.0f, 768.0f}},
        {{-0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 512.0f, 384.0f}},
        {{1.0f, 0.0f, 0.5f, 0.5f}, {1024.0f, 0.0f, 0.0f, 384.0f}},
    };
    for (const Case& c : cases)
    {
        // Passes through the same camera each time; a row replaces the previous rectangle
        // completely.
        camera->SetNormalizedViewportRect(c.normalized);
        const Rectf r = camera->GetScreenViewportRect(true);
        EXPECT_TRUE(CompareApproximately(c.expected, r))
            << c.normalized.x << "," << c.normalized.y << " -> " << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
    // This is the last row again, whose width is cut to 0.
    camera->SetNormalizedViewportRect(Rectf(1.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_FALSE(camera->IsValidToRender()) << "a viewport right of the screen is neither culled nor rendered";

    // The inverse direction, from pixels to fractions: 256 / 1024 and 192 / 768 are both 0.25, and
    // 512 / 1024 and 384 / 768 are both 0.5. The aspect follows the new viewport, 512 / 384, and
    // not the window as a whole.
    camera->SetScreenViewportRect(Rectf(256.0f, 192.0f, 512.0f, 384.0f));
    EXPECT_TRUE(CompareApproximately(Rectf(0.25f, 0.25f, 0.5f, 0.5f), camera->GetNormalizedViewportRect()));
    EXPECT_FLOAT_EQ(512.0f / 384.0f, camera->GetAspect());
    // A window without area leaves nothing to divide by. The normalized rectangle has to come out
    // as zeros and the aspect as a finite 1, not as infinities or NaN that would spread into the
    // projection.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    camera->SetScreenViewportRect(Rectf(10.0f, 10.0f, 20.0f, 20.0f));
    EXPECT_TRUE(CompareApproximately(Rectf(0.0f, 0.0f, 0.0f, 0.0f), camera->GetNormalizedViewportRect()));
    EXPECT_FLOAT_EQ(1.0f, camera->GetAspect()) << "zero viewport height gives aspect 1";
}

TEST_F(CameraTest, ConsistencyKeepsClipPlanesApart)
{
    struct Case
    {
        bool orthographic;
        // A perspective near plane is raised to at least 0.01, while an orthographic one may be
        // negative. The far plane is then kept at least 0.01 beyond the near one: in the first row
        // near becomes 0.01 and far 0.02, and in the third far moves from -10 to -5 + 0.01 =
        // -4.99. Rows two and four are already valid and stay unchanged.
        float nearClip, farClip, expectedNear, expectedFar;
    } cases[] = {
        {false, 0.001f, 0.005f, 0.01f, 0.02f},
        {false, 0.3f, 1000.0f, 0.3f, 1000.0f},
        {true, -5.0f, -10.0f, -5.0f, -4.99f},
        {true, -5.0f, 100.0f, -5.0f, 100.0f},
    };
    Camera* camera = NewCamera("camera", 0.0f);
    for (const Case& c : cases)
    {
        // One camera goes through all rows, so the mode and both planes are set each time; nothing
        // may carry over from the row before.
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedNear, camera->GetNear());
        // Far can be the result of a float addition, so it is compared with a tolerance, unlike
        // near.
        EXPECT_NEAR(c.expectedFar, camera->GetFar(), 1e-5f);
    }
}

TEST_F(CameraTest, ClearFlagsMapToDeviceClears)
{
    struct Case
    {
        uint32_t flags;
        bool skybox;
        // Flag 1 gives 6 when there is a skybox, because the sky covers the colour, and 7 when
        // there is none. Flag 3 gives 6 in any case and flag 4 gives 0. Values outside 1 to 4,
        // here 0 and 9, fall back to 7, the same bits kClearSolidColor sends to the device further
        // down.
        uint32_t bits;
    } cases[] = {{1, true, 6}, {1, false, 7}, {2, false, 7}, {3, false, 6}, {4, false, 0}, {9, false, 7}, {0, false, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, GetCameraClearBits(c.flags, c.skybox)) << c.flags;

    // Each colour channel takes a different branch of the conversion to linear: 0.5 lies on the
    // sRGB curve, ((0.5 + 0.055) / 1.055)^2.4 = 0.214; 1.5 is above 1 and uses a plain power of
    // 2.4; 0.02 lies on the straight part near black and is divided by 12.92.
    const ColorRGBAf linear = GetCameraClearColor(ColorRGBAf(0.5f, 1.5f, 0.02f, 0.5f), true);
    EXPECT_NEAR(0.214041f, linear.r, 1e-5f);
    EXPECT_NEAR(std::pow(1.5f, 2.4f), linear.g, 1e-5f);
    EXPECT_NEAR(0.02f / 12.92f, linear.b, 1e-7f);
    EXPECT_FLOAT_EQ(0.5f, linear.a) << "alpha is never converted";

    // Clear flags 4 leave the target alone: no clear and no scissor.
    Camera* camera = NewCamera("camera", 0.0f);
    camera->SetClearFlags(kClearNothing);
    // The recorder accumulates, so whatever was logged before this point is dropped to make the
    // counts below belong to this one pass.
    m_Device.device.clears.clear();
    m_Device.device.scissorRects = 0;
    GetRenderManager().RenderCameras();
    EXPECT_TRUE(m_Device.device.clears.empty());
    EXPECT_EQ(0, m_Device.device.scissorRects);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    GetRenderManager().RenderCameras();
    // The pass before this one recorded nothing, so the single entry comes from the solid colour
    // pass, and index 0 is safe to read after the assertion.
    ASSERT_EQ(1u, m_Device.device.clears.size());
    EXPECT_EQ(7u, m_Device.device.clears[0].flags);
    EXPECT_FLOAT_EQ(0.5f, m_Device.device.clears[0].color[1]) << "gamma space clears the colour as it is";
    EXPECT_EQ(1, m_Device.device.scissorRects);
}

TEST_F(CameraTest, RenderingACameraFromItsOwnRenderWarnsOnce)
{
    Camera* camera = NewCamera("camera", 0.0f);
    RecordingRenderable& probe = NewRenderable(3000);
    probe.onRender = [&] {
        // Only the first draw starts the nested render. If that render were let through, it would
        // draw the probe again, and the size check would stop the recursion at two entries instead
        // of letting it run on.
        if (probe.rendered.size() == 1)
            Camera::Render(*camera, 0, nullptr, std::string());
    };
    LogCapture log;
    GetRenderManager().RenderCameras();
    // The text is compared with the message the camera logs, so a change to that message has to be
    // made here too.
    EXPECT_EQ(1u, log.CountMatching(kLogTypeWarning, "Attempting to render from a camera that is currently rendering. "
                                                     "Create a copy of the camera (Camear.CopyFrom) if you wish to do this."));
    // The nested call must draw nothing: a second entry would mean that it rendered in spite of
    // the warning.
    EXPECT_EQ(1u, probe.rendered.size());
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTripLikeGLM)
{
    Camera* camera = NewCamera("camera", 0.0f, true, Vector3f(1.0f, 2.0f, -8.0f));
    camera->SetFov(50.0f);
    camera->SetNear(0.5f);
    camera->SetFar(200.0f);
    // The aspect comes from the window set in SetUp, as the camera has the full viewport and no
    // aspect of its own set.
    const glm::mat4 projection = glm::perspective(glm::radians(50.0f), 1024.0f / 768.0f, 0.5f, 200.0f);
    // Our camera looks along +z; GLM's view looks down -z.
    // Our camera looks along its +z with +x to the right: its view matrix flips z of the inverse
    // transform, which GLM builds as a mirrored right-handed view.
    const glm::mat4 view =
        glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::translate(glm::mat4(1.0f), glm::vec3(-1, -2, 8));
    const glm::vec4 viewport(0, 0, 1024, 768);
    // All four points lie between the clip planes, at distances 8, 13, 48 and 1 from the camera.
    // The last one is straight ahead of it, so it projects to the centre of the window, (512,
    // 384).
    const Vector3f points[] = {{0, 0, 0}, {3, -1, 5}, {-4, 6, 40}, {1, 2, -7}};
    for (const Vector3f& p : points)
    {
        const Vector3f screen = camera->WorldToScreenPoint(p);
        const glm::vec3 expected = glm::project(glm::vec3(p.x, p.y, p.z), view, projection, viewport);
        EXPECT_NEAR(expected.x, screen.x, 0.05f);
        EXPECT_NEAR(expected.y, screen.y, 0.05f);
        // The camera stands at z = -8, so a point at z = 5 has screen z 13. This differs from
        // GLM's result, whose z is a depth value, and is therefore checked on its own.
        EXPECT_NEAR(p.z + 8.0f, screen.z, 1e-3f) << "z is the distance in front of the camera";
        // The point goes back exactly as it came out. Its z, the distance, is what tells the
        // camera how far along the pixel's ray the world point lies.
        const Vector3f back = camera->ScreenToWorldPoint(screen);
        EXPECT_NEAR(p.x, back.x, 2e-3f);
        EXPECT_NEAR(p.y, back.y, 2e-3f);
        EXPECT_NEAR(p.z, back.z, 2e-3f);
    }
    // The point has the camera's own z, so its distance is 0 and the perspective divide has no
    // result. The camera answers with the zero vector instead.
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), camera->WorldToScreenPoint(Vector3f(5, 2, -8))))
        << "a point in the camera's plane does not project";
    // The ray through the centre of the viewport runs along the view axis and starts on the near
    // plane: -8 + 0.5 = -7.5.
    const Ray ray = camera->ViewportPointToRay(Vector3f(0.5f, 0.5f, 0.0f));
    EXPECT_NEAR(1.0f, ray.direction.z, 1e-4f);
    EXPECT_NEAR(-7.5f, ray.origin.z, 1e-3f);
}

TEST_F(CameraTest, ProjectionFollowsSizeUnlessSetExplicitly)
{
    Camera* camera = NewCamera("camera", 0.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    // Element (1, 1) of an orthographic projection is 1 / size, as the size is half the visible
    // height: 1 / 2 = 0.5 here, and 1 / 4 = 0.25 after the next change.
    EXPECT_FLOAT_EQ(0.5f, camera->GetProjectionMatrix().Get(1, 1));
    camera->SetOrthographicSize(4.0f);
    EXPECT_FLOAT_EQ(0.25f, camera->GetProjectionMatrix().Get(1, 1));
    Matrix4x4f custom;
    custom.SetPerspective(30.0f, 2.0f, 1.0f, 50.0f);
    camera->SetProjectionMatrix(custom);
    // If the size still drove the matrix, element (1, 1) would now be 1 / 8.
    camera->SetOrthographicSize(8.0f);
    EXPECT_FLOAT_EQ(custom.Get(1, 1), camera->GetProjectionMatrix().Get(1, 1)) << "an explicit matrix stays as set";
    // These two are recovered from the explicit matrix, which was built with near 1 and far 50,
    // and do not come from the camera's own clip plane settings.
    EXPECT_NEAR(1.0f, camera->GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(50.0f, camera->GetProjectionFar(), 1e-2f);
}

TEST_F(CameraTest, CameraParametersClampTheDeltaTime)
{
    Camera* camera = NewCamera("camera", 0.0f);
    camera->SetNear(0.5f);
    camera->SetFar(100.0f);
    TimeManager& time = GetTimeManager();
    // The device stores built-in vectors by index, so the name is resolved once and the index
    // reused after each SetupRender.
    const int deltaIndex = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "mirel_DeltaTime");
    // A long still spell brings the smoothed delta down to 0 as well.
    for (int frame = 0; frame < 200; ++frame)
        time.SetTime(time.GetCurTime());
    // Writes the camera's parameters to the device. The vectors read below are a snapshot from
    // this call and do not follow later time changes by themselves.
    Camera::SetupRender(*camera, 0);
    // x and y hold the frame's delta and its reciprocal, z and w the same for the smoothed delta.
    // The lower limit also keeps the reciprocals finite: 1 / 0.005 = 200, where a delta of 0 would
    // give infinity.
    Vector4f delta = GetGfxDevice().GetBuiltinVector(deltaIndex);
    EXPECT_FLOAT_EQ(0.005f, delta.x) << "delta time 0 is raised to 0.005";
    EXPECT_FLOAT_EQ(200.0f, delta.y);
    EXPECT_FLOAT_EQ(0.005f, delta.z);
    EXPECT_FLOAT_EQ(200.0f, delta.w);
    // One full second in a single frame, well above the upper limit; y then holds 1 / 0.2 = 5.
    time.SetTime(time.GetCurTime() + 1.0);
    Camera::SetupRender(*camera, 0);
    delta = GetGfxDevice().GetBuiltinVector(deltaIndex);
    EXPECT_FLOAT_EQ(0.2f, delta.x) << "and a long frame is cut to 0.2";
    EXPECT_FLOAT_EQ(5.0f, delta.y);
    const Vector4f z = GetGfxDevice().GetBuiltinVector(
        BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "_ZBufferParams"));
    // With near 0.5 and far 100 the ratio far / near is 200. So x is 1 - 200 = -199, y is 200, and
    // z is x divided by far, -1.99.
    EXPECT_FLOAT_EQ(1.0f - 200.0f, z.x);
    EXPECT_FLOAT_EQ(200.0f, z.y);
    EXPECT_FLOAT_EQ((1.0f - 200.0f) / 100.0f, z.z);
    const Vector4f projection = GetGfxDevice().GetBuiltinVector(
        BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "_ProjectionParams"));
    // y is the near plane and w the reciprocal of the far plane, 1 / 100.
    EXPECT_FLOAT_EQ(0.5f, projection.y);
    EXPECT_FLOAT_EQ(0.01f, projection.w);
    const Vector4f screen = GetGfxDevice().GetBuiltinVector(
        BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "_ScreenParams"));
    // x is the width in pixels, and w is 1 plus the reciprocal of the height.
    EXPECT_FLOAT_EQ(1024.0f, screen.x);
    EXPECT_FLOAT_EQ(1.0f + 1.0f / 768.0f, screen.w);
}

namespace
{
// A box whose one material slot is a given material.
class MaterialBoxRenderer : public BoxRenderer
{
public:
    MaterialBoxRenderer(const Vector3f& center, Material& material)
        : BoxRenderer(center, Vector3f(0.5f, 0.5f, 0.5f)), m_MaterialID(material.GetInstanceID())
    {
        // Fills in the world bounds and matrix at once. These boxes are put into visible lists by
        // hand and never join the scene, so nothing else would do it. As a result, updates starts
        // at 1.
        UpdateTransformInfo();
    }
    int32_t GetMaterialPPtr(int) const override { return m_MaterialID; }

private:
    int32_t m_MaterialID;
};
} // namespace

TEST_F(CameraTest, QueuesSplitAfter2500AndKeepQueuesAbove32767)
{
    Camera* camera = NewCamera("camera", 0.0f);
    RenderLoop* loop = CreateRenderLoop(*camera);

    // Renderables note the queue range that drew them: 0 is the opaque pass, 2501 the transparent one.
    std::vector<std::pair<int, int>> drawnIn;
    for (int queue : {2500, 2501, 3000})
    {
        RecordingRenderable& renderable = NewRenderable(queue);
        // queue is captured by value because it changes with each turn of the loop, and drawnIn by
        // reference to collect from all three renderables. The loop has to be alive whenever the
        // hook runs, so it is deleted only at the end.
        renderable.onRender = [&drawnIn, loop, queue] { drawnIn.push_back({queue, loop->queueRangeFirst}); };
    }

    // 40000 does not fit a signed 16-bit number: it would wrap to -25536, sort ahead of everything
    // else and count as opaque. 2500 and 2501 sit on either side of the split.
    const int materialQueues[] = {40000, 2501, 2500, 3000, 2000};
    std::vector<std::unique_ptr<MaterialBoxRenderer>> boxes;
    dynamic_array<VisibleNode> visible;
    float z = -3.0f;
    for (int queue : materialQueues)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Created.insert(m_Created.begin(), material->GetInstanceID());
        material->SetCustomRenderQueue(queue);
        boxes.emplace_back(new MaterialBoxRenderer(Vector3f(0.0f, 0.0f, z), *material));
        z -= 1.0f;
        // Fills in by hand what culling would provide. The list goes straight to the render loop,
        // so the boxes need not be in view of the camera.
        VisibleNode node;
        node.renderer = boxes.back().get();
        node.worldAABB = boxes.back()->GetTransformInfo().worldAABB;
        node.worldMatrix = boxes.back()->GetTransformInfo().worldMatrix;
        node.invScale = 1.0f;
        visible.push_back(node);
    }

    {
        LogCapture quiet; // these materials have no shader
        DoRenderLoop(*loop, kRenderPathForward, visible, false, nullptr, "");
    }

    std::vector<int> opaque, transparent;
    // The queues are read from the loop after it has drawn, so it must not be deleted before this.
    // Their entries keep the order of the visible list, which is why 2500 stands before 2000 here.
    for (const RenderQueueEntry& entry : loop->opaqueQueue)
        opaque.push_back(entry.queue);
    for (const RenderQueueEntry& entry : loop->transparentQueue)
        transparent.push_back(entry.queue);
    EXPECT_EQ((std::vector<int>{2500, 2000}), opaque) << "2500 is the last opaque queue";
    EXPECT_EQ((std::vector<int>{40000, 2501, 3000}), transparent) << "40000 neither wraps nor goes opaque";
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2500, 0}, {2501, 2501}, {3000, 2501}}), drawnIn);
    DeleteRenderLoop(loop);
}

namespace
{
// A box drawn with a material of its own that counts its draws.
class CountingBoxRenderer : public MaterialBoxRenderer
{
public:
    using MaterialBoxRenderer::MaterialBoxRenderer;
    // Subset and channels do not matter here. Each call is one draw, so an object drawn in several
    // passes counts once for each pass.
    void Render(int, const ChannelAssigns&) override
    {
        ++draws;
        if (log)
            log->push_back(name);
    }
    int draws = 0;
    char name = '?';
    std::string* log = nullptr; // the draws of several boxes in order, by name
};

// The passes hold only tags: one for the base draw and one that is repeated for every additional
// pixel light.
const char kPixelLitShader[] = R"(Shader "Test/PixelLit" {
    SubShader {
        Pass { Tags { "LightMode" = "ForwardBase" } }
        Pass { Tags { "LightMode" = "ForwardAdd" } }
    }
})";
} // namespace

TEST_F(CameraTest, TwoPixelLightsOnAnObjectGiveABaseAndTwoAdditiveDraws)
{
    Camera* camera = NewCamera("camera", 0.0f);
    // Set before SetText loads the shader, whose passes contain no programs of their own.
    GetGraphicsCaps().hasFixedFunction = true;
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    m_Created.insert(m_Created.begin(), shader->GetInstanceID());
    ASSERT_TRUE(shader->SetText(kPixelLitShader));
    Material* material = Material::CreateMaterial(shader, 0);
    m_Created.insert(m_Created.begin(), material->GetInstanceID());

    LightObjects objects;
    // The lights stand one unit to either side of the box and one in front of it, about 1.4 away
    // and far inside their range of 10. Marked as important, both are drawn per pixel and not
    // folded into the base pass.
    for (float x : {-1.0f, 1.0f})
    {
        Light& light = objects.NewLight(kLightPoint, Vector3f(x, 0.0f, -4.0f));
        light.SetRenderMode(kLightRenderModeImportant);
        light.SetRange(10.0f);
    }

    CountingBoxRenderer box(Vector3f(0.0f, 0.0f, -5.0f), *material);
    dynamic_array<VisibleNode> visible;
    visible.push_back(NodeAt(&box, Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)));
    RenderLoop* loop = CreateRenderLoop(*camera);
    DoRenderLoop(*loop, kRenderPathForward, visible, false, nullptr, "");
    DeleteRenderLoop(loop);
    // 1 base draw + 2 lights x 1 additive draw = 3.
    EXPECT_EQ(3, box.draws) << "one base pass and one additive pass per pixel light";
}

namespace
{
// A box with one material per slot and the sort inputs a test sets; each draw logs (box, slot).
class KeyedBoxRenderer : public BoxRenderer
{
public:
    // The log is kept by reference and shared by all boxes, so it must outlive them. The index is
    // what identifies the box in the log, as names or pointers would be harder to compare with the
    // expected order.
    KeyedBoxRenderer(const Vector3f& center, std::vector<int32_t> materials, std::vector<std::pair<int, int>>& log,
                     int index)
        : BoxRenderer(center, Vector3f(0.5f, 0.5f, 0.5f)), m_Materials(std::move(materials)), m_Log(log),
          m_Index(index)
    {
        UpdateTransformInfo();
    }
    // The subset the loop passes is the material slot. The pass is not logged, so a slot with two
    // passes shows up as two equal pairs.
    void Render(int subset, const ChannelAssigns&) override { m_Log.push_back({m_Index, subset}); }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    int32_t GetMaterialPPtr(int slot) const override { return m_Materials[size_t(slot)]; }
    int GetStaticBatchHandle() const override { return staticBatch; }
    float GetSortDepthOffset() const override { return sortOffset; }

    // Read by the loop through the overrides above, so it has to be set before DoRenderLoop is
    // called.
    int staticBatch = 0;
    float sortOffset = 0.0f;

private:
    std::vector<int32_t> m_Materials;
    std::vector<std::pair<int, int>>& m_Log;
    int m_Index;
};

// The forward loop draws both of these passes, so each slot with this shader gives two draws.
const char kTwoPassShader[] = R"(Shader "Test/TwoPass" {
    SubShader {
        Pass { Tags { "LightMode" = "ForwardBase" } }
        Pass { Tags { "LightMode" = "Always" } }
    }
})";
const char kOnePassShader[] = R"(Shader "Test/OnePass" {
    SubShader {
        Pass { Tags { "LightMode" = "ForwardBase" } }
    }
})";
} // namespace

// The draw order of a mixed opaque and transparent set against the order rules applied here one
// comparison after the other: queue; opaque by first pass, lightmap, static batch (descending),
// material slot, shader, material, pass, distance (near first); transparent by distance (far
// first) and then the same; ties by queue entry.
TEST_F(CameraTest, TheForwardLoopDrawsInTheOrderOfItsSortRules)
{
    Camera* camera = NewCamera("camera", 0.0f);
    GetGraphicsCaps().hasFixedFunction = true;
    auto newShader = [this](const char* text) {
        Shader* shader =
            static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        m_Created.insert(m_Created.begin(), shader->GetInstanceID());
        // A non-fatal check, because the fatal ASSERT form works only in functions that return
        // void.
        EXPECT_TRUE(shader->SetText(text));
        return shader;
    };
    Shader* twoPass = newShader(kTwoPassShader);
    Shader* onePass = newShader(kOnePassShader);
    struct MaterialSetup
    {
        Shader* shader;
        int queue;
    };
    // Materials 0 and 2 agree in shader and queue, so only their instance IDs tell them apart.
    // Material 3 has an earlier queue, 6 a later one that is still opaque, and 4 and 5 are
    // transparent.
    const MaterialSetup materialSetups[] = {{onePass, 2000}, {twoPass, 2000}, {onePass, 2000}, {onePass, 1000},
                                           {onePass, 3000}, {twoPass, 3000}, {onePass, 2450}};
    std::vector<Material*> materials;
    for (const MaterialSetup& setup : materialSetups)
    {
        Material* material = Material::CreateMaterial(setup.shader, 0);
        m_Created.insert(m_Created.begin(), material->GetInstanceID());
        material->SetCustomRenderQueue(setup.queue);
        materials.push_back(material);
    }

    struct BoxSetup
    {
        float z;                    // on the view axis; 0 is the camera's own position
        std::vector<int> materials; // indices into materials, one per slot
        int staticBatch;
        int lightmap;               // -1 none
        float sortOffset;
    };
    // The rows are arranged so that each rule decides at least one pair: boxes 4 and 5 differ in
    // lightmap, 6 to 8 in static batch, 0 and 1 in distance only. Boxes 10 and 13 are identical,
    // so their order falls to the queue entry.
    const BoxSetup boxSetups[] = {
        {-5.0f, {0}, 0, -1, 0.0f},     {-3.0f, {0}, 0, -1, 0.0f},      {-4.0f, {1}, 0, -1, 0.0f},
        {-6.0f, {2, 0}, 0, -1, 0.0f},  {-2.0f, {0}, 0, 3, 0.0f},       {-2.0f, {0}, 0, 1, 0.0f},
        {-7.0f, {0}, 5, -1, 0.0f},     {-8.0f, {0}, 9, -1, 0.0f},      {-9.0f, {2, 1}, 9, -1, 0.0f},
        {-1.0f, {3}, 0, -1, 0.0f},     {-5.0f, {4}, 0, -1, 0.0f},      {-9.0f, {4}, 0, -1, 0.0f},
        {-7.0f, {5, 4}, 0, -1, 0.0f},  {-5.0f, {4}, 0, -1, 0.0f},      {-2.0f, {6}, 0, -1, -100.0f},
        {-3.0f, {6}, 0, -1, 50.0f},    {-4.0f, {0}, 0, -1, 0.0f},
        // Both at the camera: one's distance is -0, the other's +0; they compare equal.
        {0.0f, {2}, 0, -1, 0.0f},      {0.0f, {2}, 0, -1, -0.0f},
    };

    std::vector<std::pair<int, int>> drawn;
    std::vector<std::unique_ptr<KeyedBoxRenderer>> boxes;
    dynamic_array<VisibleNode> visible;
    for (size_t b = 0; b < sizeof(boxSetups) / sizeof(boxSetups[0]); ++b)
    {
        const BoxSetup& setup = boxSetups[b];
        std::vector<int32_t> ids;
        for (int m : setup.materials)
            ids.push_back(materials[size_t(m)]->GetInstanceID());
        // The row number becomes the box's index in the log and matches the box field of the
        // expected records.
        boxes.emplace_back(new KeyedBoxRenderer(Vector3f(0.0f, 0.0f, setup.z), ids, drawn, int(b)));
        boxes.back()->staticBatch = setup.staticBatch;
        boxes.back()->sortOffset = setup.sortOffset;
        boxes.back()->SetLightmapIndexInt(setup.lightmap);
        visible.push_back(NodeAt(boxes.back().get(), Vector3f(0.0f, 0.0f, setup.z), Vector3f(0.5f, 0.5f, 0.5f)));
    }

    // The expected order, worked out from the rules.
    struct Record
    {
        // One record stands for one expected draw. A box without a lightmap gets 255 and therefore
        // sorts behind the lightmaps 1 and 3.
        int box, slot, entry, pass, queue, lightmap, staticBatch, shader, material;
        bool first;
        // The negated square of z, less the sort offset, so a greater value is nearer: z = -3
        // gives -9 and z = -5 gives -25. An offset of -100 at z = -2 gives -4 + 100 = 96, which
        // moves the box forward past any real distance.
        float distance;
    };
    std::vector<Record> opaque, transparent;
    int opaqueEntries = 0, transparentEntries = 0;
    for (size_t b = 0; b < sizeof(boxSetups) / sizeof(boxSetups[0]); ++b)
    {
        const BoxSetup& setup = boxSetups[b];
        for (size_t slot = 0; slot < setup.materials.size(); ++slot)
        {
            const MaterialSetup& m = materialSetups[setup.materials[slot]];
            std::vector<Record>& list = m.queue <= 2500 ? opaque : transparent;
            // Numbered per slot and separately for each of the two lists. Both passes of a slot
            // share one entry, as the pass is compared before the entry is.
            const int entry = m.queue <= 2500 ? opaqueEntries++ : transparentEntries++;
            const int passes = m.shader == twoPass ? 2 : 1;
            for (int pass = 0; pass < passes; ++pass)
                list.push_back({int(b), int(slot), entry, pass, m.queue, setup.lightmap < 0 ? 255 : setup.lightmap,
                                setup.staticBatch, m.shader->GetInstanceID(),
                                materials[size_t(setup.materials[slot])]->GetInstanceID(), pass == 0,
                                -(setup.z * setup.z) - setup.sortOffset});
        }
    }
    // The rules both lists have in common. decided is false only when all of them tie, and the
    // return value then means nothing: the caller has to go on to its own remaining rules.
    auto sharedRules = [](const Record& a, const Record& b, bool& decided) {
        decided = true;
        if (a.lightmap != b.lightmap)
            return a.lightmap < b.lightmap;
        if (a.staticBatch != b.staticBatch)
            return a.staticBatch > b.staticBatch;
        // Both batches are equal at this point. Slots count only outside static batches; inside
        // one, as for boxes 7 and 8 in batch 9, the comparison goes straight on to the shader, so
        // that equal states end up together.
        if (a.staticBatch == 0 && a.slot != b.slot)
            return a.slot < b.slot;
        // Shaders and materials are ordered by instance ID, so the expectation uses the IDs
        // actually assigned and not the order of creation.
        if (a.shader != b.shader)
            return a.shader < b.shader;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.pass != b.pass)
            return a.pass < b.pass;
        decided = false;
        return false;
    };
    std::stable_sort(opaque.begin(), opaque.end(), [&](const Record& a, const Record& b) {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        // Keeps second passes behind all first passes of the same queue: box 2 draws its second
        // pass only after every box of queue 2000 has drawn its first.
        if (a.first != b.first)
            return a.first;
        bool decided;
        const bool less = sharedRules(a, b, decided);
        if (decided)
            return less;
        // Reached only by draws that agree in lightmap, batch, shader, material and pass, so
        // nearness never breaks up a run of equal state.
        if (a.distance != b.distance)
            return a.distance > b.distance;
        return a.entry < b.entry;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [&](const Record& a, const Record& b) {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        // Far boxes come first whatever their state, because blending needs what lies behind to be
        // drawn already: box 11 at -81, box 12 at -49, then box 10 at -25. The two slots of box 12
        // tie here, so both first passes draw before the second pass of slot 0.
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.first != b.first)
            return a.first;
        bool decided;
        const bool less = sharedRules(a, b, decided);
        return decided ? less : a.entry < b.entry;
    });
    std::vector<std::pair<int, int>> expected;
    // The whole opaque list draws before the transparent one.
    for (const std::vector<Record>* list : {&opaque, &transparent})
        for (const Record& record : *list)
            expected.push_back({record.box, record.slot});

    RenderLoop* loop = CreateRenderLoop(*camera);
    DoRenderLoop(*loop, kRenderPathForward, visible, false, nullptr, "");
    DeleteRenderLoop(loop);
    // The 19 boxes have 22 slots, three of which use the two-pass shader, which makes 25 draws.
    // The sizes are checked first, so a missing draw is reported as such and not as a wrong order.
    ASSERT_EQ(expected.size(), drawn.size()) << "one draw per usable pass of every slot";
    EXPECT_EQ(expected, drawn);
    // The two boxes at the camera tie on everything: the earlier entry draws first.
    const auto at = [&drawn](int box) { return std::find(drawn.begin(), drawn.end(), std::make_pair(box, 0)); };
    // The distances are -0 - 0 = -0 for box 17 and -0 - (-0) = +0 for box 18. A sort that compared
    // the raw bits would tell them apart and could swap the boxes.
    EXPECT_LT(at(17), at(18));
}

namespace
{
// Of these, an unlightmapped object uses the first two passes a vertex-lit loop may draw: Vertex and Always.
const char kVertexLitShader[] = R"(Shader "Test/VertexLit" {
    SubShader {
        Pass { Tags { "LightMode" = "ForwardBase" } }
        Pass { Tags { "LightMode" = "VertexLM" } }
        Pass { Tags { "LightMode" = "Vertex" } }
        Pass { Tags { "LightMode" = "ForwardAdd" } }
        Pass { Tags { "LightMode" = "Always" } }
        Pass { Tags { "LightMode" = "Always" } }
    }
})";
// Only the Vertex pass is for an unlightmapped object in the vertex-lit loop.
const char kOneVertexPassShader[] = R"(Shader "Test/OneVertexPass" {
    SubShader {
        Pass { Tags { "LightMode" = "ForwardBase" } }
        Pass { Tags { "LightMode" = "ForwardAdd" } }
        Pass { Tags { "LightMode" = "VertexLM" } }
        Pass { Tags { "LightMode" = "Vertex" } }
    }
})";
} // namespace

TEST_F(CameraTest, TheVertexLitLoopDrawsTwoVertexPassesInQueueOrder)
{
    Camera* camera = NewCamera("camera", 0.0f);
    GetGraphicsCaps().hasFixedFunction = true;
    struct Case
    {
        const char* shaderText;
        int queue;
        // One letter per draw. In the first row both boxes draw their first pass, near then far,
        // and then their second. In the second row the far box finishes both passes before the
        // near one starts. The third shader has a single usable pass, hence one letter for each
        // box.
        const char* expected; // n is the near box, f the far one
        const char* why;
    } cases[] = {
        {kVertexLitShader, 2000, "nfnf", "opaque: every first pass before any second pass, near to far"},
        {kVertexLitShader, 3000, "ffnn", "transparent: far to near, each object's passes together"},
        {kOneVertexPassShader, 2000, "nf", "forward and lightmap passes are not drawn"},
    };
    for (const Case& c : cases)
    {
        Shader* shader =
            static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        m_Created.insert(m_Created.begin(), shader->GetInstanceID());
        ASSERT_TRUE(shader->SetText(c.shaderText));
        Material* material = Material::CreateMaterial(shader, 0);
        m_Created.insert(m_Created.begin(), material->GetInstanceID());
        material->SetCustomRenderQueue(c.queue);
        // New for each case, so the letters come from one loop only.
        std::string log;
        CountingBoxRenderer nearBox(Vector3f(0.0f, 0.0f, -3.0f), *material);
        CountingBoxRenderer farBox(Vector3f(0.0f, 0.0f, -8.0f), *material);
        nearBox.name = 'n';
        farBox.name = 'f';
        // Both boxes append to the same string; two separate counters could not show how their
        // draws interleave.
        nearBox.log = farBox.log = &log;
        dynamic_array<VisibleNode> visible;
        // Far first, so that the order drawn is the sort's and not the list's.
        visible.push_back(NodeAt(&farBox, Vector3f(0.0f, 0.0f, -8.0f), Vector3f(0.5f, 0.5f, 0.5f)));
        visible.push_back(NodeAt(&nearBox, Vector3f(0.0f, 0.0f, -3.0f), Vector3f(0.5f, 0.5f, 0.5f)));
        RenderLoop* loop = CreateRenderLoop(*camera);
        DoRenderLoop(*loop, kRenderPathVertex, visible, false, nullptr, "");
        DeleteRenderLoop(loop);
        EXPECT_EQ(c.expected, log) << c.why;
    }
}

namespace
{
// Puts the shader and the material at the front of the caller's list, so that teardown destroys
// them after the cameras. The caller gets the material and can reach the shader through it.
Material* NewMaterialWithShader(const char* text, std::vector<int>& created)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    created.insert(created.begin(), shader->GetInstanceID());
    EXPECT_TRUE(shader->SetText(text)) << text;
    Material* material = Material::CreateMaterial(shader, 0);
    created.insert(created.begin(), material->GetInstanceID());
    return material;
}
} // namespace

TEST_F(CameraTest, ADepthReplacementShaderDrawsOnlyObjectsWhoseRenderTypeItHas)
{
    Camera* camera = NewCamera("camera", 0.0f);
    GetGraphicsCaps().hasFixedFunction = true;
    // Like the depth texture's shader: one subshader per RenderType it writes depth for.
    Material* depthMaterial = NewMaterialWithShader(R"(Shader "Test/Depth" {
        SubShader { Tags { "RenderType" = "Opaque" } Pass { } }
        SubShader { Tags { "RenderType" = "TransparentCutout" } Pass { } Pass { } }
    })", m_Created);
    // The loop needs only the shader; its material exists because the helper makes both.
    Shader* depthShader = depthMaterial->GetShader();
    // The objects' own shaders draw nothing themselves in forward, so each draw below is the replacement's.
    const char* ownShaders[] = {
        R"(Shader "Test/Opaque" { SubShader { Tags { "RenderType" = "Opaque" } Pass { Tags { "LightMode" = "VertexLM" } } } })",
        R"(Shader "Test/Cutout" { SubShader { Tags { "RenderType" = "TransparentCutout" } Pass { Tags { "LightMode" = "VertexLM" } } } })",
        R"(Shader "Test/Glass" { SubShader { Tags { "RenderType" = "Transparent" } Pass { } } })",
        R"(Shader "Test/Untagged" { SubShader { Pass { } } })",
    };
    // The replacement is chosen by matching RenderType values, and the passes of its matching
    // subshader are drawn: one for Opaque, two for TransparentCutout. It has no subshader for
    // Transparent, and the last shader has no tag to match, so those two boxes are left out.
    const int expectedDraws[] = {1, 2, 0, 0};
    std::vector<std::unique_ptr<CountingBoxRenderer>> boxes;
    dynamic_array<VisibleNode> visible;
    for (size_t i = 0; i < 4; ++i)
    {
        // Side by side at x = -1.5, -0.5, 0.5 and 1.5, all at the same z.
        const Vector3f position(float(i) - 1.5f, 0.0f, -5.0f);
        boxes.emplace_back(new CountingBoxRenderer(position, *NewMaterialWithShader(ownShaders[i], m_Created)));
        visible.push_back(NodeAt(boxes.back().get(), position, Vector3f(0.4f, 0.4f, 0.4f)));
    }

    RenderLoop* loop = CreateRenderLoop(*camera);
    // The last two arguments name the replacement shader and the tag by which its subshaders are
    // matched; the other tests pass null and an empty string to draw with the objects' own
    // shaders.
    DoRenderLoop(*loop, kRenderPathForward, visible, true, depthShader, "RenderType");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expectedDraws[i], boxes[i]->draws) << ownShaders[i];
    // The entries have to carry the replacement and not the object's own shader, since the entry
    // is what the loop draws from.
    for (const RenderQueueEntry& entry : loop->opaqueQueue)
        EXPECT_EQ(depthShader, entry.shader);

    // The same boxes go through the loop a second time, so the counts of the replacement pass have
    // to be cleared.
    for (std::unique_ptr<CountingBoxRenderer>& box : boxes)
        box->draws = 0;
    DoRenderLoop(*loop, kRenderPathForward, visible, false, nullptr, "");
    // Only the first two boxes are checked, since their sole pass is a VertexLM one. The other two
    // have a pass without a LightMode, about which this test says nothing.
    EXPECT_EQ(0, boxes[0]->draws + boxes[1]->draws) << "without the replacement their own shaders draw no forward pass";
    DeleteRenderLoop(loop);
}
