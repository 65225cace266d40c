// What the environment makes of a run (data folder, bound, shots folder, offscreen) and which
// ticks of a bounded offscreen run leave a screenshot.
#include "Classes/AppController.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace
{
// Sets the variables for one case and restores the previous values afterwards.
class Environment
{
public:
    // A null value unsets the variable for the case, so a list can clear what the calling shell
    // had exported. The names in one list must be distinct: the destructor restores in list order,
    // so a repeated name would end on the value set by its first entry, not on the original.
    Environment(std::vector<std::pair<std::string, const char*>> values)
    {
        for (auto& value : values)
        {
            // Read before the change and copied into a string at once, because setenv and unsetenv
            // may invalidate the pointer getenv returned.
            const char* previous = getenv(value.first.c_str());
            m_Saved.push_back({value.first, previous ? previous : "", previous != nullptr});
            if (value.second)
                setenv(value.first.c_str(), value.second, 1);
            else
                unsetenv(value.first.c_str());
        }
    }
    ~Environment()
    {
        for (const Saved& saved : m_Saved)
        {
            if (saved.present)
                setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                unsetenv(saved.name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name, value;
        // Tells a variable that was set to an empty string from one that was not set; both store
        // an empty value, but the second must be unset again.
        bool present;
    };
    std::vector<Saved> m_Saved;
};
} // namespace

TEST(AppOptions, TheEnvironmentChoosesDataFramesShotsAndOffscreen)
{
    const struct
    {
        // In the five inputs from here to shots, null means the variable is unset for the case.
        const char* display;
        const char* driver;
        const char* frames;
        const char* data;
        const char* shots;
        bool offscreen;
        // -1 stands for an unbounded run, while 0 is a valid count and is kept as 0.
        int maxFrames;
        const char* dataFolder;
        const char* shotsFolder;
    } cases[] = {
        // No display: offscreen and bounded by default, everything beside the executable.
        {nullptr, nullptr, nullptr, nullptr, nullptr, true, kDefaultOffscreenFrames, "/opt/m/Data", "/opt/m/shots"},
        // A display: a window, unbounded unless MIREL_FRAMES says so.
        {":0", nullptr, nullptr, nullptr, nullptr, false, -1, "/opt/m/Data", "/opt/m/shots"},
        {":0", nullptr, "25", "/d", "/s", false, 25, "/d", "/s"},
        // SDL's driver choice wins over the display variables.
        {":0", "offscreen", "0", nullptr, nullptr, true, 0, "/opt/m/Data", "/opt/m/shots"},
        {nullptr, "x11", nullptr, nullptr, nullptr, false, -1, "/opt/m/Data", "/opt/m/shots"},
        // A frame count that is not one falls back to the default bound.
        {nullptr, nullptr, "12x", nullptr, nullptr, true, kDefaultOffscreenFrames, "/opt/m/Data", "/opt/m/shots"},
        {nullptr, nullptr, "-4", nullptr, nullptr, true, kDefaultOffscreenFrames, "/opt/m/Data", "/opt/m/shots"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.display ? c.display : "-") << " " << (c.driver ? c.driver : "-")
                                        << " " << (c.frames ? c.frames : "-"));
        // Every variable the case depends on is set or cleared, WAYLAND_DISPLAY included, so the
        // desktop session running the tests cannot change the result. The object must outlive the
        // call below; its destructor restores the variables at the end of each pass.
        Environment environment({{"DISPLAY", c.display},
                                 {"WAYLAND_DISPLAY", nullptr},
                                 {"SDL_VIDEODRIVER", c.driver},
                                 {"MIREL_FRAMES", c.frames},
                                 {"MIREL_DATA_PATH", c.data},
                                 {"MIREL_SHOTS", c.shots}});
        const AppOptions options = AppOptionsFromEnvironment("/opt/m");
        EXPECT_EQ(c.offscreen, options.offscreen);
        EXPECT_EQ(c.maxFrames, options.maxFrames);
        EXPECT_EQ(c.dataFolder, options.dataFolder);
        EXPECT_EQ(c.shotsFolder, options.shotsFolder);
        EXPECT_EQ("/opt/m", options.applicationFolder);
    }
}

TEST(AppOptions, AHandfulOfScreenshotsSpreadOverTheRunFirstAndLastIncluded)
{
    const struct
    {
        int frames;
        // With more than five frames, the lists follow i * (frames - 1) / 4 rounded down for i
        // from 0 to 4: for 300 frames, 74.75 gives 74 and 224.25 gives 224.
        std::vector<int> shots;
    } cases[] = {
        {0, {}},
        {1, {0}},
        {3, {0, 1, 2}},
        {5, {0, 1, 2, 3, 4}},
        {6, {0, 1, 2, 3, 5}},
        {300, {0, 74, 149, 224, 299}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frames);
        std::vector<int> shots;
        // Starts one tick before the run and ends one past it, so a shot outside 0 to frames - 1
        // would show up as an extra entry.
        for (int frame = -1; frame <= c.frames; ++frame)
            if (IsScreenshotFrame(frame, c.frames))
                shots.push_back(frame);
        EXPECT_EQ(c.shots, shots);
        // The count must agree with the predicate, also for runs shorter than five frames.
        EXPECT_EQ(int(c.shots.size()), ScreenshotCount(c.frames));
    }
}

TEST(AppOptions, AShotIntervalAddsEveryNthTickToTheHandful)
{
    const struct
    {
        int frames, interval;
        // The union of the handful and the multiples of the interval, each tick once: 7 frames
        // give 0, 1, 3, 4, 6, and interval 2 adds only tick 2. Interval 0 adds nothing.
        std::vector<int> shots;
    } cases[] = {
        {300, 0, {0, 74, 149, 224, 299}},
        {300, 60, {0, 60, 74, 120, 149, 180, 224, 240, 299}},
        {7, 2, {0, 1, 2, 3, 4, 6}},
        {10, 100, {0, 2, 4, 6, 9}},
        {0, 5, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " every " << c.interval);
        std::vector<int> shots;
        for (int frame = -1; frame <= c.frames; ++frame)
            if (IsScreenshotFrame(frame, c.frames, c.interval))
                shots.push_back(frame);
        EXPECT_EQ(c.shots, shots);
    }
    // MIREL_SHOT_INTERVAL sets it; unset or not a count, there is none.
    for (const auto& [text, interval] : std::vector<std::pair<const char*, int>>{{"60", 60}, {nullptr, 0}, {"often", 0}})
    {
        // Only the interval is checked here, so the display variables keep whatever values they
        // have.
        Environment environment({{"MIREL_SHOT_INTERVAL", text}, {"MIREL_FRAMES", nullptr}});
        EXPECT_EQ(interval, AppOptionsFromEnvironment("/opt/m").shotInterval) << (text ? text : "-");
    }
}
