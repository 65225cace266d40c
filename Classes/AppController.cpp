#include "Classes/AppController.h"

#include "Classes/ActivityIndicator.h"

#include "Classes/DisplayLinkFrameInterval.h"
#include "Classes/DisplayManager.h"
#include "Classes/EngineWiring.h"
#include "Classes/FixedFrameClock.h"
#include "Classes/GraphicsFrameSteps.h"
#include "Classes/FrameTrace.h"
#include "Classes/AlertOverlay.h"
#include "Classes/LayoutReport.h"
#include "Classes/MainSurfaceCheck.h"
#include "Classes/NativeAlertPlugin.h"
#include "Classes/NativeMessageDelivery.h"
#include "Classes/NativeMessageScriptReceiver.h"
#include "Classes/OsVersionFlags.h"
#include "Classes/PluginEntryPoints.h"
#include "Classes/PresentedFrame.h"
#include "Classes/RenderingFrameSteps.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ShellInput.h"
#include "Classes/ShellSettings.h"
#include "Classes/ViewHierarchy.h"
#include "Game/GameAOT.h"
#include "Plugins/PluginsAOT.h"
#include "Platform/EAGL/DiscardedPixels.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Platform/EAGL/WindowPresent.h"
#include "Platform/Input/InputLayer.h"
#include "Platform/Media/MediaHost.h"
#include "Platform/Shell/DeviceInfo.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/NativeAlerts.h"
#include "Platform/Shell/FilePlayerPrefsStore.h"
#include "Platform/Shell/FrameTimer.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/ScriptingRandom.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ManagedFinalizerSync.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Scripting/ScriptingLivenessMarker.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <climits>
#include <stdlib.h>

namespace
{
const int kMaxScreenshots = 5;

struct ShellState
{
    AppOptions options;
    ShellWindow window;
    FrameTimer displayLink;
    std::unique_ptr<FilePlayerPrefsStore> preferences;
    bool applicationPaused = false;
    bool runLoopPrepared = false;
    bool recreatingSurface = false;
    bool mainSurfaceCreated = false;
    bool viewResized = false;          // the window's size changed since the last surface check
    bool multisampleExtension = false; // found by DetectGlExtensions
    bool ticking = false; // inside the display link's ticks (not the two frames before them)
    int tick = 0;         // display-link ticks so far
    int shellFrames = 0;  // frames the shell started (Repaint), paused ones included
    int playerFrames = 0; // player loops run, the extra ones of a rebuilt surface or a turn included
    bool turning = false; // drawing the frames of a turn, after the tick's own frame
    int ticksWithoutPixels = 0; // MIREL_DRAW_SHOTS_ONLY: the ticks whose pixels were discarded
    int presented = 0;    // frames presented to the main display
    int shotsWritten = 0;
    int windowPath = 0; // how the first shown frame reached the window: 0 not yet, 1 GL surface, 2 pixels
    // MIREL_FRAME_STATS: one line per player frame with its time by kind and its draws, for the
    // frame benchmarks and for whoever follows a run; null when not asked for.
    FILE* frameStats = nullptr;
    FrameTimeCounters presentedCounters{}; // what the frame's present saw, before it was zeroed
    int presentedDraws = 0;
    bool presentedShot = false;
    long long pacingWaitNs = 0; // the display link's wait before the tick's frame; 0 when it did not wait
    // The splash as shown (RGBA, bottom row first) and its spinner: style -1 while none turns.
    std::vector<uint8_t> splashPixels;
    int splashWidth = 0, splashHeight = 0;
    int spinnerStyle = -1;
    long long spinnerStartNs = 0, spinnerDrawnNs = 0;
};
ShellState* g_Shell = nullptr;

void Line(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// A start that fails part-way leaves threads running: the procedural worker the wiring starts,
// and the managed runtime's own once the runtime is up. Static destructors must not run under them
// (a worker still starting takes its allocator from the memory manager they tear down), and nothing
// a failed start made needs saving: the process ends without them, once its output is flushed.
[[noreturn]] void FailEngineStart(const char* message)
{
    PrintfConsole("%s", message);
    std::fflush(nullptr);
    std::_Exit(1);
}

int EnvironmentInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 100000000)
    {
        ErrorString(std::string("AppOptionsFromEnvironment: ") + name + " is not a frame count: '" + text + "'");
        return fallback;
    }
    return int(value);
}

// ---- the present ----------------------------------------------------------------------------

void WriteScreenshot(const Image& image)
{
    ShellState& shell = *g_Shell;
    std::string path;
    if (WriteFramePNG(image, shell.options.shotsFolder, shell.tick, path))
        ++shell.shotsWritten;
}

// A windowed run shows the frame by copying it into the window's own surface: the contexts are
// pbuffers, so the window is fed from the read-back.
void ShowInWindow(const Image& image)
{
    g_Shell->window.ShowPixels(image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetRowBytes());
}

