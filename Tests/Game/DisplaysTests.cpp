// The displays on a real headless device: a further screen gets its surface on first use, its
// rendering-resolution request takes effect after its next present, disconnecting it drops it,
// and the main display's present serves a pending screenshot at the render size.
#include "Classes/DisplayManager.h"
#include "Classes/EngineWiring.h"
#include "Classes/MainSurfaceCheck.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScreenManager.h"
#include "Classes/ShellSettings.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformFolders.h"
#include "Tests/Game/BlitCopyShaderSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include "Tests/TestSupport/RequiredDisplay.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

namespace
{
// Filled by RecordConsole while it is the console callback. It is a global because the callback is
// a plain function pointer and cannot carry a test's own state.
std::vector<std::string> g_Console;

void RecordConsole(int, const char* format, va_list arguments)
{
    // A message of 512 characters or more is cut to 511 and still terminated. That is enough here,
    // since the test asks only whether anything was printed and shows the first line.
    char line[512];
    std::vsnprintf(line, sizeof(line), format, arguments);
    g_Console.push_back(line);
}

const uintptr_t kMainScreen = 1;
const uintptr_t kExternalScreen = 2;

class DisplaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This check comes before any setup that needs the display. TearDown still runs after a
        // skip or a failed assertion in here, which is why it asks whether the device is valid
        // before cleaning it up.
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
        InitializeGraphicsCaps();
        // The render size is half the system size on each axis, so a check can tell which of the
        // two was used: 64 x 48 against 128 x 96. The external screen's 320 x 200 matches neither.
        MainSurfaceSettings settings;
        settings.systemWidth = 128;
        settings.systemHeight = 96;
        settings.renderWidth = 64;
        settings.renderHeight = 48;
        SetMainSurfaceSettings(settings);
        ShellScreen main;
        main.id = kMainScreen;
        main.modeWidth = 128;
        main.modeHeight = 96;
        ShellScreen external;
        external.id = kExternalScreen;
        external.modeWidth = 320;
        external.modeHeight = 200;
        DisplayManager::Initialize({main, external});
        ASSERT_TRUE(InitializeGfxDevice());
        CreateScreenManager();
    }

    void TearDown() override
    {
        // The displays, with the surfaces they hold, are released while the graphics device still
        // exists.
        DisplayManager::Release();
        ReleaseScreenManager();
        if (IsGfxDeviceValid())
            CleanupGfxDevice();
        // The screenshot services are global, so they are put back to their defaults and nothing
        // set during one test reaches the next.
        GetScreenshotServices() = ScreenshotServices();
    }
};
} // namespace

TEST_F(DisplaysTest, FurtherDisplayGetsItsSurfaceOnFirstUseAndItsResolutionAfterItsPresent)
{
    DisplayManager& manager = DisplayManager::Instance();
    ASSERT_EQ(2u, manager.GetDisplayCount());
    DisplayConnection* external = manager.GetDisplay(kExternalScreen);
    ASSERT_NE(nullptr, external);
    EXPECT_FALSE(external->HasView());
    // Being registered builds nothing yet. This has to be checked before the queries below, which
    // count as the display's first use.
    EXPECT_EQ(0u, external->GetSurface().systemFB);

    int width = 0, height = 0;
    ASSERT_TRUE(GetDisplaySystemSize(kExternalScreen, &width, &height));
    EXPECT_EQ(320, width);
    EXPECT_EQ(200, height);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    ASSERT_TRUE(GetDisplayRenderingBuffers(kExternalScreen, &color, &depth));
    EXPECT_NE(nullptr, color);
    EXPECT_NE(nullptr, depth);
    EXPECT_NE(external->GetSurface().context, GetMainRenderingSurface()->context) << "a context of its own";

    // The request only marks the surface for recreation. The target stays 320 wide until
    // PresentAllButMain has run, and is then 160 x 100.
    SetDisplayRenderingResolution(kExternalScreen, 160, 100);
    EXPECT_TRUE(external->NeedsRecreateSurface());
    EXPECT_EQ(320u, external->GetSurface().targetW) << "nothing changes before the display's present";
    manager.PresentAllButMain();
    EXPECT_FALSE(external->NeedsRecreateSurface());
    EXPECT_EQ(160u, external->GetSurface().targetW);
    EXPECT_EQ(100u, external->GetSurface().targetH);
    EXPECT_NE(0u, external->GetSurface().targetFB);
    EXPECT_FLOAT_EQ(160.0f, external->GetRequestedRenderingWidth());
    EXPECT_FLOAT_EQ(100.0f, external->GetRequestedRenderingHeight());
    EXPECT_EQ(64u, GetMainRenderingSurface()->targetW) << "the main surface is left alone";
}

