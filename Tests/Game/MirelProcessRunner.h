// Runs the real `mirel` headless on a Data folder, with a fresh home and screenshot folder, and
// collects its exit status and console output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The platform profile the game runs under in this test process: the test's own MIREL_PROFILE
// (CTest runs the game tests once per profile), "ipad" when none is set.
inline std::string TestProfileName()
{
    const char* profile = std::getenv("MIREL_PROFILE");
    return profile && *profile ? profile : "ipad";
}

struct MirelRun
{
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string output;
};

// Runs a shell command line and collects its exit status and everything it printed.
inline MirelRun RunCapturingOutput(const std::string& command)
{
    MirelRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline MirelRun RunMirelHeadless(const std::string& dataFolder, int frames, const std::string& scratchFolder)
{
    return RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_PROFILE=" +
                              TestProfileName() + " MIREL_HOME='" + scratchFolder + "/home' MIREL_SHOTS='" + scratchFolder +
                              "/shots' MIREL_DATA_PATH='" + dataFolder + "' MIREL_FRAMES=" + std::to_string(frames) +
                              " timeout 120 '" MIREL_EXECUTABLE "' 2>&1");
}
