// Runs the real `mirel` headless on a Data folder, with a fresh home and screenshot folder, and
// collects its exit status and console output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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

// `environment`: further NAME=value words for the run (quoted as the shell needs); the run is
// ended after `timeoutSeconds`.
inline MirelRun RunMirelHeadless(const std::string& dataFolder, int frames, const std::string& scratchFolder,
                                 const std::string& environment = "", int timeoutSeconds = 600)
{
    return RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_PROFILE=" +
                              TestProfileName() + " " + environment + " MIREL_HOME='" + scratchFolder + "/home' MIREL_SHOTS='" + scratchFolder +
                              "/shots' MIREL_DATA_PATH='" + dataFolder + "' MIREL_FRAMES=" + std::to_string(frames) +
                              " timeout " + std::to_string(timeoutSeconds) + " '" MIREL_EXECUTABLE "' 2>&1");
}

// The lines of a run's output whose first word is `tag`, each split into its words.
inline std::vector<std::vector<std::string>> LinesTagged(const std::string& output, const std::string& tag)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        if (!words.empty() && words[0] == tag)
            lines.push_back(words);
    }
    return lines;
}

#ifdef MIREL_TEST_DATA
#include <filesystem>

// Links a test scene that the data target built (a TestData/<scene> folder) into `data`, which
// is created: its files, the test scripts' Managed/ unless the scene has its own, and, when asked,
// the engine's default resources.
inline void LinkTestSceneData(const std::filesystem::path& scene, const std::filesystem::path& data,
                              bool withDefaultResources = false)
{
    namespace fs = std::filesystem;
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    if (withDefaultResources && !fs::exists(data / "mirel default resources"))
        fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                           data / "mirel default resources");
}

// Runs a test scene that the data target built into TestData/<scene>: its files are linked into
// a scratch Data folder (with the test scripts' Managed/ beside them), removed afterwards. A
// scene that was not built gives status -1 and says so in the output.
// With `defaultResources` the test build's built-in resources go beside the scene too, for
// scenes that draw on the game's resources (their materials name the built-in shaders).
inline MirelRun RunTestSceneHeadless(const std::string& sceneName, int frames, const std::string& environment = "",
                                     bool defaultResources = false)
{
    namespace fs = std::filesystem;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / sceneName;
    if (!fs::exists(scene / "mainData"))
    {
        MirelRun missing;
        missing.output = scene.string() + " is written by the data target";
        return missing;
    }
    char scratch[] = "/tmp/mirel-scene-XXXXXX";
    if (!mkdtemp(scratch))
    {
        MirelRun failed;
        failed.output = "no scratch folder";
        return failed;
    }
    const fs::path data = fs::path(scratch) / "Data";
    LinkTestSceneData(scene, data, defaultResources);
    const MirelRun run = RunMirelHeadless(data.string(), frames, scratch, environment);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return run;
}
#endif
