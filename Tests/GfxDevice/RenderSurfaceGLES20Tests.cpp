/*
 * Drives the render surfaces of the OpenGL ES 2.0 device on a real context: colour and depth
 * surfaces are created, bound as a pair, cleared, read back and destroyed. The shell's own surface
 * is covered too, both wrapped as engine surfaces and rebuilt at a lower render size. Many tests
 * compare two views of one state, the surfaces the device holds as active and the framebuffer name
 * GL reports. A bound surface should be left through SetRenderTargets before it is destroyed,
 * since destroying an active one logs an error. Log and console text is caught by objects that
 * live for one scope.
 */
#include "GLCallRecorder.h"
#include "GLES20DeviceFixture.h"

#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
std::string g_Console;

// Appends each formatted message to g_Console, cut to 1023 characters, so a test can compare
// everything printed since the last clear.
void CaptureConsole(int, const char* format, va_list arguments)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    g_Console += buffer;
}

// Ties the console callback to a scope. The string is emptied before the callback is installed, so
// only text printed during the capture is seen, and the destructor detaches it even when an
// assertion leaves the test early.
struct ConsoleCapture
{
    ConsoleCapture()
    {
        g_Console.clear();
        SetConsoleOutputCallback(&CaptureConsole);
    }
    ~ConsoleCapture() { SetConsoleOutputCallback(nullptr); }
};
} // namespace

using GLES20RenderSurfaces = GLES20DeviceTest;

TEST_F(GLES20RenderSurfaces, RenderTextureBindsClearsAndReadsBack)
{
    const TextureID texture = GfxDevice::CreateTextureID();
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(texture, 16, 8, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 8, 1, kDepthFormat24, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // The counter may already have moved while the device started, so the checks compare against
    // this value and not against zero.
    const int switchesBefore = m_Device->GetFrameStats().GetDraw().renderTargetSwitches;

    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(m_Device->GetFrameStats().GetDraw().renderTargetSwitches, switchesBefore + 1);
    m_Device->SetRenderTargets(1, &color, depth, 0, -1); // same binding: no switch
    EXPECT_EQ(m_Device->GetFrameStats().GetDraw().renderTargetSwitches, switchesBefore + 1);

    m_Device->SetViewport(0, 0, 16, 8);
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, orange, 1.0f, 0);
    // The far corner of the 16 by 8 surface, so the clear has to have reached its full width and
    // height.
    const std::array<uint8_t, 4> inside = ReadPixel(15, 7);
    EXPECT_EQ(inside[0], 255);
    // 0.5 times 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(inside[1], 128, 1);
    EXPECT_EQ(inside[2], 0);

    int width = 0, height = 0;
    m_Device->GetRenderSurfaceSize(color, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);

    // Back to the shell's buffer, which kept its own contents.
    const float blue[4] = {0, 0, 1, 1};
    // Zero colour surfaces with null handles select the shell's back buffer.
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    m_Device->Clear(kGfxClearColor, blue, 1.0f, 0);
    EXPECT_EQ(ReadPixel(0, 0)[2], 255);
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    // Red is still 255. Had the blue clear reached the texture, this would read 0.
    EXPECT_EQ(ReadPixel(0, 0)[0], 255);

    // Leaves the pair first, so that destroying the two surfaces does not count as destroying an
    // active target.
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    m_Device->DestroyRenderSurface(color); // deletes its texture too
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(GLES20RenderSurfaces, IncompleteFramebufferIsReportedAndTheBackBufferBound)
{
    // A colour surface on a luminance texture, which cannot be rendered to.
    GLuint undefined = 0;
    GLES2().glGenTextures(1, &undefined);
    GLES2().glBindTexture(GL_TEXTURE_2D, undefined);
    GLES2().glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 4, 4, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    // This record lives on the stack and was not created by the device, so it must not go to
    // DestroyRenderSurface. The texture name is deleted by hand at the end.
    RenderColorSurfaceGLES20 broken;
    broken.colorSurface = true;
    broken.textureID = undefined;
    // The size agrees with the texture and the depth surface, so the luminance format alone makes
    // the framebuffer incomplete.
    broken.width = broken.height = 4;
    RenderSurfaceHandle color = &broken;
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 4, 4, 1, kDepthFormat16, 0);
    LogCapture log;
    // The failed bind has three visible results: one error, no active colour surface, and the
    // system framebuffer bound in GL.
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_TRUE(log.ExactlyOneError("incomplete"));
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), nullptr);
    // Starts at -1, which is no framebuffer name glGenFramebuffers would give, so a query that
    // writes nothing does not pass.
    GLint bound = -1;
    GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), GetMainRenderingSurface()->systemFB);
    m_Device->DestroyRenderSurface(depth);
    GLES2().glDeleteTextures(1, &undefined);
}

