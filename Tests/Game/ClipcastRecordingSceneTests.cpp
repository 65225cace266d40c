// The gameplay-video road in mirel, headless, answered by the capture service's local half: the
// still ClipcastRecording scene starts, pauses, resumes and stops a recording through the game's
// recorder, the half answers the "Clipcast" object a scripted number of frames later and writes a
// thumbnail of the presented frame into the capture folder under Caches, and the scene loads it.
// Without the player's consent the half never hears of a start. The client secret from the
// settings reaches neither the output nor any file.
#include "Tests/Game/MirelProcessRunner.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char kTestSecret[] = "clipcast-scene-secret-4d2a";
const int kFrames = 20;

struct RecordingRun
{
    MirelRun run;
    std::vector<std::string> probe;             // the scene's "ClipProbe" lines, without the tag
    std::vector<std::string> thumbnails;        // the files of the capture folder, sorted
    std::vector<char> lastShot, firstThumbnail; // PNG bytes
    bool secretInAFile = false;
};

std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// `option`: the stored recording option, or "" for none.
RecordingRun RunRecordingScene(const std::string& option)
{
    RecordingRun result;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "ClipcastRecording";
    if (!fs::exists(scene / "mainData"))
    {
        result.run.output = scene.string() + " is written by the data target";
        return result;
    }
    char scratch[] = "/tmp/mirel-clipcast-XXXXXX";
    if (!mkdtemp(scratch))
        return result;
    const std::string folder = scratch;
    const fs::path data = fs::path(folder) / "Data";
    LinkTestSceneData(scene, data, true);
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/home/services.json")
        << "{\"credentials\": {\"Clipcast\": {\"ClientId\": \"scene-client\", \"ClientSecret\": \"" << kTestSecret
        << "\", \"RedirectUri\": \"app://scene\"}}}";
    std::string environment = "MIREL_FRAME_TIME=0.02 MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES "/Services/clipcast-run.json'";
    if (!option.empty())
        environment += " CLIPCAST_SCENE_OPTION=" + option;
    result.run = RunMirelHeadless(data.string(), kFrames, folder, environment);
    for (const std::vector<std::string>& words : LinesTagged(result.run.output, "ClipProbe"))
    {
        std::string line;
        for (size_t i = 1; i < words.size(); ++i)
            line += (i > 1 ? " " : "") + words[i];
        result.probe.push_back(line);
    }
    const fs::path captures = fs::path(folder) / "home" / "Caches" / "Captures";
    if (fs::exists(captures))
        for (const fs::directory_entry& entry : fs::directory_iterator(captures))
            result.thumbnails.push_back(entry.path().string());
    std::sort(result.thumbnails.begin(), result.thumbnails.end());
    if (!result.thumbnails.empty())
        result.firstThumbnail = ReadBytes(result.thumbnails.front());
    char shot[32];
    std::snprintf(shot, sizeof(shot), "frame%04d.png", kFrames - 1);
    result.lastShot = ReadBytes(fs::path(folder) / "shots" / shot);
    // Every file the run left under its home (preferences, caches, captures) is scanned.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(folder) / "home"))
    {
        if (!entry.is_regular_file() || entry.path().filename() == "services.json")
            continue;
        const std::vector<char> bytes = ReadBytes(entry.path());
        if (std::string(bytes.begin(), bytes.end()).find(kTestSecret) != std::string::npos)
            result.secretInAFile = true;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ClipcastRecordingScene, AConsentedRecordingIsAnsweredAndItsThumbnailIsTheLastShotAtAQuarterOfItsSide)
{
    const RecordingRun recording = RunRecordingScene("1");
    ASSERT_EQ(0, recording.run.status) << recording.run.output;
    const std::vector<std::string>& probe = recording.probe;
    const std::string& out = recording.run.output;
    EXPECT_EQ(std::string::npos, out.find(kTestSecret)) << out;
    EXPECT_FALSE(recording.secretInAFile);

    // The half answers the next frame; pause and resume follow its own paused state.
    for (const char* line : {"supported True", "recording True in update 2", "started in update 3",
                             "paused True in update 4", "paused False in update 6", "recording False in update 8",
                             "stopped in update 10"})
        EXPECT_TRUE(Contains(probe, line)) << line << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("Clipcast: recording started")) << out;
    EXPECT_NE(std::string::npos, out.find("Clipcast: playing the last recording")) << out;
    EXPECT_TRUE(Contains(probe, "hidden in update 14")) << out;

    ASSERT_EQ(1u, recording.thumbnails.size()) << out;
    EXPECT_TRUE(Contains(probe, "thumbnail at " + recording.thumbnails.front() + " in update 10")) << out;

    Image shotAsRead, thumbnailAsRead, shot, thumbnail;
    ASSERT_TRUE(LoadPNGIntoImage(shotAsRead, recording.lastShot.data(), recording.lastShot.size())) << out;
    ASSERT_TRUE(LoadPNGIntoImage(thumbnailAsRead, recording.firstThumbnail.data(), recording.firstThumbnail.size()));
    // Both as RGBA bytes, whatever channels their files have.
    shot.ReformatImageFrom(shotAsRead, shotAsRead.GetWidth(), shotAsRead.GetHeight(), kTexFormatRGBA32);
    thumbnail.ReformatImageFrom(thumbnailAsRead, thumbnailAsRead.GetWidth(), thumbnailAsRead.GetHeight(), kTexFormatRGBA32);
    ASSERT_EQ(shot.GetWidth() / 4, thumbnail.GetWidth());
    ASSERT_EQ(shot.GetHeight() / 4, thumbnail.GetHeight());
    if (TestProfileName() == "ipad")
    {
        EXPECT_EQ(512, thumbnail.GetWidth());
        EXPECT_EQ(384, thumbnail.GetHeight());
    }
    EXPECT_TRUE(Contains(probe, "thumbnail loaded " + std::to_string(thumbnail.GetWidth()) + " x " +
                                    std::to_string(thumbnail.GetHeight())))
        << out;

    // The scene is still: the thumbnail is the last shot with each pixel the mean of its 4 x 4 block.
    ASSERT_EQ(kTexFormatRGBA32, shot.GetFormat());
    ASSERT_EQ(kTexFormatRGBA32, thumbnail.GetFormat());
    int worst = 0, distinct = 0;
    const uint8_t* corner = thumbnail.GetRowPtr(0);
    for (int y = 0; y < thumbnail.GetHeight(); ++y)
        for (int x = 0; x < thumbnail.GetWidth(); ++x)
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += shot.GetRowPtr(y * 4 + dy)[(x * 4 + dx) * 4 + c];
                const int expected = (sum + 8) / 16;
                const int got = thumbnail.GetRowPtr(y)[x * 4 + c];
                worst = std::max(worst, std::abs(got - expected));
                if (std::abs(got - corner[c]) > 16)
                    ++distinct;
            }
    EXPECT_LE(worst, 2) << "the thumbnail is the frame scaled down";
    EXPECT_GT(distinct, 0) << "the picture shows the cube, not only the background";
}

TEST(ClipcastRecordingScene, WithoutTheOptionOnlyTheOptionOffLineIsWrittenAndTheHalfHearsNoStart)
{
    for (const char* option : {"", "0", "2"})
    {
        const RecordingRun recording = RunRecordingScene(option);
        ASSERT_EQ(0, recording.run.status) << recording.run.output;
        const std::string& out = recording.run.output;
        EXPECT_TRUE(Contains(recording.probe, "supported True")) << option << "\n" << out;
        EXPECT_TRUE(Contains(recording.probe, "recording False in update 2")) << option << "\n" << out;
        EXPECT_NE(std::string::npos, out.find("VideoRecorder: gameplay recording is switched off")) << option;
        EXPECT_EQ(std::string::npos, out.find("Clipcast: recording started")) << option << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find("ClipProbe started")) << option << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find("ClipProbe thumbnail")) << option << "\n" << out;
        EXPECT_TRUE(recording.thumbnails.empty()) << option;
        EXPECT_EQ(std::string::npos, out.find(kTestSecret)) << out;
    }
}
} // namespace