TEST_F(DisplaysTest, MainDisplayResolutionGoesToTheScreenManager)
{
    // For the main screen the request is held by the screen manager, and the display's own
    // recreate flag stays clear.
    SetDisplayRenderingResolution(kMainScreen, 32, 24);
    EXPECT_EQ(32, GetScreenManager().GetRequestedWidth());
    EXPECT_EQ(24, GetScreenManager().GetRequestedHeight());
    EXPECT_FALSE(DisplayManager::Instance().GetMainDisplay()->NeedsRecreateSurface());
    EXPECT_EQ(GetMainRenderingSurface(), GetMainDisplaySurface());
}

TEST_F(DisplaysTest, DisconnectingDropsTheDisplayAndItsQueriesAnswerNothing)
{
    int width = 0, height = 0;
    // Using the display first gives it a surface, so the disconnect below drops a display in use
    // and not just a registered one.
    ASSERT_TRUE(GetDisplaySystemSize(kExternalScreen, &width, &height));
    DisplayManager& manager = DisplayManager::Instance();
    manager.ScreenDidDisconnect(kExternalScreen);
    // Disconnecting the main screen is ignored, so one display is left, not zero.
    manager.ScreenDidDisconnect(kMainScreen);
    EXPECT_EQ(1u, manager.GetDisplayCount()) << "the main screen stays";
    EXPECT_FALSE(IsDisplayAvailable(kExternalScreen));
    // A value other than zero is put in first, so the zeros below prove that the failing query
    // writes its outputs.
    width = height = 7;
    EXPECT_FALSE(GetDisplaySystemSize(kExternalScreen, &width, &height));
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    // Any non-null address serves here. It is never dereferenced and only shows that the failing
    // query resets the pointer.
    RenderSurfaceBase* color = reinterpret_cast<RenderSurfaceBase*>(&width);
    EXPECT_FALSE(GetDisplayRenderingBuffers(kExternalScreen, &color, nullptr));
    EXPECT_EQ(nullptr, color);

    ShellScreen again;
    again.id = kExternalScreen;
    again.modeWidth = 64;
    again.modeHeight = 64;
    manager.ScreenDidConnect(again);
    // Connecting an id that is already present adds nothing: the count is 2, not 3.
    manager.ScreenDidConnect(again);
    EXPECT_EQ(2u, manager.GetDisplayCount());
    EXPECT_EQ((std::vector<uintptr_t>{kMainScreen, kExternalScreen}), manager.GetScreens());
}

TEST_F(DisplaysTest, SecondInitializeIsRefusedWithItsMessage)
{
    LogCapture log;
    // An empty list would leave no displays if it were accepted, so the count of 2 shows that the
    // first set was kept.
    DisplayManager::Initialize({});
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "[DisplayManager Initialize] called after creating handler"));
    EXPECT_EQ(2u, DisplayManager::Instance().GetDisplayCount());
}

