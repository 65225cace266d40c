// One frame of the play scene: `mirel` headless on the iPad profile (2048 x 1536) drives the first
// level with the game's truck and 12 passengers (the PlayDrive test scene: controller, input,
// truck on two wheel colliders, a following camera; its three passengers made twelve here, in
// four layers of three on the bed, and built with the data builder before the run), a finger on
// the right-hand zone now and then, and writes each player frame's time by kind and its draw
// count (MIREL_FRAME_STATS). The frames after the level's start-up, screenshot frames left out, are the
// iterations of PlayFrame@mirel (manual time: the player loop's own wall time), with physics,
// scripts, rendering and the present as counters, and the table of every phase the loop times
// (printed once) with the share of the frame they account for. PlayFrame@raw-gl-fill is raw GL on the same headless device
// filling the same 2048 x 1536 pixels once (one full-screen quad, finished): the floor a frame's
// pixels cost before any scene work. Meshes draw one by one, so the draw count is the scene's
// renderer count plus the clear.
#include "Benchmarks/RawGLProgram.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Tests/Game/MirelProcessRunner.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 2048, kHeight = 1536;
// The level's load and the first settling frames are left out; the drive runs on to the frame
// budget. The test drive's finger script: the truck is moving through the measured frames.
constexpr int kRunFrames = 400;
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 300;
constexpr int kPassengers = 12;
constexpr int kPassengersPerLayer = 3;

// The loop's phases as the stats line names them after its first fields, in its order.
constexpr const char* kPhaseNames[] = {"present",   "gui",   "guirepaint", "animation",    "particles",
                                       "audio",     "transforms", "input",  "housekeeping"};
constexpr int kPhaseCount = int(sizeof(kPhaseNames) / sizeof(kPhaseNames[0]));
constexpr int kGuiRepaintPhase = 2; // a part of the render time, not a phase of its own

struct FrameSample
{
    double totalNs, physicsNs, scriptsNs, renderNs;
    int draws;
    double phaseNs[kPhaseCount];
    double waitNs; // the pacing's wait before the frame, outside its total
};

struct RecordedDrive
{
    std::vector<FrameSample> frames; // measured ones only
    int inPlay = -1;                 // passengers in play at the probe's first line
    int aboardAtEnd = -1;            // passengers on the bed at its last line
    std::string failure;             // why there are none
};

// The PlayDrive description with its passengers made `kPassengers`: copies of the first, three
// to a layer at the fixture's spacing along the bed, each layer above the last. Empty (with the
// reason in `error`) when the description cannot be read or has no passengers.
std::string TwelvePassengerScene(std::string& error)
{
    nlohmann::json description;
    std::ifstream input(fs::path(MIREL_SOURCE_DIR) / "Tests/Fixtures/Scenes/PlayDrive/mainData.json");
    try
    {
        input >> description;
    }
    catch (const nlohmann::json::exception& parseError)
    {
        error = std::string("the PlayDrive description cannot be read: ") + parseError.what();
        return "";
    }
    // Built from a scratch folder: the settings piece by its own place.
    description["include"] = (fs::path(MIREL_SOURCE_DIR) / "Content/GameSettings.include.json").string();
    for (nlohmann::json& object : description["objects"])
    {
        if (object.value("gameObject", "") != "Passengers" || !object.contains("children") || object["children"].empty())
            continue;
        const nlohmann::json first = object["children"][0];
        const nlohmann::json& at = first["transform"]["m_LocalPosition"];
        const float y0 = at["y"].get<float>(), z0 = at["z"].get<float>();
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < kPassengers; ++i)
        {
            nlohmann::json passenger = first;
            passenger["gameObject"] = "Passenger" + std::to_string(i + 1);
            passenger["transform"]["m_LocalPosition"]["y"] = y0 + 0.55f * float(i / kPassengersPerLayer);
            passenger["transform"]["m_LocalPosition"]["z"] = z0 + 0.6f * float(i % kPassengersPerLayer);
            children.push_back(passenger);
        }
        object["children"] = children;
        return description.dump(2);
    }
    error = "the PlayDrive description has no passengers";
    return "";
}

