// A camera with image filters over the object model and a recording device: the scene is drawn
// into a pooled texture, the filters run in the order of their components (after-opaque ones
// between the queues, the others at the end) and ping-pong between two pooled textures, the last
// one writes the camera's target, and every texture goes back to the pool within the frame.
#include "CameraTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/RenderManagerSlots.h"

#include <set>
#include <string>
#include <vector>

namespace
{
struct FilterCall
{
    Component* component;
    RenderTexture* source;
    RenderTexture* destination;
    RenderTexture* cameraTarget; // the camera's current target while the filter ran
};
std::vector<FilterCall> g_Calls;
Camera* g_Camera = nullptr;

void RecordFilter(Component* component, RenderTexture* source, RenderTexture* destination)
{
    g_Calls.push_back({component, source, destination, g_Camera ? g_Camera->GetCurrentTargetTexture() : nullptr});
}

// Notes the camera's target while the opaque and the transparent queues draw.
class TargetProbe : public Renderable
{
public:
    void RenderRenderable(bool) override { targets.push_back(g_Camera->GetCurrentTargetTexture()); }
    std::vector<RenderTexture*> targets;
};

class CameraImageFilterTest : public RendererSceneFixture
{
protected:
    // Pooled targets of the camera's size ask the render manager, as in the program.
    ScopedRenderManagerSlots m_RenderManagerSlots;

    void SetUp() override
    {
        RendererSceneFixture::SetUp();
        g_Calls.clear();
        CreateTemporaryRenderTexturePool();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
        m_Holder = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Holder->Reset();
        AddComponent(*m_Holder, Transform::GetClassIDStatic());
        g_Camera = static_cast<Camera*>(AddComponent(*m_Holder, Camera::GetClassIDStatic()));
        // Stand-ins for the filters' components, in this order on the GameObject.
        m_First = AddComponent(*m_Holder, LineRenderer::GetClassIDStatic());
        m_Second = AddComponent(*m_Holder, TrailRenderer::GetClassIDStatic());
        m_Third = AddComponent(*m_Holder, MeshFilter::GetClassIDStatic());
        g_Camera->SetClearFlags(kClearSolidColor);
        m_Holder->Activate();
    }
    void TearDown() override
    {
        GetRenderManager().RemoveCameraRenderable(&m_Opaque);
        GetRenderManager().RemoveCameraRenderable(&m_Transparent);
        DestroyObjectHighLevel(m_Holder, true);
        g_Camera = nullptr;
        Pool().Cleanup();
        DestroyTemporaryRenderTexturePool();
        RendererSceneFixture::TearDown();
    }
    static TemporaryRenderTexturePool& Pool() { return *GetTemporaryRenderTexturePool(); }
    static ImageFilter Filter(Component* component, bool afterOpaque = false)
    {
        ImageFilter filter;
        filter.component = component;
        filter.callback = &RecordFilter;
        filter.afterOpaque = afterOpaque;
        return filter;
    }
    void ProbeQueues()
    {
        GetRenderManager().AddCameraRenderable(&m_Opaque, 2000);
        GetRenderManager().AddCameraRenderable(&m_Transparent, 3000);
    }

    ScopedRecordingGfxDevice m_Gfx;
    GameObject* m_Holder = nullptr;
    Component* m_First = nullptr;
    Component* m_Second = nullptr;
    Component* m_Third = nullptr;
    TargetProbe m_Opaque, m_Transparent;
};
} // namespace

