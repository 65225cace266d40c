// A physics scene run by the real `mirel`, headless: a stack of two boxes, a sphere and a capsule
// lying along X are dropped onto a static ground box; each carries a script that logs its height
// every frame, and each must fall and come to rest on what is below it.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace
{
struct Heights
{
    float first = NAN;
    float last = NAN;
    int frames = 0;
};

// "HeightProbe <name> <frame> <height>" lines, by object name.
std::map<std::string, Heights> LoggedHeights(const std::string& output)
{
    std::map<std::string, Heights> heights;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        std::istringstream fields(line);
        std::string tag, name;
        int frame = 0;
        float height = NAN;
        if (!(fields >> tag >> name >> frame >> height) || tag != "HeightProbe")
            continue;
        Heights& entry = heights[name];
        if (entry.frames == 0)
            entry.first = height;
        entry.last = height;
        ++entry.frames;
    }
    return heights;
}
} // namespace

TEST(PhysicsScene, DroppedBodiesComeToRestOnTheGroundWithinAMillimetre)
{
    // 120 frames at the display rate are about two seconds: enough to fall and settle.
    const MirelRun run = RunTestSceneHeadless("PhysicsDrop", 120);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;

    const struct
    {
        const char* name;
        float start, resting;  // resting: the height where it would only touch what is below
        int contactsBelow;     // resting contacts under it, each one skin width deep
    } bodies[] = {
        {"Box0", 0.6f, 0.5f, 1}, {"Box1", 1.75f, 1.5f, 2}, {"Sphere", 2.0f, 0.5f, 1}, {"Capsule", 1.5f, 0.5f, 1},
    };
    // The scene's minimum penetration: a resting contact sinks this far.
    const float kSkinWidth = 0.01f;
    const std::map<std::string, Heights> heights = LoggedHeights(run.output);
    for (const auto& body : bodies)
    {
        SCOPED_TRACE(body.name);
        auto found = heights.find(body.name);
        ASSERT_NE(heights.end(), found) << run.output;
        EXPECT_GT(found->second.frames, 100);
        // It started where the scene put it (the first Update may come after a step or two) ...
        EXPECT_GT(found->second.first, body.resting + 0.05f);
        EXPECT_LE(found->second.first, body.start + 1e-3f);
        // ... and rests on what is below it.
        EXPECT_NEAR(body.resting - float(body.contactsBelow) * kSkinWidth, found->second.last, 1e-3f);
    }
}
