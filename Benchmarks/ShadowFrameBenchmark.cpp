// One frame of Tests/Fixtures/Scenes/ShadowedBoxes (a camera, a shadowing directional light, three
// boxes and a ground in a forward shader that samples the light's shadow map): `mirel` headless on
// the iPad profile (2048 x 1536) writes each player frame's time (MIREL_FRAME_STATS), and the frames
// after the first few, screenshot frames left out, are the iterations of ShadowFrame@mirel (manual
// time: the player loop's own wall time). ShadowFrame@unshadowed is the same scene built with the
// light's shadows off, run the same way: its ratio is what the shadows leave of the frame rate.
#include "Tests/Game/MirelProcessRunner.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kRunFrames = 160;
constexpr int kWarmUpFrames = 20;
// Replayed in order (and round again past the frames recorded).
constexpr int kMeasuredFrames = 100;

struct RecordedRun
{
    std::vector<double> frameNs, renderNs;
    std::string failure;
};

// Builds the fixture (with the light's shadow type `shadowType`) and runs it, keeping the frame times.
RecordedRun Record(int shadowType)
{
    RecordedRun result;
    const fs::path fixture = fs::path(MIREL_SOURCE_DIR) / "Tests/Fixtures/Scenes/ShadowedBoxes";
    const fs::path resources = fs::path(MIREL_SHIPPED_DATA) / "mirel default resources";
    nlohmann::json description;
    try
    {
        std::ifstream input(fixture / "mainData.json");
        input >> description;
    }
    catch (const nlohmann::json::exception& error)
    {
        result.failure = std::string("the ShadowedBoxes description cannot be read: ") + error.what();
        return result;
    }
    description["include"] = (fs::path(MIREL_SOURCE_DIR) / "Content/GameSettings.include.json").string();
    bool found = false;
    for (nlohmann::json& object : description["objects"])
        if (object.value("name", "") == "Sun Light")
        {
            object["fields"]["m_Shadows"]["m_Type"] = shadowType;
            found = true;
        }
    if (!found)
    {
        result.failure = "the ShadowedBoxes description has no \"Sun Light\"";
        return result;
    }
    char scratch[] = "/tmp/mirel-shadowframe-XXXXXX";
    if (!mkdtemp(scratch))
    {
        result.failure = "no scratch folder";
        return result;
    }
    const fs::path source = fs::path(scratch) / "Scene", built = fs::path(scratch) / "Built";
    fs::create_directories(source);
    std::ofstream(source / "mainData.json") << description.dump(2);
    for (const char* file : {"Test-ShadowedDiffuse.shader", "box.mesh", "ground.mesh"})
        fs::copy_file(fixture / file, source / file);
    const MirelRun build = RunCapturingOutput("'" MIREL_DATA_BUILDER "' '" + source.string() + "' '" + built.string() +
                                              "' 2>&1");
    const fs::path data = fs::path(scratch) / "Data";
    const fs::path stats = fs::path(scratch) / "frames.txt";
    if (build.status != 0)
        result.failure = "the scene did not build: " + build.output;
    else
    {
        fs::create_directories(data);
        for (const fs::directory_entry& entry : fs::directory_iterator(built))
            fs::create_symlink(entry.path(), data / entry.path().filename());
        fs::create_symlink(resources, data / "mirel default resources");
        if (!fs::exists(data / "Managed"))
            fs::create_directory_symlink(fs::path(MIREL_SHIPPED_DATA) / "Managed", data / "Managed");
        setenv("MIREL_PROFILE", "ipad", 1);
        const MirelRun run = RunMirelHeadless(data.string(), kRunFrames, scratch,
                                              "SDL_AUDIODRIVER=dummy MIREL_FRAME_TIME=0.0166667 MIREL_FRAME_STATS='" +
                                                  stats.string() + "'");
        std::ifstream lines(stats);
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream fields(line);
            std::string tag;
            int frame = 0, shot = 0, draws = 0;
            double total = 0, physics = 0, scripts = 0, render = 0;
            if (!(fields >> tag >> frame >> total >> physics >> scripts >> render >> draws >> shot) || tag != "frame")
                continue;
            if (frame > kWarmUpFrames && !shot)
            {
                result.frameNs.push_back(total);
                result.renderNs.push_back(render);
            }
        }
        if (run.status != 0 || result.frameNs.empty())
            result.failure = "the scene ran " + std::to_string(result.frameNs.size()) + " measured frames, status " +
                             std::to_string(run.status) + ": " +
                             run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}

void Replay(benchmark::State& state, const RecordedRun& run)
{
    if (!run.failure.empty())
    {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    size_t next = 0;
    double render = 0;
    for (auto _ : state)
    {
        const size_t i = next++ % run.frameNs.size();
        state.SetIterationTime(run.frameNs[i] * 1e-9);
        render += run.renderNs[i];
    }
    state.counters["render_ms"] = render / double(state.iterations()) * 1e-6;
}

void ShadowFrameShadowed(benchmark::State& state)
{
    static const RecordedRun run = Record(1);
    Replay(state, run);
}

void ShadowFrameUnshadowed(benchmark::State& state)
{
    static const RecordedRun run = Record(0);
    Replay(state, run);
}
} // namespace

BENCHMARK(ShadowFrameShadowed)
    ->Name("ShadowFrame@mirel")->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowFrameUnshadowed)
    ->Name("ShadowFrame@unshadowed")->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);
