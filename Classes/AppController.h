#pragma once
// The shell's application: engine start in its fixed order (ending the process with status 1 and
// one of four fixed messages on failure), the first scene, the display-link frame loop with one
// PlayerLoop per tick, the present handed back by the engine, the application's life cycle (focus,
// minimising, low memory, the input script's app lines) and quit.

#include <string>

struct AppOptions
{
    std::string applicationFolder; // the bundle: the executable's folder
    std::string dataFolder;        // "Data" beside the executable unless MIREL_DATA_PATH says otherwise
    std::string shotsFolder;       // where offscreen runs write their screenshots
    int maxFrames = -1;            // ticks before quitting; below 0 runs until the window closes
    bool offscreen = false;        // no display: SDL's offscreen driver, screenshots instead of a window
    int startLevel = 0;            // the build's level the run goes on to after the first scene loaded
    int shotInterval = 0;          // MIREL_SHOT_INTERVAL: a shot every that many ticks as well; 0 none
    bool drawShotsOnly = false;    // MIREL_DRAW_SHOTS_ONLY=1: an offscreen run's other ticks draw no pixels
};

// The options from the environment (MIREL_DATA_PATH, MIREL_FRAMES, MIREL_SHOTS, MIREL_SHOT_INTERVAL, MIREL_START_LEVEL,
// MIREL_DRAW_SHOTS_ONLY, DISPLAY and SDL_VIDEODRIVER): an offscreen run without MIREL_FRAMES is bounded by
// kDefaultOffscreenFrames. MIREL_START_LEVEL lets a headless run check any scene of the build.
AppOptions AppOptionsFromEnvironment(const std::string& applicationFolder);
constexpr int kDefaultOffscreenFrames = 300;

// How many screenshots an offscreen run of `frames` ticks writes, and whether the tick with that
// index (0-based) is one of them: evenly spread, the first and the last tick included.
int ScreenshotCount(int frames);
bool IsScreenshotFrame(int frameIndex, int frames);
// The same, with a shot at every tick whose index is a multiple of `interval` as well (above 0).
bool IsScreenshotFrame(int frameIndex, int frames, int interval);

// Registers the static AOT images and the plug-in entry points with the managed runtime; before
// RunApplication.
void RegisterManagedModules();
// Starts everything and runs the loop; returns only by ending the process (0 after a quit).
[[noreturn]] void RunApplication(const AppOptions& options);

// The engine's present entry: presents the main display unless presenting is suppressed.
void PresentFrameToScreenFromShell();
// Called by the engine whenever a script changes the target frame rate.
void SetDisplayLinkFrameRate(int framesPerSecond);

// What movies and ad views need of the shell (the wiring's media host): the player's pause, the
// shell's pause (which saves the preferences too) and the engine's real time.
struct MediaHost ShellMediaHost();
void SetShellEnginePaused(bool paused);
// While the engine waits for its loads: the splash's spinner, when one shows, moves on.
void TurnSplashSpinner();