TEST_F(CameraImageFilterTest, ThreeFiltersRunInComponentOrderThroughTwoPooledTexturesIntoTheScreen)
{
    // Added in reverse: the camera still runs them as their components stand on the GameObject.
    g_Camera->AddImageFilter(Filter(m_Third));
    g_Camera->AddImageFilter(Filter(m_Second));
    g_Camera->AddImageFilter(Filter(m_First));
    ProbeQueues();
    GetRenderManager().RenderCameras();

    ASSERT_EQ(3u, g_Calls.size());
    EXPECT_EQ(m_First, g_Calls[0].component);
    EXPECT_EQ(m_Second, g_Calls[1].component);
    EXPECT_EQ(m_Third, g_Calls[2].component);
    RenderTexture* scene = g_Calls[0].source;
    ASSERT_NE(nullptr, scene) << "the scene was drawn into a pooled texture";
    ASSERT_EQ(1u, m_Opaque.targets.size());
    EXPECT_EQ(scene, m_Opaque.targets[0]) << "the opaque queue draws into the filters' first target";
    EXPECT_EQ(scene, m_Transparent.targets[0]) << "so does the transparent queue, without after-opaque filters";
    RenderTexture* spare = g_Calls[0].destination;
    ASSERT_NE(nullptr, spare);
    EXPECT_NE(scene, spare);
    // scene -> spare -> scene -> screen: two textures in all.
    EXPECT_EQ(spare, g_Calls[1].source);
    EXPECT_EQ(scene, g_Calls[1].destination);
    EXPECT_EQ(scene, g_Calls[2].source);
    EXPECT_EQ(nullptr, g_Calls[2].destination) << "the last filter writes the camera's target, the screen";
    EXPECT_EQ(64, scene->GetWidth());
    EXPECT_EQ(48, scene->GetHeight());
    EXPECT_EQ(0u, Pool().GetTakenCount()) << "every texture is back in the pool by the end of the camera";
    // The scene texture and the spare, and the opaque filters' output target that CheckSupport
    // takes whatever the lists hold.
    EXPECT_EQ(3u, Pool().GetFreeCount());
    EXPECT_EQ(nullptr, g_Camera->GetCurrentTargetTexture()) << "after the render the camera's target is its own";
}

TEST_F(CameraImageFilterTest, AnAfterOpaqueFilterRunsBetweenTheQueuesAndTheTransparentOnesDrawIntoItsOutput)
{
    g_Camera->AddImageFilter(Filter(m_Second));
    g_Camera->AddImageFilter(Filter(m_First, true));
    ProbeQueues();
    GetRenderManager().RenderCameras();

    ASSERT_EQ(2u, g_Calls.size());
    EXPECT_EQ(m_First, g_Calls[0].component) << "the after-opaque filter runs first";
    ASSERT_EQ(1u, m_Opaque.targets.size());
    ASSERT_EQ(1u, m_Transparent.targets.size());
    EXPECT_EQ(m_Opaque.targets[0], g_Calls[0].source);
    EXPECT_EQ(m_Transparent.targets[0], g_Calls[0].destination) << "the transparent queue continues in its output";
    EXPECT_NE(m_Opaque.targets[0], m_Transparent.targets[0]);
    EXPECT_EQ(m_Transparent.targets[0], g_Calls[1].source);
    EXPECT_EQ(nullptr, g_Calls[1].destination);
    EXPECT_EQ(0u, Pool().GetTakenCount());
}

TEST_F(CameraImageFilterTest, OverAHundredFramesEveryFilterTextureGoesBackToThePoolTheSameFrame)
{
    g_Camera->AddImageFilter(Filter(m_First, true));
    g_Camera->AddImageFilter(Filter(m_Second));
    g_Camera->AddImageFilter(Filter(m_Third));
    std::set<RenderTexture*> seen;
    for (int frame = 0; frame < 100; ++frame)
    {
        g_Calls.clear();
        GetRenderManager().RenderCameras();
        Pool().GarbageCollect();
        ASSERT_EQ(3u, g_Calls.size()) << "frame " << frame;
        ASSERT_EQ(0u, Pool().GetTakenCount()) << "frame " << frame;
        for (const FilterCall& call : g_Calls)
        {
            seen.insert(call.source);
            seen.insert(call.destination);
        }
    }
    seen.erase(nullptr);
    EXPECT_LE(seen.size(), 3u) << "the pool lends the same textures frame after frame";
}

TEST_F(CameraImageFilterTest, ARemovedFilterNoLongerRunsAndACameraWithoutFiltersTakesNoTexture)
{
    g_Camera->AddImageFilter(Filter(m_First));
    g_Camera->RemoveImageFilter(m_First, &RecordFilter);
    ProbeQueues();
    GetRenderManager().RenderCameras();
    EXPECT_TRUE(g_Calls.empty());
    ASSERT_EQ(1u, m_Opaque.targets.size());
    EXPECT_EQ(nullptr, m_Opaque.targets[0]) << "without filters the camera draws straight into its target";
    EXPECT_EQ(0u, Pool().GetFreeCount() + Pool().GetTakenCount());
}
