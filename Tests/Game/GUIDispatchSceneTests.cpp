// The immediate-mode GUI in the real `mirel`, headless: three OnGUI probes at depths -1, 0 and 2
// (registered in the order 0, 2, -1) and an input script that presses on the depth-0 probe's
// button, drags, releases and presses Tab twice. Every input event reaches the probes in depth
// order until one uses it; the pressed probe holds the hot control until the release; Tab gives
// keyboard focus to the first focusable control in depth order, then the next.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
std::vector<std::string> Tagged(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    return lines;
}
} // namespace

TEST(GUIDispatchScene, InputScriptEventsReachTheOnGUIScriptsInDepthOrderWithHotAndKeyboardControl)
{
    char folder[] = "/tmp/mirel-gui-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/gui.input";
    {
        // Screen positions (origin bottom left); the depth-0 probe's button spans x 200-300 and
        // the 50 pixels from 10 above the bottom edge.
        std::ofstream file(script);
        file << "3 pointer move 250 35\n"
                "4 pointer down 0 250 35\n"
                "5 pointer move 270 30\n"
                "6 pointer up 0 270 30\n"
                "7 key down 9\n"
                "8 key up 9\n"
                "9 key down 9\n"
                "10 key up 9\n";
    }
    const MirelRun run = RunTestSceneHeadless("GUIDispatch", 11, "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'");
    std::remove(script.c_str());
    rmdir(folder);
    ASSERT_EQ(0, run.status) << run.output;

    const std::vector<std::string> screen = Tagged(run.output, "GUIScreen");
    ASSERT_EQ(1u, screen.size()) << run.output;
    const int height = std::stoi(screen[0]);
    std::map<std::string, std::string> ids;
    for (const std::string& line : Tagged(run.output, "GUIID"))
        ids[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    ASSERT_EQ(3u, ids.size()) << run.output;
    EXPECT_NE(ids["minus"], ids["zero"]);

    // "label type x y button hot keyboard": the event as each probe saw it, in GUI coordinates
    // (y from the top), with the hot and keyboard controls of that moment.
    const std::string pressY = std::to_string(height - 35), dragY = std::to_string(height - 30);
    const std::string zero = ids["zero"], minus = ids["minus"];
    const std::vector<std::string> expected = {
        // The press: the depth -1 probe first, then the depth-0 probe, which uses it.
        "minus MouseDown 250 " + pressY + " 0 0 0",
        "zero MouseDown 250 " + pressY + " 0 0 0",
        // The drag and the release reach the hot probe, which uses them.
        "minus MouseDrag 270 " + dragY + " 0 " + zero + " 0",
        "zero MouseDrag 270 " + dragY + " 0 " + zero + " 0",
        "minus MouseUp 270 " + dragY + " 0 " + zero + " 0",
        "zero MouseUp 270 " + dragY + " 0 " + zero + " 0",
        // The release far away that follows every release lies outside every clip: Ignore.
        "minus Ignore far far 0 0 0",
        "zero Ignore far far 0 0 0",
        "two Ignore far far 0 0 0",
        // Tab, its release, Tab again: nobody uses them; focus moves after each Tab.
        "minus KeyDown 0 0 0 0 0",
        "zero KeyDown 0 0 0 0 0",
        "two KeyDown 0 0 0 0 0",
        "minus KeyUp 0 0 0 0 " + minus,
        "zero KeyUp 0 0 0 0 " + minus,
        "two KeyUp 0 0 0 0 " + minus,
        "minus KeyDown 0 0 0 0 " + minus,
        "zero KeyDown 0 0 0 0 " + minus,
        "two KeyDown 0 0 0 0 " + minus,
        "minus KeyUp 0 0 0 0 " + zero,
        "zero KeyUp 0 0 0 0 " + zero,
        "two KeyUp 0 0 0 0 " + zero,
    };
    EXPECT_EQ(expected, Tagged(run.output, "GUI")) << run.output;
    EXPECT_EQ((std::vector<std::string>{minus, zero}), Tagged(run.output, "GUIFocus")) << run.output;
}
