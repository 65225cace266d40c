// Usage: HeadlessHost [--frames N] [--data FOLDER]
// The Data folder is FOLDER, else $MIREL_DATA_PATH, else "Data" beside the executable. Runs N
// frames (default 3), pauses and resumes the player between them, then quits as a script does.
// Exit status: 0 after the quit, 1 when an engine start-up step fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Classes/EngineWiring.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::string ExecutableFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    buffer[length] = '\0';
    std::string path(buffer);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A failed start leaves the threads it started running (the wiring's procedural worker may still
// be starting): the process ends without running static destructors under them, its output flushed.
[[noreturn]] void Fail(const char* step)
{
    std::printf("-> %s failed, quitting\n", step);
    std::fflush(nullptr);
    std::_Exit(1);
}

// The shell's frame step: one frame, then the quit a script may have asked for.
void RunPlayerLoopStep()
{
    PlayerLoop();
    InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists());
    if (input && input->ShouldQuit())
    {
        std::printf("-> quit requested\n");
        PlayerCleanup(true, true);
        PlayerStaticCleanup();
        RemoveEngineWiring();
        std::printf("-> exit 0\n");
        std::fflush(stdout);
        std::exit(0);
    }
}
} // namespace

int main(int argc, char** argv)
{
    int frames = 3;
    std::string dataFolder;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataFolder = argv[++i];
        else
        {
            std::fprintf(stderr, "HeadlessHost: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    const std::string applicationFolder = ExecutableFolder();
    if (dataFolder.empty())
    {
        const char* fromEnvironment = std::getenv("MIREL_DATA_PATH");
        dataFolder = fromEnvironment && *fromEnvironment ? fromEnvironment : AppendPathName(applicationFolder, "Data");
    }

    // The main thread's identity and the allocators come first, as in the shipped program: the
    // wiring starts worker threads (the procedural textures' loader) that read both.
    std::printf("-> PlayerPreInitialize\n");
    PlayerPreInitialize();
    // The shipped program's wiring, but for the lines that drive a graphics device or the managed
    // runtime: this host has neither.
    InstallEngineWiring(kEngineWiringCore);
    std::printf("-> PlayerInitEngineNoGraphics %s\n", dataFolder.c_str());
    std::fflush(stdout);
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder))
        Fail("PlayerInitEngineNoGraphics");
    std::printf("-> PlayerInitEngineGraphics\n");
    std::fflush(stdout);
    if (!PlayerInitEngineGraphics())
        Fail("PlayerInitEngineGraphics");
    std::printf("-> PlayerLoadFirstScene\n");
    PlayerLoadFirstScene();

    for (int frame = 0; frame < frames; ++frame)
    {
        RunPlayerLoopStep();
        if (frame == frames / 2)
        {
            SetPlayerPause(kPlayerPausedBySystem);
            std::printf("-> paused (state %d)\n", GetPlayerPause());
            // The shell does not run frames while paused.
            if (GetPlayerPause() == kPlayerRunning)
                RunPlayerLoopStep();
            SetPlayerPause(kPlayerRunning);
            std::printf("-> resumed (state %d)\n", GetPlayerPause());
        }
    }
    TimeManager* time = static_cast<TimeManager*>(GetTimeManagerIfExists());
    std::printf("-> ran %d frames (frame count %d)\n", frames, time ? time->GetFrameCount() : -1);

    // As Application.Quit from a script: the shell sees the request after the next frame.
    if (InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists()))
        input->QuitApplication();
    RunPlayerLoopStep();
    // Without an input manager nothing can ask to quit; clean up as at termination.
    PlayerCleanup(true, true);
    PlayerStaticCleanup();
    RemoveEngineWiring();
    std::printf("-> exit 0\n");
    return 0;
}