// The main display's way of showing a frame: into the window's EGL surface when there is one,
// else read back (screenshots of an offscreen run, or SDL's software buffer of the window).
void ShowMainFrame()
{
    ShellState& shell = *g_Shell;
    const int frames = shell.options.maxFrames;
    // A tick's screenshot is of its own frame, not of a turn's drawn after it.
    const bool shot = shell.ticking && !shell.turning && shell.options.offscreen && frames > 0 &&
                      IsScreenshotFrame(shell.tick, frames, shell.options.shotInterval);
    shell.presentedShot = shot;
    // A tap on a named control in the next frame presses it where this frame shows it.
    const bool tapsNeedControls = ShellTapsDueBy(shell.playerFrames + 1);
    bool layoutTaken = false;
    std::vector<LayoutReportItem> layout;
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    const bool shownInWindow = !shell.options.offscreen && surface && PresentSurfaceToWindow(*surface);
    if (!shell.options.offscreen && shell.windowPath == 0)
    {
        shell.windowPath = shownInWindow ? 1 : 2;
        Line(shownInWindow ? "-> frames go to the window's GL surface" : "-> frames go to the window's pixel buffer");
    }
    if (shot || (!shell.options.offscreen && !shownInWindow))
    {
        Image image;
        if (ReadPresentedFrame(image))
        {
            if (shot)
            {
                if (IsLayoutReportOn())
                {
                    layout = TakeLayoutFrame(image.GetWidth(), image.GetHeight());
                    layoutTaken = true;
                }
                // The system draws its alert over the game; headless, the shot shows it instead.
                std::vector<LayoutReportItem> shown = layout;
                if (const NativeAlertText* alert = GetNativeAlerts().GetShownAlert())
                    DrawAlertOverShot(*alert, GetDeviceProfile().screenScale, image, shown);
                WriteScreenshot(image);
                if (IsLayoutReportOn())
                    WriteLayoutReport(shell.tick, shell.playerFrames, image.GetWidth(), image.GetHeight(), shown);
            }
            if (!shell.options.offscreen && !shownInWindow)
                ShowInWindow(image);
        }
    }
    if (tapsNeedControls)
    {
        if (!layoutTaken)
        {
            const ScreenManager* screen = GetScreenManagerPtr();
            layout = TakeLayoutFrame(screen ? screen->GetWidth() : 0, screen ? screen->GetHeight() : 0);
        }
        KeepControlsForShellTaps(layout);
    }
    else if (!layoutTaken)
        ForgetLayoutReportFrame();
}

void PresentMainDisplay()
{
    ShellState& shell = *g_Shell;
    if (shell.recreatingSurface || shell.applicationPaused)
        return;
    DisplayManager* displays = DisplayManager::InstanceIfExists();
    if (DisplayConnection* main = displays ? displays->GetMainDisplay() : nullptr)
        main->Present();
    ++shell.presented;
}

// ---- start-up -------------------------------------------------------------------------------

void StartManagedRuntime(const std::string& managedPath)
{
    // The class libraries come from the runtime's installation, the game's from Data/Managed.
    if (!IsDirectoryCreated(managedPath))
        FailEngineStart("   mono intialization failed\n");
    // The runtime start registers the engine's internal calls (a slot of the engine wiring) right
    // after the root domain exists, before any script assembly loads.
    if (!InitializeManagedRuntime({managedPath}))
        FailEngineStart("   mono intialization failed\n");
}

// Once the MonoManager has loaded the engine assembly, every internal call it declares must have
// a native side: a script would otherwise fail on it at some later frame. The unbound names are
// logged one by one, and the start fails as a failed runtime start does.
void VerifyEngineInternalCallsBound()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engineImage = manager ? manager->GetImage(0) : nullptr;
    if (engineImage && !VerifyInternalCallsBound(engineImage))
        FailEngineStart("   mono intialization failed\n");
}

// The main screen is the device's own (the profile's size); further host screens of a windowed
// run become further displays.
// A further host screen: SDL display index i is the screen with id i + 1 (the device's own screen
// has id 1 and stands for index 0).
ShellScreen HostScreen(int index)
{
    ShellScreen screen;
    screen.id = uintptr_t(index + 1);
    ShellWindow::GetHostScreenMode(index, screen.modeWidth, screen.modeHeight);
    return screen;
}

void ApplyDisplayChanges()
{
    for (const ShellWindow::DisplayChange& change : g_Shell->window.TakeDisplayChanges())
    {
        if (change.displayIndex < 1)
            continue; // the device's own screen never goes
        if (change.connected)
            DisplayManager::Instance().ScreenDidConnect(HostScreen(change.displayIndex));
        else
            DisplayManager::Instance().ScreenDidDisconnect(uintptr_t(change.displayIndex + 1));
    }
}

void CreateDisplays(float scale)
{
    ShellState& shell = *g_Shell;
    const DeviceProfile& profile = GetDeviceProfile();
    std::vector<ShellScreen> screens(1);
    screens[0].id = 1;
    screens[0].modeWidth = profile.screenWidth > 0 ? profile.screenWidth : 1024;
    screens[0].modeHeight = profile.screenHeight > 0 ? profile.screenHeight : 768;
    screens[0].scale = scale;
    if (!shell.options.offscreen)
        for (int index = 1; index < ShellWindow::GetHostScreenCount(); ++index)
            screens.push_back(HostScreen(index));
    DisplayManager::Initialize(screens);
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    main->SetViewSizeFunction([](int& width, int& height) {
        width = g_Shell->window.GetWidth();
        height = g_Shell->window.GetHeight();
    });
    main->SetShowFrameFunction(&ShowMainFrame);
    main->CreateView(true, false);
}

