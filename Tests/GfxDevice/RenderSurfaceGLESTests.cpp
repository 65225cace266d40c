// Render targets of the OpenGL ES 1.1 device through GL_OES_framebuffer_object: bind, clear, read
// back, return to the back buffer, and what happens to surfaces that are destroyed while bound.
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GLES1DeviceFixture.h"
#include "Tests/TestSupport/LogCapture.h"

// Adds helpers for square surfaces to the ES 1.1 fixture. Surfaces made here are entered in the
// fixture's m_Surfaces list, so a test that destroys one itself has to take it out with Forget
// first, or the list would hold a dead handle.
class RenderSurfaceGLESTest : public GLES1DeviceTest
{
protected:
    // Each call draws a new texture ID, so two surfaces never share a texture. A refused format
    // returns null and is not entered in the list, which lets the tests for unsupported formats
    // use this helper too.
    RenderSurfaceHandle MakeColor(int size, int format = 0, uint32_t flags = 0)
    {
        RenderSurfaceHandle surface =
            m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), size, size, 1, kTexDim2D, format, flags);
        if (surface != nullptr)
            m_Surfaces.push_back(surface);
        return surface;
    }
    // Gives 24-bit depth. The size has to equal that of the colour surface it is bound with, or
    // the framebuffer is incomplete.
    RenderSurfaceHandle MakeDepth(int size)
    {
        RenderSurfaceHandle surface = m_Device->CreateRenderDepthSurface(0, size, size, 1, kDepthFormat24, 0);
        if (surface != nullptr)
            m_Surfaces.push_back(surface);
        return surface;
    }
    // Finds the entry by the value of the handle, so it has to be called while the handle is still
    // set; DestroyRenderSurface clears it.
    void Forget(RenderSurfaceHandle surface)
    {
        m_Surfaces.erase(std::remove(m_Surfaces.begin(), m_Surfaces.end(), surface), m_Surfaces.end());
    }
    // Asks GL and not the device, so a test can notice when the device's record and the real
    // binding differ.
    static GLint BoundFramebuffer()
    {
        GLint bound = -1;
        GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        return bound;
    }
};

TEST_F(RenderSurfaceGLESTest, RenderTargetsBindClearAndReadBack)
{
    // Read at the start instead of taking it to be 0, since the fixture may render into a
    // framebuffer object of its own.
    const GLint backBuffer = BoundFramebuffer();
    struct Case
    {
        int format;
        int r, g, b;
        // The largest allowed distance per channel, about half a step of the format. Five bits
        // step by 255/31, about 8.2, so half a step is within 5; four bits step by 17, so half a
        // step is within 9.
        int tolerance;
    };
    // 565 and 4444 keep fewer bits: their read-back rounds.
    const Case cases[] = {{0, 51, 102, 204, 1}, {4, 51, 102, 204, 5}, {5, 51, 102, 204, 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // Formats the driver does not offer are passed over without failing, as 565 and 4444
        // depend on the context.
        if (!GetGraphicsCaps().supportsRenderTextureFormat[c.format])
            continue;
        RenderSurfaceHandle color = MakeColor(16, c.format);
        RenderSurfaceHandle depth = MakeDepth(16);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        m_Device->SetRenderTargets(1, &color, depth, 0, 0);
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), depth);
        EXPECT_NE(BoundFramebuffer(), backBuffer);
        EXPECT_EQ(GLES2().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
        m_Device->SetViewport(0, 0, 16, 16);
        // Turns the expected bytes into the 0 to 1 range, so the read-back can be compared with
        // the same numbers.
        const float clear[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
        m_Device->Clear(kGfxClearAll, clear, 1.0f, 0);
        const std::array<uint8_t, 4> pixel = ReadPixel(15, 15);
        EXPECT_NEAR(pixel[0], c.r, c.tolerance);
        EXPECT_NEAR(pixel[1], c.g, c.tolerance);
        EXPECT_NEAR(pixel[2], c.b, c.tolerance);
        // Follows the colour surface that is bound, so it has to be asked before the targets are
        // left below.
        EXPECT_EQ(m_Device->GetDefaultRTFormat(), c.format);

        m_Device->SetRenderTargets(0, nullptr, nullptr, 0, 0);
        EXPECT_EQ(BoundFramebuffer(), backBuffer);
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), nullptr);
    }
}

TEST_F(RenderSurfaceGLESTest, BindingTheSameSurfacesTwiceMakesNoGLCall)
{
    RenderSurfaceHandle color = MakeColor(8);
    RenderSurfaceHandle depth = MakeDepth(8);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    const int switches = m_Device->GetFrameStats().GetDraw().renderTargetSwitches;
    // Starts after the first bind, which does need GL calls. The second bind is answered from the
    // device's own record of active surfaces and must reach neither GL nor the switch counter.
    GLCallRecorder recorder;
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(recorder.Count(), 0u) << recorder.Names();
    EXPECT_EQ(m_Device->GetFrameStats().GetDraw().renderTargetSwitches, switches);
}

// A colour surface without a depth record renders into the colour surface (without depth) rather
// than silently into the back buffer.
TEST_F(RenderSurfaceGLESTest, ColourWithoutDepthStillRendersIntoTheSurface)
{
    const GLint backBuffer = BoundFramebuffer();
    RenderSurfaceHandle color = MakeColor(8);
    m_Device->SetRenderTargets(1, &color, nullptr, 0, 0);
    // Both views are checked: GL must have left the back buffer and the device must name the
    // colour surface as active.
    EXPECT_NE(BoundFramebuffer(), backBuffer);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
    const float green[4] = {0, 1, 0, 1};
    m_Device->SetViewport(0, 0, 8, 8);
    m_Device->Clear(kGfxClearColor, green, 1.0f, 0);
    // Reads the green channel from the surface that is still bound, which shows that a clear works
    // without a depth attachment.
    EXPECT_EQ(ReadPixel(3, 3)[1], 255);
}

