// The on-screen keyboard in a headless run of the real `mirel`: the KeyboardRun scene's probe
// opens four keyboards one after the other and the input script types into them (a name finished
// with Return, a secure text, a cancelled change); the fourth is still open when the probe loads
// level 1, and the load ends it.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> KeyboardLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 9, "Keyboard ") == 0)
            lines.push_back(line.substr(9));
    return lines;
}
} // namespace

TEST(KeyboardRun, TypedFinishedSecureCancelledAndEndedByALevelLoad)
{
    const std::string fixtures = std::string(std::getenv("MIREL_SOURCE_DIR")) + "/Tests/Fixtures/Input/";
    const MirelRun run =
        RunTestSceneHeadless("KeyboardRun", 30, "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + fixtures + "KeyboardRun.input'");
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<std::string> expected = {
        "first open active True visible True",
        "first done True text 'Level 7' active False",
        "secure open",
        "secure done True length 7",
        "cancelled open text 'Initial name'",
        "cancelled done True text 'Initial name'",
        "fourth open active True done False",
        "after load done True active False visible False",
    };
    EXPECT_EQ(expected, KeyboardLines(run.output)) << run.output;
    // The secure text reaches no line of the run's output.
    std::istringstream stream(run.output);
    std::string line;
    int number = 0;
    while (std::getline(stream, line))
    {
        ++number;
        EXPECT_EQ(std::string::npos, line.find("hunter2")) << "line " << number << ": " << line;
    }
}