// The main surface's size is the screen manager's native and current size and the engine's
// window rectangle. The orientation is the splash's and the game view's controllers' to set
// (prepareRunLoop). The surface has the screen's shape, which need not be that of the orientation
// the screen manager starts in (portrait), so width and height are laid out for that orientation
// now: a controller that keeps it changes nothing and would otherwise leave them crosswise.
void AdoptMainSurfaceSize()
{
    ShellState& shell = *g_Shell;
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    ScreenManagerIPhone* screen = static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
    if (!surface || !screen)
        return;
    shell.mainSurfaceCreated = true;
    screen->SetNativeSize(int(surface->targetW), int(surface->targetH));
    SetRenderWindowRect(0, 0, int(surface->targetW), int(surface->targetH));
    screen->SetResolution(int(surface->targetW), int(surface->targetH), true, 60);
}

void FinishRenderingForRotation()
{
    if (IsGfxDeviceValid())
        GetGfxDevice().FinishRendering();
}

void RecreateMainSurface();
void DrawRotatedFrame();

long long MonotonicNs();

// The kept splash, with the spinner as it stands now when one turns.
void ShowSplashPixels()
{
    ShellState& shell = *g_Shell;
    if (shell.splashPixels.empty())
        return;
    std::vector<uint8_t> frame = shell.splashPixels;
    if (shell.spinnerStyle >= 0)
    {
        const long long now = MonotonicNs();
        const DeviceProfile& profile = GetDeviceProfile();
        DrawActivityIndicator(frame.data(), shell.splashWidth, shell.splashHeight, shell.spinnerStyle,
                              profile.screenScale >= 1.0f ? profile.screenScale : 1.0f,
                              double(now - shell.spinnerStartNs) * 1e-9);
        shell.spinnerDrawnNs = now;
    }
    shell.window.ShowPixels(frame.data(), shell.splashWidth, shell.splashHeight, shell.splashWidth * 4);
}

// Windowed: the splash image from the data folder fills the window until the game view shows.
// Headless: its name is logged once.
void ShowSplash(const std::string& name)
{
    ShellState& shell = *g_Shell;
    if (shell.options.offscreen)
    {
        std::printf("-> splash %s\n", name.c_str());
        std::fflush(stdout);
        return;
    }
    const std::string path = AppendPathName(shell.options.dataFolder, name + ".png");
    std::string bytes;
    Image image;
    if (!IsFileCreated(path) || !ReadStringFromFile(&bytes, path) || !LoadPNGIntoImage(image, bytes.data(), bytes.size()))
    {
        WarningString("ShowSplash: no splash image " + path);
        return;
    }
    // ARGB32 as decoded; the window takes RGBA.
    const int width = image.GetWidth(), height = image.GetHeight();
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = image.GetImageData() + size_t(y) * size_t(image.GetRowBytes());
        for (int x = 0; x < width; ++x)
        {
            uint8_t* out = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            out[0] = row[x * 4 + 1];
            out[1] = row[x * 4 + 2];
            out[2] = row[x * 4 + 3];
            out[3] = row[x * 4 + 0];
        }
    }
    shell.splashPixels = std::move(rgba);
    shell.splashWidth = width;
    shell.splashHeight = height;
    ShowSplashPixels();
}

// Windowed: the splash with the spinner over it, as it turns; headless: one line.
void ShowActivityIndicator(int style)
{
    ShellState& shell = *g_Shell;
    if (shell.options.offscreen)
    {
        std::printf("-> activity indicator %d\n", style);
        std::fflush(stdout);
        return;
    }
    if (shell.spinnerStyle >= 0)
        return;
    shell.spinnerStyle = style;
    shell.spinnerStartNs = MonotonicNs();
    ShowSplashPixels();
}

void HideActivityIndicator()
{
    g_Shell->spinnerStyle = -1;
}

// While the engine waits for its loads, the spinner moves on about 30 times a second.
void TurnSplashSpinnerNow()
{
    ShellState* shell = g_Shell;
    if (!shell || shell->spinnerStyle < 0 || MonotonicNs() - shell->spinnerDrawnNs < 33000000)
        return;
    ShowSplashPixels();
}

void CreateViews()
{
    const DeviceProfile& profile = GetDeviceProfile();
    const float scale = profile.screenScale >= 1.0f ? profile.screenScale : 1.0f;
    ViewHierarchySetup setup;
    setup.dataFolder = g_Shell->options.dataFolder;
    setup.screenWidthPoints = float(profile.screenWidth > 0 ? profile.screenWidth : 1024) / scale;
    setup.screenHeightPoints = float(profile.screenHeight > 0 ? profile.screenHeight : 768) / scale;
    setup.scale = scale;
    setup.pad = profile.name != "desktop" && profile.machineModel.compare(0, 4, "iPad") == 0;
    setup.desktop = profile.name == "desktop";
    setup.atLeast5_0 = GetOsVersionFlags().atLeast5_0;
    setup.atLeast6_0 = GetOsVersionFlags().atLeast6_0;
    // The device is held as its screen is wider or taller.
    setup.deviceOrientation = setup.screenWidthPoints > setup.screenHeightPoints ? kLandscapeLeft : kPortrait;
    ViewHierarchyCallbacks callbacks;
    callbacks.finishRendering = &FinishRenderingForRotation;
    callbacks.resizedAfterRotation = &DrawRotatedFrame;
    callbacks.showSplash = &ShowSplash;
    callbacks.showActivityIndicator = &ShowActivityIndicator;
    callbacks.hideActivityIndicator = &HideActivityIndicator;
    CreateViewHierarchy(setup, callbacks);
    // The run's log shows the rotations the game view went through.
    static bool observing = false;
    if (!observing)
    {
        observing = true;
        for (const char* name : {kViewWillRotateNotification, kViewDidRotateNotification})
            AddNotificationObserver(name, [](const std::string& posted, const void*) { Line(("-> " + posted).c_str()); });
    }
}