// An incomplete framebuffer is reported and the back buffer bound, instead of rendering into
// nothing while claiming success.
TEST_F(RenderSurfaceGLESTest, IncompleteFramebufferFallsBackToTheBackBuffer)
{
    const GLint backBuffer = BoundFramebuffer();
    RenderSurfaceHandle color = MakeColor(8);
    // 16 by 16 against a colour surface of 8 by 8. GL_OES_framebuffer_object asks for attachments
    // of equal size, so the pair is incomplete.
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, kDepthFormat16, 0);
    // Made without MakeDepth, so it has to be entered in the list by hand.
    m_Surfaces.push_back(depth);
    LogCapture log;
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "framebuffer incomplete"), 1u);
    EXPECT_EQ(BoundFramebuffer(), backBuffer);
    // The device must forget the refused surface as well; otherwise a later bind of the same pair
    // could be taken for one already in place.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), nullptr);
}

TEST_F(RenderSurfaceGLESTest, DestroyingTheActiveTargetReturnsToTheBackBuffer)
{
    const GLint backBuffer = BoundFramebuffer();
    RenderSurfaceHandle color = MakeColor(8);
    RenderSurfaceHandle depth = MakeDepth(8);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    // Comes before the destroy, which sets color to null and would leave nothing to search the
    // list for.
    Forget(color);
    LogCapture log;
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError),
                                "RenderTexture warning: Destroying active render texture. Switching to main context."),
              1u);
    EXPECT_EQ(BoundFramebuffer(), backBuffer);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), nullptr);
    // The depth surface still exists, but it is no longer active: the pair is left as a whole.
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), nullptr);
}

TEST_F(RenderSurfaceGLESTest, UnsupportedFormatsGiveNoSurface)
{
    LogCapture log;
    EXPECT_EQ(MakeColor(8, 2), nullptr); // half float: not renderable on ES 1.1
    EXPECT_EQ(MakeColor(8, 1), nullptr); // depth render textures: none here
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "not supported"), 2u);
}

// Rendering into a texture, then drawing with that texture, carries the colour over; the mipmapped
// flag regenerates the chain when the target is left.
TEST_F(RenderSurfaceGLESTest, RenderedTextureIsSampledAfterwards)
{
    // The mipmap flag makes the levels below the first depend on what is rendered, so they have to
    // be rebuilt after rendering.
    RenderSurfaceHandle source = MakeColor(8, 0, kSurfaceCreateMipmap);
    RenderSurfaceHandle depth = MakeDepth(8);
    m_Device->SetRenderTargets(1, &source, depth, 0, 0);
    m_Device->SetViewport(0, 0, 8, 8);
    const float orange[4] = {1, 0.5f, 0, 1};
    m_Device->Clear(kGfxClearAll, orange, 1.0f, 0);

    // Created after the clear, so that what it counts comes from leaving the target.
    GLCallRecorder recorder;
    // Binding another target is what leaves the source, and that triggers the single mipmap
    // generation expected below.
    BindTarget(8);
    EXPECT_EQ(recorder.Count("glGenerateMipmapOES"), 1u);
    const float black[4] = {0, 0, 0, 1};
    // A black background, so orange in the read-back can only come from the texture.
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    m_Device->SetTexture(0, 0, 0, static_cast<TextureID>(source->textureID), kTexDim2D, 0.0f);
    // Nearest filtering takes one texel unblended, so the colour can be compared almost exactly.
    m_Device->SetTextureParams(static_cast<TextureID>(source->textureID), kTexDim2D, kTexFilterNearest, kTexWrapClamp,
                               1, false);
    // White leaves the texture colour unchanged when the two are multiplied.
    const float white[4] = {1, 1, 1, 1};
    m_Device->SetColor(white);
    DrawQuad();
    const std::array<uint8_t, 4> pixel = ReadPixel(4, 4);
    EXPECT_EQ(pixel[0], 255);
    // The clear value 0.5 becomes 127 or 128, as in the rendered texture.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
}

TEST_F(RenderSurfaceGLESTest, GrabCopiesTheCurrentTargetIntoATexture)
{
    BindTarget(8);
    const float blue[4] = {0, 0, 1, 1};
    m_Device->Clear(kGfxClearAll, blue, 1.0f, 0);
    // Creating the surface leaves the current target bound, so the grab still reads the blue one.
    RenderSurfaceHandle grabbed = MakeColor(8);
    // A null depth handle is enough here, as only colour is copied.
    m_Device->GrabIntoRenderTexture(grabbed, nullptr, 0, 0, 8, 8);

    const float black[4] = {0, 0, 0, 1};
    // Wipes the blue from the target after the grab. The blue read at the end has therefore passed
    // through the texture and is not left over from the first clear.
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    m_Device->SetTexture(0, 0, 0, static_cast<TextureID>(grabbed->textureID), kTexDim2D, 0.0f);
    m_Device->SetTextureParams(static_cast<TextureID>(grabbed->textureID), kTexDim2D, kTexFilterNearest,
                               kTexWrapClamp, 1, false);
    const float white[4] = {1, 1, 1, 1};
    m_Device->SetColor(white);
    DrawQuad();
    EXPECT_EQ(ReadPixel(4, 4)[2], 255);
}
