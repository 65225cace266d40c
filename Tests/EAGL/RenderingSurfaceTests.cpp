// The rendering surfaces without a graphics device: the layer builds, rebinds and releases them on
// its own, and calls the hooks a device installs at the moments the device relies on.
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Drives the main rendering surface through creation, rebuild and release, with recording
// functions in the place of a graphics device. The recorders share one global log, because the
// hooks are plain function pointers and carry no context of their own; SetUp empties it before a
// test body runs. A test chooses the surface settings and, where it wants them, the hooks before
// it creates the surface. TearDown destroys the surface while the hooks are still installed, then
// resets hooks and settings for the next test.
struct HookLog
{
    int created = 0;
    int destroyed = 0;
    std::vector<uint32_t> boundFramebuffers;
    // Far above the small numbers GL usually hands out, so a 9000 on the surface points to the
    // hook and not to glGenTextures.
    uint32_t nextTextureName = 9000;
};
HookLog g_Log;
// Marker addresses that are only compared here and never dereferenced.
RenderSurfaceBase* const kColorHandle = reinterpret_cast<RenderSurfaceBase*>(0x10);
RenderSurfaceBase* const kDepthHandle = reinterpret_cast<RenderSurfaceBase*>(0x20);

void RecordCreated(MirelRenderingSurface& surface)
{
    ++g_Log.created;
    surface.mirelColorBuffer = kColorHandle;
    surface.mirelDepthBuffer = kDepthHandle;
}

void RecordDestroyed(MirelRenderingSurface& surface)
{
    // The handles are left as they are, so the null found after the release has to come from the
    // surface layer itself.
    ++g_Log.destroyed;
    EXPECT_EQ(surface.mirelColorBuffer, kColorHandle);
    EXPECT_NE(surface.context, nullptr) << "the handles go while the surface still knows its context";
}

uint32_t NextTextureName()
{
    // Post-increment: the first request gets 9000, the next one 9001.
    return g_Log.nextTextureName++;
}

void RecordBound(uint32_t framebuffer)
{
    g_Log.boundFramebuffers.push_back(framebuffer);
}

class RenderingSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
        g_Log = HookLog();
    }

    void TearDown() override
    {
        // Two tests have destroyed the surface themselves by now, so this call must also work when
        // none is left.
        DestroyMainRenderingSurface();
        SetRenderingSurfaceHooks(RenderingSurfaceHooks());
        SetMainSurfaceSettings(MainSurfaceSettings());
    }

    static void UseSettings(int api, int systemW, int systemH, int renderW, int renderH)
    {
        MainSurfaceSettings settings;
        settings.api = api;
        settings.systemWidth = systemW;
        settings.systemHeight = systemH;
        settings.renderWidth = renderW;
        settings.renderHeight = renderH;
        SetMainSurfaceSettings(settings);
    }
};
} // namespace

TEST_F(RenderingSurfaceTest, MainSurfaceWithALowerRenderSizeNeedsNoDevice)
{
    // The render size is half the system size in both directions, which is what calls for a
    // separate target framebuffer.
    UseSettings(2, 64, 32, 32, 16);
    ASSERT_TRUE(CreateMainRenderingSurface());
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->systemW, 64u);
    EXPECT_EQ(surface->targetW, 32u);
    EXPECT_EQ(surface->targetH, 16u);
    EXPECT_NE(surface->targetFB, 0u);
    EXPECT_NE(surface->targetColorRT, 0u) << "a name of GL's own without a device";
    EXPECT_EQ(surface->mirelColorBuffer, nullptr);
    EXPECT_TRUE(surface->allowScreenshot);
    GLint bound = 0;
    // Creation alone must leave the target bound; the test binds nothing itself.
    GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(uint32_t(bound), surface->targetFB);
    EXPECT_EQ(GLES2().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    DestroyMainRenderingSurface();
    EXPECT_EQ(GetMainRenderingSurface(), nullptr);
    // The record can still be read after the release, when the pointer getter already answers
    // null.
    EXPECT_EQ(GetMainRenderingSurfaceRecord().systemFB, 0u);
}

TEST_F(RenderingSurfaceTest, HooksWrapEveryRebuildAndReleaseTheHandlesOnce)
{
    RenderingSurfaceHooks hooks;
    hooks.createEngineBufferHandles = &RecordCreated;
    hooks.destroyEngineBufferHandles = &RecordDestroyed;
    hooks.newTextureName = &NextTextureName;
    hooks.frameFramebufferBound = &RecordBound;
    SetRenderingSurfaceHooks(hooks);
    UseSettings(2, 64, 64, 32, 32);
    ASSERT_TRUE(CreateMainRenderingSurface());
    MirelRenderingSurface& surface = *GetMainRenderingSurface();
    // Built at the system size, then at the render size: both builds wrap the buffers.
    EXPECT_EQ(g_Log.created, 2);
    EXPECT_EQ(surface.targetColorRT, 9000u) << "the target texture's name comes from the device's counter";
    EXPECT_EQ(surface.mirelColorBuffer, kColorHandle);
    ASSERT_FALSE(g_Log.boundFramebuffers.empty());
    EXPECT_EQ(g_Log.boundFramebuffers.back(), surface.targetFB);

    // A rebuild with nothing changed wraps nothing; back at the system size the frame renders into
    // the system framebuffer and the device hears of it.
    RecreateSurface(surface, true, true, 0, 64, 64, 32, 32);
    EXPECT_EQ(g_Log.created, 2);
    // A render size of 0 by 0 means no separate target.
    RecreateSurface(surface, true, true, 0, 64, 64, 0, 0);
    EXPECT_EQ(g_Log.created, 3);
    EXPECT_EQ(surface.targetFB, 0u);
    BindFrameFramebuffer(surface);
    EXPECT_EQ(g_Log.boundFramebuffers.back(), surface.systemFB);

    DestroyMainRenderingSurface();
    // Three creations but one destruction: the rebuilds do not go through the destroy hook, only
    // the final release does.
    EXPECT_EQ(g_Log.destroyed, 1);
    EXPECT_EQ(GetMainRenderingSurfaceRecord().mirelColorBuffer, nullptr);
}

TEST_F(RenderingSurfaceTest, RefusesAnUnknownApiAndASecondMainSurface)
{
    {
        // This capture ends with the block, before the valid creation and the second capture
        // begin.
        LogCapture log;
        UseSettings(3, 16, 16, 0, 0);
        EXPECT_FALSE(CreateMainRenderingSurface());
        EXPECT_EQ(GetMainRenderingSurface(), nullptr);
        EXPECT_TRUE(log.ExactlyOneError("unknown graphics API 3"));
    }
    UseSettings(2, 16, 16, 0, 0);
    ASSERT_TRUE(CreateMainRenderingSurface());
    // Started after the successful creation, so only the refusal is counted.
    LogCapture log;
    EXPECT_FALSE(CreateMainRenderingSurface());
    EXPECT_NE(GetMainRenderingSurface(), nullptr) << "the first surface stays";
    EXPECT_TRUE(log.ExactlyOneError("the main rendering surface exists already"));
}