void CreateMainWindow()
{
    ShellState& shell = *g_Shell;
    // The surface has the device's pixels; the window its size in points, which the presented
    // frame is scaled into.
    const DeviceProfile& profile = GetDeviceProfile();
    const int pixelsW = profile.screenWidth > 0 ? profile.screenWidth : 1024;
    const int pixelsH = profile.screenHeight > 0 ? profile.screenHeight : 768;
    const float scale = profile.screenScale >= 1.0f ? profile.screenScale : 1.0f;
    const ShellWindow::DriverChoice driver =
        shell.options.offscreen ? ShellWindow::kDriverOffscreen : ShellWindow::kDriverAutomatic;
    if (!shell.window.Create("Mirel", int(pixelsW / scale), int(pixelsH / scale), driver))
        FailEngineStart("   gfx device intialization failed\n");
    // SDL may fall back to the offscreen driver: such a run is bounded like any headless one.
    if (shell.window.IsOffscreen() && !shell.options.offscreen && shell.options.maxFrames < 0)
        shell.options.maxFrames = kDefaultOffscreenFrames;
    shell.options.offscreen = shell.window.IsOffscreen();
    MainSurfaceSettings settings;
    settings.api = IsGLESApiSelected(2) ? 2 : IsGLESApiSelected(1) ? 1 : 2;
    settings.systemWidth = pixelsW;
    settings.systemHeight = pixelsH;
    settings.use32bitColor = UseColor32Bit();
    settings.use24bitDepth = UseDepth24Bit();
    ComputeMainRenderSize(GetTargetResolutionSetting(), GetDeviceGeneration(), pixelsW, pixelsH, settings.renderWidth,
                          settings.renderHeight);
    if (!shell.options.offscreen)
        shell.window.GetNativeWindow(settings.nativeWindow);
    SetMainSurfaceSettings(settings);
    CreateDisplays(scale);
    CreateViews();
}

void InitEngineApplication()
{
    const AppOptions& options = g_Shell->options;
    const std::string managedPath = AppendPathName(options.dataFolder, "Managed");
    // A wrong data folder is named before the runtime start can fail on it.
    const std::string missing = PlayerCheckDataFolder(options.dataFolder);
    if (!missing.empty())
        PrintfConsole("%s\n", missing.c_str());
    StartManagedRuntime(managedPath);
    if (!PlayerInitEngineNoGraphics(options.dataFolder, options.applicationFolder))
        FailEngineStart("   engine intialization failed\n");
    ApplyOrientationsFromPlayerSettings();
    CreateMainWindow();
    if (!InitializeGfxDevice())
        FailEngineStart("   gfx device intialization failed\n");
    AdoptMainSurfaceSize();
    if (!PlayerInitEngineGraphics())
        FailEngineStart("   gfx intialization failed\n");
    VerifyEngineInternalCallsBound();
}

// A reproducible run's clock (MIREL_FRAME_TIME) and random seed; a bad value stops the start before
// anything runs.
void InstallFixedFrameTime()
{
    double seconds = 0.0;
    std::string error;
    if (!ReadFrameTimeSetting(seconds, error))
        FailEngineStart((error + "\n").c_str());
    SetFixedFrameTime(seconds);
    if (seconds > 0.0)
        InstallFixedFrameClock(seconds);
    // The scripts' random numbers follow the frame clock: a run on a fixed frame time draws the
    // same ones every time, unless MIREL_RANDOM_SEED picks others.
    uint32_t seed = 0;
    if (!ReadRandomSeedSetting(seconds > 0.0, seed, error))
        FailEngineStart((error + "\n").c_str());
    GetScriptingRandom().SetState(ScriptingRandom::StateFromSeed(seed));
}

// The input layer on the window's events and the run's input script; the arrows tilt when windowed.
void InstallInput()
{
    InstallShellInput(g_Shell->window, !g_Shell->options.offscreen);
}

void InstallPreferences()
{
    ShellState& shell = *g_Shell;
    shell.preferences.reset(new FilePlayerPrefsStore());
    PlayerPrefs::SetStore(shell.preferences.get());
}

// ---- the loop -------------------------------------------------------------------------------

void ShutdownEngine()
{
    // Further displays' surfaces go before the device that wraps their buffers.
    DisplayManager::Release();
    PlayerCleanup(true, true);
    PlayerStaticCleanup();
}

// The shell's start, each part after what it needs: the run's clock first (a bad value stops the
// start before anything runs), then the preferences and the wiring that the engine's start reads,
// the engine itself, and the input layer and the services on the engine's settings and window.
void InstallShell()
{
    InstallFixedFrameTime();
    Line("-> applicationDidFinishLaunching()");
    InstallPreferences();
    InstallEngineWiring();
    InitEngineApplication();
    InstallInput();
    InstallShellServices(!g_Shell->options.offscreen);
}