RecordedDrive Record()
{
    RecordedDrive drive;
    const fs::path managed = fs::path(MIREL_BENCH_DATA) / "Managed";
    const fs::path resources = fs::path(MIREL_SHIPPED_DATA) / "mirel default resources";
    if (!fs::exists(managed / "MirelTweenSceneScripts.dll") || !fs::exists(resources))
    {
        drive.failure = "the scene's scripts (" + managed.string() + ") or the built-in resources (" +
                        resources.string() + ") are missing: the benchmark's build writes them";
        return drive;
    }
    const std::string sceneText = TwelvePassengerScene(drive.failure);
    if (sceneText.empty())
        return drive;
    char scratch[] = "/tmp/mirel-playframe-XXXXXX";
    if (!mkdtemp(scratch))
    {
        drive.failure = "no scratch folder";
        return drive;
    }
    const fs::path source = fs::path(scratch) / "Scene", built = fs::path(scratch) / "Built";
    fs::create_directories(source);
    std::ofstream(source / "mainData.json") << sceneText;
    const MirelRun build = RunCapturingOutput("'" MIREL_DATA_BUILDER "' '" + source.string() + "' '" + built.string() + "' '" +
                                              MIREL_BENCH_DATA "' 2>&1");
    if (build.status != 0)
    {
        drive.failure = "the twelve-passenger scene did not build: " + build.output;
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        return drive;
    }
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(built))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(managed, data / "Managed");
    fs::create_symlink(resources, data / "mirel default resources");
    const fs::path input = fs::path(scratch) / "input.txt";
    std::ofstream(input) << "1 touch 1 began 1536 384\n120 touch 1 ended 1536 384\n200 touch 2 began 1536 384\n"
                            "330 touch 2 ended 1536 384\n";
    const fs::path stats = fs::path(scratch) / "frames.txt";
    setenv("MIREL_PROFILE", "ipad", 1);
    const MirelRun run = RunMirelHeadless(data.string(), kRunFrames, scratch,
                                          "SDL_AUDIODRIVER=dummy MIREL_FRAME_TIME=0.0166667 MIREL_INPUT='" + input.string() +
                                              "' MIREL_FRAME_STATS='" + stats.string() + "'");
    std::ifstream lines(stats);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string tag;
        int frame = 0, shot = 0;
        FrameSample sample{};
        if (!(fields >> tag >> frame >> sample.totalNs >> sample.physicsNs >> sample.scriptsNs >> sample.renderNs >>
              sample.draws >> shot) ||
            tag != "frame")
            continue;
        for (double& phase : sample.phaseNs)
            fields >> phase;
        if (!(fields >> sample.waitNs))
        {
            drive.failure = "a stats line without the loop's phases: " + line;
            break;
        }
        if (frame > kWarmUpFrames && !shot && int(drive.frames.size()) < kMeasuredFrames)
            drive.frames.push_back(sample);
    }
    // PlayDrive frame N pos x y z view vx vy vz gear G speed S throttle T aboard A inplay P
    for (const std::vector<std::string>& words : LinesTagged(run.output, "PlayDrive"))
        if (words.size() == 21 && words[1] == "frame" && words[17] == "aboard" && words[19] == "inplay")
        {
            if (drive.inPlay < 0)
                drive.inPlay = std::atoi(words[20].c_str());
            drive.aboardAtEnd = std::atoi(words[18].c_str());
        }
    const std::string lastOutput = run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
    if (run.status == 0 && drive.inPlay != kPassengers)
        drive.failure = "the scene has " + std::to_string(drive.inPlay) + " passengers in play, not " +
                        std::to_string(kPassengers) + ": " + lastOutput;
    else if (run.status != 0 || int(drive.frames.size()) < kMeasuredFrames)
        drive.failure = "the drive ran " + std::to_string(drive.frames.size()) + " measured frames, status " +
                        std::to_string(run.status) + ": " + lastOutput;
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return drive;
}

const RecordedDrive& Drive()
{
    static const RecordedDrive drive = Record();
    return drive;
}