TEST_F(GLES20RenderSurfaces, ColourWithoutDepthIsReportedNotSilentlyRedirected)
{
    const TextureID texture = GfxDevice::CreateTextureID();
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(texture, 8, 8, 1, kTexDim2D, kRTFormatARGB32, 0);
    LogCapture log;
    // This device refuses a colour surface without a depth record, while the ES 1.1 device accepts
    // the same call and renders without depth. The two must not be made alike by accident.
    m_Device->SetRenderTargets(1, &color, nullptr, 0, -1);
    EXPECT_TRUE(log.ExactlyOneError("without a depth surface"));
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), nullptr);
    m_Device->DestroyRenderSurface(color);
}

TEST_F(GLES20RenderSurfaces, UnsupportedFormatGivesNoSurface)
{
    LogCapture log;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(0, 8, 8, 1, kTexDim2D, 8, 0), nullptr);
    EXPECT_EQ(m_Device->CreateRenderColorSurface(0, 8, 8, 1, kTexDim2D, 99, 0), nullptr);
    // Each refusal logs an error of its own, hence two for the two formats.
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "not supported"), 2u);
}

TEST_F(GLES20RenderSurfaces, ShellBuffersAreWrappedAsEngineSurfaces)
{
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    ASSERT_NE(surface, nullptr);
    // Zero stands for no separate target: rendering goes straight into the system framebuffer.
    EXPECT_EQ(surface->targetFB, 0u); // render size = system size
    EXPECT_EQ(surface->targetW, 64u);
    EXPECT_EQ(surface->colorFormat, static_cast<uint32_t>(GL_RGBA8_OES));
    EXPECT_EQ(surface->depthFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT24_OES));
    // The surface stores plain handles. The casts rely on the ES 2.0 device having filled them
    // with its own record types.
    const RenderColorSurfaceGLES20* color = static_cast<const RenderColorSurfaceGLES20*>(surface->mirelColorBuffer);
    const RenderDepthSurfaceGLES20* depth = static_cast<const RenderDepthSurfaceGLES20*>(surface->mirelDepthBuffer);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // The wrapper carries the shell's renderbuffer name and makes no second buffer.
    EXPECT_EQ(color->renderBuffer, surface->systemColorRB);
    EXPECT_EQ(color->format, kRTFormatARGB32);
    EXPECT_EQ(color->width, 64);
    EXPECT_EQ(depth->renderBuffer, surface->depthRB);
    EXPECT_EQ(depth->depthFormat, kDepthFormat24);
    EXPECT_EQ(GLES2().glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(GLES20RenderSurfaces, LowerRenderSizeRendersIntoATargetTexture)
{
    MirelRenderingSurface& surface = *GetMainRenderingSurface();
    // The render size of 32 by 16 differs from the system size of 64 by 64, so a framebuffer with
    // a colour texture of its own is made.
    RecreateSurface(surface, true, false, 0, 64, 64, 32, 16);
    EXPECT_NE(surface.targetFB, 0u);
    EXPECT_NE(surface.targetColorRT, 0u);
    EXPECT_EQ(surface.targetW, 32u);
    EXPECT_EQ(surface.targetH, 16u);
    EXPECT_EQ(surface.depthFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT16));
    // The engine's colour surface has to follow the rebuild and point at the new texture, or the
    // engine would keep drawing into the old buffer.
    EXPECT_EQ(static_cast<const RenderColorSurfaceGLES20*>(surface.mirelColorBuffer)->textureID, surface.targetColorRT);
    // Has to come before the status check, which looks only at the framebuffer bound at that
    // moment.
    BindFrameFramebuffer(surface);
    EXPECT_EQ(GLES2().glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // A render size of zero means the system size, so the separate target goes away and the width
    // returns to 64.
    RecreateSurface(surface, true, false, 0, 64, 64, 0, 0);
    EXPECT_EQ(surface.targetFB, 0u);
    EXPECT_EQ(surface.targetW, 64u);
}

TEST_F(GLES20RenderSurfaces, FailedGLCallPrintsTheShellLine)
{
    ConsoleCapture console;
    GLES2().glEnable(0x1234); // not a capability: GL_INVALID_ENUM
    // GL holds an error until it is read. This call reads and clears it, so the second call below
    // returns 0 and prints nothing.
    EXPECT_EQ(CheckGlError("Surface.mm", 42), static_cast<uint32_t>(GL_INVALID_ENUM));
    EXPECT_EQ(g_Console, "OpenGLES error 0x0500 in Surface.mm:42\n");
    g_Console.clear();
    EXPECT_EQ(CheckGlError("Surface.mm", 43), 0u);
    EXPECT_EQ(g_Console, "");
}

TEST_F(GLES20RenderSurfaces, SurfacesOfOneSizeShareAFramebufferObject)
{
    auto bound = [] {
        GLint name = 0;
        GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
        return name;
    };
    RenderSurfaceHandle a = m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 256, 256, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle b = m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 256, 256, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle c = m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 256, 128, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 256, 256, 1, kDepthFormat16, 0);
    m_Device->SetRenderTargets(1, &a, depth, 0, -1);
    const GLint first = bound();
    // Same size as the surface before, so the framebuffer object is kept and only its colour
    // attachment changes.
    m_Device->SetRenderTargets(1, &b, depth, 0, -1);
    EXPECT_EQ(bound(), first);
    m_Device->SetRenderTargets(1, &c, depth, 0, -1);
    EXPECT_NE(bound(), first);

    // A depth-format colour surface carries an RGBA4 renderbuffer of its size.
    RenderSurfaceHandle depthColor = m_Device->CreateRenderColorSurface(0, 32, 16, 1, kTexDim2D, kRTFormatDepth, 0);
    ASSERT_NE(depthColor->renderBuffer, 0u);
    // Created after all the surfaces, so the counts cover only the teardown.
    GLCallRecorder recorder;
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    // The loop goes over pointers because DestroyRenderSurface sets the caller's handle to null;
    // with copies, the variables would keep stale handles.
    for (RenderSurfaceHandle* surface : {&a, &b, &c, &depth, &depthColor})
        m_Device->DestroyRenderSurface(*surface);
    // The three textures belong to a, b and c. The two renderbuffers belong to the depth surface
    // and to depthColor, which was created with texture ID 0 and has no texture to delete.
    EXPECT_EQ(recorder.Count("glDeleteTextures"), 3u);
    EXPECT_EQ(recorder.Count("glDeleteRenderbuffers"), 2u);
}