// The start's parts undone in reverse order, once the engine is shut down. Removing the wiring
// also ends the web transfers still in flight and joins their worker thread.
void RemoveShell()
{
    ShellState& shell = *g_Shell;
    UninstallShellServices();
    UninstallShellInput(shell.window);
    ReleaseViewHierarchy();
    shell.window.Destroy();
    RemoveEngineWiring();
    PlayerPrefs::SetStore(nullptr);
    UninstallFixedFrameClock();
}

[[noreturn]] void Quit()
{
    ShellState& shell = *g_Shell;
    PlayerPrefs::Sync();
    if (shell.frameStats)
        std::fclose(shell.frameStats);
    shell.frameStats = nullptr;
    StopFrameTrace();
    if (shell.options.offscreen && shell.shotsWritten > 0)
        std::printf("-> %d screenshots in %s\n", shell.shotsWritten, shell.options.shotsFolder.c_str());
    if (shell.ticksWithoutPixels > 0)
        std::printf("-> %d ticks drew no pixels\n", shell.ticksWithoutPixels);
    std::printf("-> presented %d frames\n", shell.presented);
    std::fflush(stdout);
    RemoveShell();
    std::exit(0);
}

long long MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

long long g_StartLevelLoadNs = 0;  // when the options' start level began to load; 0 without one

// MIREL_FRAME_STATS also marks each level's start, once, on a line of its own after the first
// frame the new scene drew: "level-start <scene index> <scene name> <ns>", the time from the start
// of the frame that loaded the scene (its objects' awakening, and the game's level build there)
// through that first frame (the scripts' first updates and its drawing). The options' start level
// is timed from the start of its load. Called after every player frame.
void NoteLevelStart(ShellState& shell)
{
    static int seenLevel = -2;  // not looked at yet
    static long long lastFrameEnd = 0, loadFrameStart = 0;
    static bool pending = false;
    const long long now = MonotonicNs();
    const int level = GetLoadedLevel();
    auto write = [&](long long since) {
        std::fprintf(shell.frameStats, "level-start %d %s %lld\n", level, GetLoadedLevelName().c_str(), now - since);
        std::fflush(shell.frameStats);
    };
    if (pending)
    {
        pending = false;
        write(loadFrameStart);
    }
    if (seenLevel == -2)
    {
        if (g_StartLevelLoadNs != 0)
            write(g_StartLevelLoadNs);
    }
    else if (level != seenLevel)
    {
        // Loaded in the frame that just ended, which began where the one before it ended.
        pending = true;
        loadFrameStart = lastFrameEnd;
    }
    seenLevel = level;
    lastFrameEnd = now;
}

// One PlayerLoop, after the frame's input and the close of its input frame. The extra frames of a
// rebuilt surface or a turned view take an input frame of their own as the tick's frame does: were
// they to read the last closed one again, a touch that began in it would reach the scripts as
// begun once more in each of them (keys and buttons already go down once, whatever the frames).
// So every player frame is an input frame and a script's frame numbers stay the player's. While
// paused no input frame closes.
void RunPlayerLoopStep()
{
    ShellState& shell = *g_Shell;
    if (GetPlayerPause() != kPlayerRunning)
        return;
    AdvanceFixedFrameClock();
    ++shell.playerFrames;
    // Touches are in the game view's points: its rotated bounds once shown. The pointer is in the
    // window's, which never turns.
    const int windowW = shell.window.GetWidth(), windowH = shell.window.GetHeight();
    const ViewTransform& view = GetMainViewTransform();
    if (IsGameViewShown() && view.bounds.width > 0.0f && view.bounds.height > 0.0f)
        ProcessShellInputFrame(shell.playerFrames, int(view.bounds.width), int(view.bounds.height), windowW, windowH);
    else
        ProcessShellInputFrame(shell.playerFrames, windowW, windowH, windowW, windowH);
    // A reproducible run lets the finalisers that the last frame's collections made due finish
    // first, so that what they released is freed at this frame's start, whatever the machine.
    if (GetFixedFrameTime() > 0.0)
        WaitForManagedFinalizers();
    if (!shell.frameStats)
    {
        PlayerLoop();
    }
    else
    {
        shell.presentedCounters = FrameTimeCounters{};
        shell.presentedDraws = 0;
        shell.presentedShot = false;
        timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        PlayerLoop();
        clock_gettime(CLOCK_MONOTONIC, &end);
        const long long total = (end.tv_sec - start.tv_sec) * 1000000000ll + (end.tv_nsec - start.tv_nsec);
        const FrameTimeCounters& c = shell.presentedCounters;
        const FramePhaseTimes& p = GetFramePhaseTimes();
        // frame total physics scripts render draws shot (times in ns; scripts are the fixed and
        // dynamic behaviour updates and the delayed calls), then the loop's other phases: present
        // gui guirepaint (the GUI's part of render) animation particles audio transforms input
        // housekeeping, and the frame pacing's wait before the frame (outside the total).
        std::fprintf(shell.frameStats, "frame %d %lld %llu %llu %llu %d %d %llu %llu %llu %llu %llu %llu %llu %llu %llu %lld\n",
                     shell.playerFrames, total, (unsigned long long)c.fixedPhysicsManager,
                     (unsigned long long)(c.fixedBehaviourManager + c.dynamicBehaviourManager + c.coroutineTime),
                     (unsigned long long)c.renderTime, shell.presentedDraws, shell.presentedShot ? 1 : 0,
                     (unsigned long long)p.present, (unsigned long long)p.gui, (unsigned long long)p.guiRepaint,
                     (unsigned long long)p.animation, (unsigned long long)p.particles, (unsigned long long)p.audio,
                     (unsigned long long)p.transforms, (unsigned long long)p.input, (unsigned long long)p.housekeeping,
                     shell.pacingWaitNs);
        shell.pacingWaitNs = 0;
        // Whole lines as they come: whoever follows the run reads how far it is.
        std::fflush(shell.frameStats);
    }
    if (shell.frameStats)
        NoteLevelStart(shell);
    if (IsFrameTraceOn())
    {
        // The finalisers of this frame's collections run on their own thread meanwhile: the
        // trace counts them once they are through, as the next frame will find them.
        if (GetFixedFrameTime() > 0.0)
            WaitForManagedFinalizers();
        WriteFrameTrace(shell.playerFrames);
    }
    InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists());
    if (input && input->ShouldQuit())
    {
        Line("-> quit requested");
        ShutdownEngine();
        Quit();
    }
}