void PlayFrameMirel(benchmark::State& state)
{
    const RecordedDrive& drive = Drive();
    if (!drive.failure.empty())
    {
        state.SkipWithError(drive.failure.c_str());
        return;
    }
    size_t next = 0;
    double total = 0, physics = 0, scripts = 0, render = 0, draws = 0, wait = 0;
    double phases[kPhaseCount] = {};
    for (auto _ : state)
    {
        const FrameSample& frame = drive.frames[next++ % drive.frames.size()];
        state.SetIterationTime(frame.totalNs * 1e-9);
        total += frame.totalNs;
        physics += frame.physicsNs;
        scripts += frame.scriptsNs;
        render += frame.renderNs;
        draws += frame.draws;
        wait += frame.waitNs;
        for (int i = 0; i < kPhaseCount; ++i)
            phases[i] += frame.phaseNs[i];
    }
    const double n = double(state.iterations());
    state.counters["physics_ms"] = physics / n * 1e-6;
    state.counters["scripts_ms"] = scripts / n * 1e-6;
    state.counters["render_ms"] = render / n * 1e-6;
    state.counters["present_ms"] = phases[0] / n * 1e-6;
    // What no phase holds: the loop's own steps between the timed ones.
    double accounted = physics + scripts + render;
    for (int i = 0; i < kPhaseCount; ++i)
        if (i != kGuiRepaintPhase)
            accounted += phases[i];
    state.counters["other_ms"] = (total - accounted) / n * 1e-6;
    state.counters["accounted_pct"] = total > 0 ? 100.0 * accounted / total : 0.0;
    state.counters["draws"] = draws / n;
    state.counters["aboard_at_end"] = drive.aboardAtEnd;
    // The phase table, once per run: ms per frame and share of the frame.
    static bool printed = false;
    if (!printed)
    {
        printed = true;
        const auto row = [&](const char* name, double ns) {
            std::printf("  %-14s %8.3f ms %6.1f %%\n", name, ns / n * 1e-6, total > 0 ? 100.0 * ns / total : 0.0);
        };
        std::printf("PlayFrame phases (mean of %d frames; the GUI repaint is a part of render):\n", int(n));
        row("physics", physics);
        row("scripts", scripts);
        row("render", render);
        for (int i = 0; i < kPhaseCount; ++i)
            row(kPhaseNames[i], phases[i]);
        row("unaccounted", total - accounted);
        row("frame", total);
        std::printf("  %-14s %8.3f ms (before the frame, outside it)\n", "pacing wait", wait / n * 1e-6);
        std::fflush(stdout);
    }
}

void PlayFrameRawGL(benchmark::State& state)
{
    if (!EaglContext::IsDisplayAvailable())
    {
        state.SkipWithError("no headless display");
        return;
    }
    std::unique_ptr<EaglContext> context = EaglContext::Create(EaglContext::kApiGLES2, kWidth, kHeight);
    if (!context || !context->MakeCurrent() || !LoadGLESFunctions(GLES2()))
    {
        state.SkipWithError("no GLES 2 context of the screen's size");
        return;
    }
    GLESFunctions& gl = GLES2();
    const char* vs = "attribute vec4 p; void main() { gl_Position = p; }";
    const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(0.5, 0.6, 0.7, 1.0); }";
    const GLuint program = LinkRawProgram(gl, vs, fs, {"p"});
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    gl.glViewport(0, 0, kWidth, kHeight);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glUseProgram(program);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
    // Timed by hand, frame by frame, as the player's frames are, so both sides are one workload.
    for (auto _ : state)
    {
        timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        gl.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        gl.glFinish();
        clock_gettime(CLOCK_MONOTONIC, &end);
        state.SetIterationTime(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9);
    }
    // The quad must have reached every pixel: the far corner holds its colour.
    unsigned char corner[4] = {};
    gl.glReadPixels(kWidth - 1, kHeight - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    if (!linked || corner[2] < 170 || corner[2] > 190)
        state.SkipWithError("the full-screen quad did not fill the surface");
    gl.glDeleteProgram(program);
    state.counters["Mpixels"] = kWidth * kHeight * 1e-6;
}
} // namespace

BENCHMARK(PlayFrameMirel)->Name("PlayFrame@mirel")->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayFrameRawGL)->Name("PlayFrame@raw-gl-fill")->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);