TEST_F(GLES20RenderSurfaces, DestroyingTheActiveTargetWarnsAndReturnsToTheBackBuffer)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 8, 8, 1, kDepthFormat16, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    {
        LogCapture log;
        m_Device->DestroyRenderSurface(color);
        EXPECT_TRUE(log.ExactlyOneError("RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    // The handle is passed by reference and cleared, so the caller cannot use the destroyed
    // surface again.
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), nullptr);
    GLint bound = -1;
    GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), GetMainRenderingSurface()->systemFB);
    // Destroying the colour surface only unbinds its depth partner, which still has to be
    // destroyed by itself.
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(GLES20RenderSurfaces, GrabCopiesTheCurrentTargetIntoTheTexture)
{
    const float green[4] = {0, 1, 0, 1};
    // No render target is set, so this fills the back buffer, the source of the grab.
    m_Device->Clear(kGfxClearColor, green, 1.0f, 0);
    const TextureID texture = GfxDevice::CreateTextureID();
    RenderSurfaceHandle grab = m_Device->CreateRenderColorSurface(texture, 8, 8, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 8, 8, 1, kDepthFormat16, 0);
    // Reads whatever target is current, so it has to run before the texture itself is bound. The
    // area starts at 4, 4 and is 8 by 8, the size of the texture.
    m_Device->GrabIntoRenderTexture(grab, depth, 4, 4, 8, 8);
    // Read the texture back through a render target built on it.
    m_Device->SetRenderTargets(1, &grab, depth, 0, -1);
    // The far corner of the copy, so a grab that fills only part of the texture is noticed.
    const std::array<uint8_t, 4> pixel = ReadPixel(7, 7);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    m_Device->DestroyRenderSurface(grab);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(GLES20RenderSurfaces, ShellTextureNamesNeverCollideWithEngineTextureIDs)
{
    // Engine textures bind their IDs as names; a rebuilt lower-resolution target must not take
    // the name of the next engine texture.
    for (int i = 0; i < 4; ++i)
        m_Device->SetTexture(0, 0, 0, GfxDevice::CreateTextureID(), kTexDim2D, 0.0f);
    MirelRenderingSurface& surface = *GetMainRenderingSurface();
    RecreateSurface(surface, true, true, 0, 64, 64, 32, 32);
    ASSERT_NE(surface.targetColorRT, 0u);
    const TextureID next = GfxDevice::CreateTextureID();
    EXPECT_NE(static_cast<uint32_t>(next), surface.targetColorRT);
    // The target was made before this ID was drawn. With names taken from one rising sequence, its
    // name has to be the lower one.
    EXPECT_LT(surface.targetColorRT, static_cast<uint32_t>(next));
    // Goes back to the system size, so the low-resolution target does not outlive the test.
    RecreateSurface(surface, true, true, 0, 64, 64, 0, 0);
}