bool MainSurfaceNeedsRecreate()
{
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    return surface &&
           MainSurfaceNeedsRecreate(*surface, CurrentMainSurfaceRequest(g_Shell->multisampleExtension, g_Shell->viewResized));
}

// A rebuilt surface is rendered into once before it is shown: that frame is not presented.
void RecreateMainSurface()
{
    ShellState& shell = *g_Shell;
    if (!shell.mainSurfaceCreated)
        return;
    int renderW = 0, renderH = 0;
    GetRequestedRenderSize(renderW, renderH);
    DisplayManager::Instance().GetMainDisplay()->RecreateSurface(UseColor32Bit(), UseDepth24Bit(),
                                                                 GetMsaaSampleCount(0), renderW, renderH);
    if (!shell.runLoopPrepared)
        return;
    shell.recreatingSurface = true;
    if (const MirelRenderingSurface* surface = GetMainRenderingSurface())
        BindFrameFramebuffer(*surface);
    RunPlayerLoopStep();
    if (IsGfxDeviceValid())
        GetGfxDevice().FinishRendering();
    shell.recreatingSurface = false;
}

// A rotation that changed the view's size: the surface is rebuilt and the rotated frame drawn
// without waiting for the next tick.
void DrawRotatedFrame()
{
    RecreateMainSurface();
    g_Shell->viewResized = false;
    RunPlayerLoopStep();
}

// A turn of the device that the frame's input brought is handled after the frame, as the device's
// run loop delivers it between two display refreshes: the views turn, and a view of a new size
// draws its frames then, never inside a frame's input or player loop. The frames a turn draws
// take their own input, which may turn the device again.
void TurnToDeviceOrientation()
{
    g_Shell->turning = true;
    while (const int orientation = TakeShellDeviceOrientation())
        SetDeviceOrientation(orientation);
    g_Shell->turning = false;
}

void BindMainFrameFramebuffer()
{
    if (const MirelRenderingSurface* surface = GetMainRenderingSurface())
        BindFrameFramebuffer(*surface);
}

void ApplyScriptedShellEvents(int shellFrame);

// An offscreen run that keeps only its shots lets the rasteriser skip the other ticks' pixels:
// everything else of the frame runs as always, so the game cannot tell. Only with one display,
// whose context is the current one throughout the frame.
void DiscardPixelsUnlessShot()
{
    ShellState& shell = *g_Shell;
    if (!shell.options.drawShotsOnly || !shell.options.offscreen || shell.options.maxFrames <= 0)
        return;
    const DisplayManager* displays = DisplayManager::InstanceIfExists();
    const bool oneDisplay = displays == nullptr || displays->GetDisplayCount() <= 1;
    const bool shot = shell.ticking && !shell.turning &&
                      IsScreenshotFrame(shell.tick, shell.options.maxFrames, shell.options.shotInterval);
    const bool discarded = oneDisplay && !shot;
    SetPixelsDiscarded(discarded);
    if (discarded && shell.ticking)
        ++shell.ticksWithoutPixels;
}

void Repaint()
{
    ShellState& shell = *g_Shell;
    ++shell.shellFrames;
    ApplyScriptedShellEvents(shell.shellFrames);
    TickShellServices();
    RunMediaPass();
    if (shell.applicationPaused)
        return;
    BindMainFrameFramebuffer();
    CheckOrientationChange();
    if (TakeViewResized())
        shell.viewResized = true;
    if (MainSurfaceNeedsRecreate())
    {
        RecreateMainSurface();
        shell.viewResized = false;
    }
    DiscardPixelsUnlessShot();
    RunPlayerLoopStep();
    if (DisplayManager* displays = DisplayManager::InstanceIfExists())
        displays->PresentAllButMain();
    BindMainFrameFramebuffer();
    TurnToDeviceOrientation();
}

void SetEnginePaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPausedBySystem : kPlayerRunning);
    PlayerPrefs::Sync();
}

void ApplicationWillResignActive()
{
    Line("-> applicationWillResignActive()");
    SetEnginePaused(true);
    g_Shell->applicationPaused = true;
}

void ApplicationDidBecomeActive()
{
    Line("-> applicationDidBecomeActive()");
    if (g_Shell->applicationPaused)
        SetEnginePaused(false);
    g_Shell->applicationPaused = false;
}