TEST_F(DisplaysTest, MainPresentServesAPendingScreenshotAtTheRenderSize)
{
    // Declared before the wiring, so the temporary home outlives it.
    TemporaryHome home;
    ASSERT_TRUE(CreateDirectoryRecursive(GetDocumentsDirectory()));
    ScopedEngineWiring wiring;
    RequestScreenshot("shot.png", 0);
    ASSERT_TRUE(IsScreenshotPending());
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    main->Present();
    // The file is read only after this wait, because the screenshot thread may still be writing
    // it.
    WaitForScreenshotThread();
    EXPECT_FALSE(IsScreenshotPending());

    const std::string path = AppendPathName(GetDocumentsDirectory(), "shot.png");
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The PNG header's width and height (big-endian at bytes 16 and 20): the render size, not the
    // 128x96 system size.
    ASSERT_GT(bytes.size(), 24u);
    // Bytes 0, 0, 0, 64 give 64. The highest index read is 23, which the size check above covers.
    const auto readInt = [&bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
    };
    EXPECT_EQ(64u, readInt(16));
    EXPECT_EQ(48u, readInt(20));
}

TEST_F(DisplaysTest, MainResolutionRequestRebuildsTheMainSurfaceAtTheRequestedRenderSize)
{
    ScreenManagerIPhone& screen = static_cast<ScreenManagerIPhone&>(GetScreenManager());
    // The native size equals the render size from SetUp, so the first check finds nothing to
    // recreate.
    screen.SetNativeSize(64, 48);
    screen.SetScreenOrientation(kLandscapeLeft);
    // Held by reference across RecreateSurface, so the later checks also rely on the surface being
    // rebuilt in place.
    const MirelRenderingSurface& surface = *GetMainRenderingSurface();
    EXPECT_FALSE(MainSurfaceNeedsRecreate(surface, CurrentMainSurfaceRequest(false, false)));

    // The request is given as 24 x 32, and Update turns it into 32 x 24 for landscape. Update does
    // not rebuild the surface, so the test does that itself from the request.
    SetDisplayRenderingResolution(kMainScreen, 24, 32);
    screen.Update();
    EXPECT_EQ(32, screen.GetWidth()) << "landscape: the longer side is the width";
    EXPECT_EQ(24, screen.GetHeight());
    const MainSurfaceRequest request = CurrentMainSurfaceRequest(false, false);
    ASSERT_TRUE(MainSurfaceNeedsRecreate(surface, request));
    RenderSurfaceBase* colorBefore = surface.mirelColorBuffer;
    DisplayManager::Instance().GetMainDisplay()->RecreateSurface(request.use32bitColor, request.use24bitDepth,
                                                                 request.msaaSamples, request.renderWidth,
                                                                 request.renderHeight);
    EXPECT_EQ(32u, surface.targetW);
    EXPECT_EQ(24u, surface.targetH);
    EXPECT_EQ(128u, surface.systemW) << "the system buffer keeps the screen's size";
    EXPECT_NE(0u, surface.targetFB);
    EXPECT_EQ(colorBefore, surface.mirelColorBuffer) << "the engine's handle is reused";
    EXPECT_FALSE(MainSurfaceNeedsRecreate(surface, CurrentMainSurfaceRequest(false, false)));
}

TEST_F(DisplaysTest, PresentingAndDiscardingLeaveNoGlError)
{
    // The main surface renders at a lower size, so presenting it blits with the engine's shader.
    Shader* blitCopy = InstallBlitCopyShader();
    ASSERT_NE(nullptr, blitCopy);
    int width = 0, height = 0;
    ASSERT_TRUE(GetDisplaySystemSize(kExternalScreen, &width, &height));
    SetDisplayRenderingResolution(kExternalScreen, 100, 60);
    g_Console.clear();
    SetConsoleOutputCallback(&RecordConsole);
    // The first round presents the external display at its old size and then applies 100 x 60. The
    // second presents the rebuilt surface, so both states are checked for errors.
    DisplayManager::Instance().PresentAll();
    DisplayManager::Instance().PresentAll();
    SetConsoleOutputCallback(nullptr);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(g_Console.empty()) << g_Console.front();
    EXPECT_NE(0u, GetMainRenderingSurface()->targetFB) << "the main surface has a lower render size to discard";
    EXPECT_EQ(100u, DisplayManager::Instance().GetDisplay(kExternalScreen)->GetSurface().targetW);
    DestroySingleObject(blitCopy);
}