// Going to the background and coming back only say so: resigning active paused the engine.
void ApplicationDidEnterBackground()
{
    Line("-> applicationDidEnterBackground()");
}

void ApplicationWillEnterForeground()
{
    Line("-> applicationWillEnterForeground()");
}

// Nothing is unloaded for it.
void ApplicationDidReceiveMemoryWarning()
{
    Line("WARNING -> applicationDidReceiveMemoryWarning()");
}

[[noreturn]] void ApplicationWillTerminate()
{
    Line("-> applicationWillTerminate()");
    ShutdownEngine();
    Quit();
}

void ApplyAppChange(ShellWindow::AppChange change)
{
    switch (change)
    {
    case ShellWindow::kAppDidEnterBackground: ApplicationDidEnterBackground(); break;
    case ShellWindow::kAppWillEnterForeground: ApplicationWillEnterForeground(); break;
    case ShellWindow::kAppLowMemory: ApplicationDidReceiveMemoryWarning(); break;
    }
}

// The input script's app and notification lines of this shell frame, as the system would deliver
// them to the application delegate between two display refreshes.
void ApplyScriptedShellEvents(int shellFrame)
{
    for (const InputLayerEvent& event : TakeShellScriptEvents(shellFrame))
    {
        if (event.kind == InputLayerEvent::kNotification)
        {
            ForwardNotification(event.text);
            continue;
        }
        if (event.text == "resign")
            ApplicationWillResignActive();
        else if (event.text == "active")
            ApplicationDidBecomeActive();
        else if (event.text == "background")
            ApplicationDidEnterBackground();
        else if (event.text == "foreground")
            ApplicationWillEnterForeground();
        else if (event.text == "memory")
            ApplicationDidReceiveMemoryWarning();
        else if (event.text == "terminate")
            ApplicationWillTerminate();
    }
}

// The level the options name replaces the first scene before the first frame, as a script's load
// of that level would; an index the build does not have is logged by the lookup and the run stays
// in the first scene.
void LoadStartLevel(int levelIndex)
{
    std::string levelPath, assetsPath;
    int index = -1;
    if (!GetLevelPathToLoad("", levelIndex, levelPath, assetsPath, index))
        return;
    g_StartLevelLoadNs = MonotonicNs();
    PreloadLevelOperation* operation = PreloadLevelOperation::CreatePreloadLevelOperation(
        levelPath, assetsPath, index, PreloadLevelOperation::kLoadLevel, true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (operation)
        operation->Release();
}

void StartEngineRunning()
{
    PlayerLoadFirstScene();
    if (g_Shell->options.startLevel != 0)
        LoadStartLevel(g_Shell->options.startLevel);
    GetGfxDevice().BeginFrameStats();
    SetEngineRunning(true);
}

void DetectGlExtensions()
{
    g_Shell->multisampleExtension = HasGLExtension("GL_APPLE_framebuffer_multisample");
}

void PrepareRunLoop()
{
    ShellState& shell = *g_Shell;
    const DeviceProfile& profile = GetDeviceProfile();
    SyncOrientationWithSplash();
    SetScreenScale(profile.screenScale >= 1.0f ? profile.screenScale : 1.0f);
    StartEngineRunning();
    DetectGlExtensions();
    shell.runLoopPrepared = true;
    SetViewRunLoopPrepared();
    ShowGameView();
    const int interval = FrameIntervalAtStartup(GetTargetFrameRate());
    if (interval < 1)
    {
        PrintfConsole("animationFrameInterval >= 1\n");
        std::abort();
    }
    shell.displayLink.SetFrameInterval(interval);
}

[[noreturn]] void RunDisplayLink()
{
    ShellState& shell = *g_Shell;
    shell.ticking = true;
    for (;;)
    {
        if (shell.options.maxFrames >= 0 && shell.tick >= shell.options.maxFrames)
            ApplicationWillTerminate();
        if (!shell.window.PumpEvents())
            ApplicationWillTerminate();
        for (const ShellWindow::AppChange change : shell.window.TakeAppChanges())
            ApplyAppChange(change);
        if (shell.window.TakeSizeChange())
            shell.viewResized = true;
        ApplyDisplayChanges();
        switch (shell.window.TakeFocusChange())
        {
        case ShellWindow::kFocusLost: ApplicationWillResignActive(); break;
        case ShellWindow::kFocusGained: ApplicationDidBecomeActive(); break;
        default: break;
        }
        // A fixed frame time runs the frames back to back: its clock, not the host's, paces them.
        if (!IsFixedFrameClockInstalled())
        {
            timespec start, end;
            clock_gettime(CLOCK_MONOTONIC, &start);
            shell.displayLink.WaitForNextTick();
            clock_gettime(CLOCK_MONOTONIC, &end);
            shell.pacingWaitNs = (end.tv_sec - start.tv_sec) * 1000000000ll + (end.tv_nsec - start.tv_nsec);
        }
        Repaint();
        ++shell.tick;
    }
}
} // namespace

AppOptions AppOptionsFromEnvironment(const std::string& applicationFolder)
{
    AppOptions options;
    options.applicationFolder = applicationFolder;
    const char* data = std::getenv("MIREL_DATA_PATH");
    options.dataFolder = data && *data ? std::string(data) : AppendPathName(applicationFolder, "Data");
    if (data && *data && data[0] != '/')
    {
        // A relative data path names a folder below the working folder of the launch. The start-up
        // resolves files against the data folder once it has made it its current one, and the
        // bundle folder is read from the variable later on, so both get the absolute folder.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(data, error);
        if (!error)
        {
            options.dataFolder = absolute.lexically_normal().string();
            while (options.dataFolder.size() > 1 && options.dataFolder.back() == '/')
                options.dataFolder.pop_back();
            setenv("MIREL_DATA_PATH", options.dataFolder.c_str(), 1);
        }
    }
    const char* shots = std::getenv("MIREL_SHOTS");
    options.shotsFolder = shots && *shots ? std::string(shots) : AppendPathName(applicationFolder, "shots");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    options.offscreen = driver && *driver ? std::strcmp(driver, "offscreen") == 0
                                          : !((display && *display) || (wayland && *wayland));
    options.maxFrames = EnvironmentInt("MIREL_FRAMES", options.offscreen ? kDefaultOffscreenFrames : -1);
    options.startLevel = EnvironmentInt("MIREL_START_LEVEL", 0);
    options.shotInterval = EnvironmentInt("MIREL_SHOT_INTERVAL", 0);
    options.drawShotsOnly = EnvironmentInt("MIREL_DRAW_SHOTS_ONLY", 0) == 1;
    return options;
}

int ScreenshotCount(int frames)
{
    if (frames <= 0)
        return 0;
    return frames < kMaxScreenshots ? frames : kMaxScreenshots;
}

bool IsScreenshotFrame(int frameIndex, int frames)
{
    const int count = ScreenshotCount(frames);
    if (count == 0 || frameIndex < 0 || frameIndex >= frames)
        return false;
    if (count == 1)
        return frameIndex == frames - 1;
    // Shot k of count falls on tick k * (frames - 1) / (count - 1), rounded down.
    for (int k = 0; k < count; ++k)
        if (int64_t(k) * (frames - 1) / (count - 1) == frameIndex)
            return true;
    return false;
}

bool IsScreenshotFrame(int frameIndex, int frames, int interval)
{
    if (interval > 0 && frameIndex >= 0 && frameIndex < frames && frameIndex % interval == 0)
        return true;
    return IsScreenshotFrame(frameIndex, frames);
}

void PresentFrameToScreenFromShell()
{
    if (g_Shell && g_Shell->frameStats)
    {
        g_Shell->presentedCounters = *GetFrameTimeCounters();
        if (IsGfxDeviceValid())
            g_Shell->presentedDraws = GetGfxDevice().GetFrameStats().GetDraw().drawCalls;
    }
    if (g_Shell)
        PresentMainDisplay();
}

MediaHost ShellMediaHost()
{
    // This machine has no movie player.
    MediaHost host;
    host.setPlayerPause = &SetPlayerPause;
    host.setEnginePaused = &SetShellEnginePaused;
    host.realTime = &GetTimeSinceStartup;
    return host;
}

void TurnSplashSpinner()
{
    TurnSplashSpinnerNow();
}

void SetShellEnginePaused(bool paused)
{
    SetEnginePaused(paused);
}

void SetDisplayLinkFrameRate(int framesPerSecond)
{
    if (g_Shell)
        g_Shell->displayLink.SetFrameInterval(FrameIntervalForFrameRate(framesPerSecond));
}

void RegisterManagedModules()
{
    // Our own assemblies run from the images linked into this program, registered before the
    // runtime starts; the class libraries run under the JIT.
    RegisterMirelEngineAOTModule();
    RegisterGameAOTModule();
    RegisterPluginAOTModules();
    RegisterNativeAlertPlugin();
    RegisterNativeEntryPointsWithRuntime();
    std::printf("-> registered mono modules MirelEngine %p MirelGame %p K74RestKit %p MirelPlugins %p LitJson %p\n",
                mono_aot_module_MirelEngine_info, mono_aot_module_MirelGame_info, mono_aot_module_K74RestKit_info,
                mono_aot_module_MirelPlugins_info, mono_aot_module_LitJson_info);
    std::fflush(stdout);
}

void RunApplication(const AppOptions& options)
{
    g_Shell = new ShellState();
    g_Shell->options = options;
    if (const char* stats = std::getenv("MIREL_FRAME_STATS"); stats && *stats)
    {
        g_Shell->frameStats = std::fopen(stats, "w");
        if (!g_Shell->frameStats)
            std::printf("-> MIREL_FRAME_STATS: %s cannot be written; no frame statistics\n", stats);
        // The loop times its phases only for whoever reads them.
        SetFramePhaseTiming(g_Shell->frameStats != nullptr);
    }
    if (const char* trace = std::getenv("MIREL_TRACE"); trace && *trace && !StartFrameTrace(trace))
        std::printf("-> MIREL_TRACE: %s cannot be written; no frame trace\n", trace);
    // Only a headless run takes shots, so only it reports the layout of their frames.
    if (const char* layout = std::getenv("MIREL_LAYOUT_REPORT"); layout && *layout && options.offscreen)
        StartLayoutReport(layout);
    InstallShell();
    DisplayManager::Instance().UpdateDisplayListInMirel();
    PrepareRunLoop();
    // Two frames before the first tick, as the display link's first refresh would find them.
    Repaint();
    Repaint();
    RunDisplayLink();
}
