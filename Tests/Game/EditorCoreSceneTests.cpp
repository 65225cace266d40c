// The level editor in `mirel`, headless, on both profiles: the EditorCore scene builds
// Theme0Template with a decoration at the camera's centre and starts the editor as its scene flow
// would. A tap on the centre selects the decoration, and the shot shows the selection frame's
// brackets, the rotate handle and the delete button where the editor says they are; resting the
// desktop pointer on the rotate handle shows the rotate cursor there; Return starts test play, and
// the overlay is gone from the next shot. Each shot is then held against its golden.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
struct ScreenSize
{
    int width, height;
};

ScreenSize ProfileScreen()
{
    return TestProfileName() == "desktop" ? ScreenSize{1280, 720} : ScreenSize{2048, 1536};
}

bool Desktop() { return TestProfileName() == "desktop"; }

// A pointer step at a screen point (origin bottom left): the mouse on the desktop, the first
// finger on the iPad.
std::string Line(int frame, const char* step, double x, double y)
{
    std::ostringstream line;
    line << frame << ' ';
    const std::string where = std::to_string(int(x + 0.5)) + " " + std::to_string(int(y + 0.5));
    const std::string kind = step;
    if (Desktop())
        line << (kind == "down" ? "pointer down 0 " : kind == "up" ? "pointer up 0 " : "pointer move ") << where;
    else
        line << "touch 1 " << (kind == "down" ? "began " : kind == "up" ? "ended " : "moved ") << where;
    return line.str() + "\n";
}

std::vector<std::string> TaggedLines(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    return lines;
}

struct Rect
{
    double x = 0, y = 0, width = 0, height = 0;
};

// "... frame X Y W H rotate X Y W H delete X Y W H top T" from the selection line.
bool ParseSelection(const std::string& line, Rect& frame, Rect& rotate, Rect& remove, double& top)
{
    auto read = [&line](const std::string& word, Rect& r) {
        const size_t at = line.find(" " + word + " ");
        return at != std::string::npos &&
               std::sscanf(line.c_str() + at + word.size() + 2, "%lf %lf %lf %lf", &r.x, &r.y, &r.width, &r.height) == 4;
    };
    const size_t at = line.find(" top ");
    return read("frame", frame) && read("rotate", rotate) && read("delete", remove) && at != std::string::npos &&
           std::sscanf(line.c_str() + at + 5, "%lf", &top) == 1;
}

struct EditorRun
{
    bool ran = false;
    std::string output;
    Image shot, picture;   // as drawn, and scaled down for the golden
};

void RunEditorCore(const std::string& script, int frames, EditorRun& run)
{
    char folder[] = "/tmp/mirel-editorcore-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string path = std::string(folder) + "/editor.input";
    std::ofstream(path) << script;
    const ScreenSize screen = ProfileScreen();
    run.ran = RunAndTakeLastShot("EditorCore", frames, 320, 320 * screen.height / screen.width, run.picture, run.output, &run.shot,
                                 "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + path + "'");
    std::remove(path.c_str());
    rmdir(folder);
}

// The pixel at a GUI point (origin top left); shots keep their bottom row first.
const uint8_t* GuiPixel(const Image& shot, double x, double y)
{
    const int column = int(x), row = shot.GetHeight() - 1 - int(y);
    return shot.GetImageData() + (size_t(row) * size_t(shot.GetWidth()) + size_t(column)) * 4;
}

bool IsColour(const uint8_t* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
}

std::string Describe(const uint8_t* pixel)
{
    return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
}
} // namespace

TEST(EditorCoreScene, ATapSelectsTheDecorationItsOverlayShowsAndReturnStartsTestPlay)
{
    const ScreenSize screen = ProfileScreen();
    const double cx = screen.width / 2.0, cy = screen.height / 2.0;
    const std::string tap = Line(4, "down", cx, cy) + Line(5, "up", cx, cy);

    // The tap: one selection, of the decoration, and one mode event from the start.
    EditorRun selected;
    RunEditorCore(tap, 10, selected);
    ASSERT_TRUE(selected.ran) << selected.output;
    EXPECT_EQ(std::string::npos, selected.output.find("Exception")) << selected.output;
    EXPECT_EQ(std::vector<std::string>{"editing"}, TaggedLines(selected.output, "EditorCore mode")) << selected.output;
    const std::vector<std::string> selections = TaggedLines(selected.output, "EditorCore selected");
    ASSERT_EQ(1u, selections.size()) << selected.output;
    EXPECT_NE(std::string::npos, selections[0].find(" tag Decoration ")) << selections[0];
    Rect frame, rotate, remove;
    double top = 0;
    ASSERT_TRUE(ParseSelection(selections[0], frame, rotate, remove, top)) << selections[0];
    // The decoration stands at the camera's centre; the edit area starts at its fraction.
    EXPECT_LE(frame.x, cx);
    EXPECT_GE(frame.x + frame.width, cx);
    EXPECT_LE(frame.y, cy);
    EXPECT_GE(frame.y + frame.height, cy);
    EXPECT_NEAR(screen.height * (1 - (Desktop() ? 0.824 : 0.84375)), top, 0.01);
    const double side = 20 * (Desktop() ? 1.0 : 1.6);
    EXPECT_NEAR(rotate.width, side, 0.01);
    EXPECT_NEAR(remove.width, side, 0.01);

    const Image& shot = selected.shot;
    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    // The brackets: white along the frame's top row and left column at the top-left corner, and
    // at the bottom-right corner's last row and column.
    const double right = frame.x + frame.width - 1, bottom = frame.y + frame.height - 1;
    const double corners[][2] = {{frame.x + 0.5, frame.y + 0.5}, {frame.x + 4.5, frame.y + 0.5}, {frame.x + 0.5, frame.y + 4.5},
                                 {right + 0.5, bottom + 0.5}, {right - 3.5, bottom + 0.5}, {right + 0.5, bottom - 3.5}};
    for (const auto& c : corners)
        EXPECT_TRUE(IsColour(GuiPixel(shot, c[0], c[1]), 255, 255, 255))
            << "bracket at " << c[0] << ", " << c[1] << ": " << Describe(GuiPixel(shot, c[0], c[1]));
    // The rotate handle (red) diagonally outside the top-left corner, the delete button (blue)
    // above the top-right one, each the margin away.
    EXPECT_LT(rotate.x + rotate.width, frame.x);
    EXPECT_LT(rotate.y + rotate.height, frame.y);
    EXPECT_TRUE(IsColour(GuiPixel(shot, rotate.x + rotate.width / 2, rotate.y + rotate.height / 2), 255, 0, 0))
        << Describe(GuiPixel(shot, rotate.x + rotate.width / 2, rotate.y + rotate.height / 2));
    const double dx = remove.x + remove.width / 2, dy = remove.y + remove.height / 2;
    EXPECT_TRUE(IsColour(GuiPixel(shot, dx, dy), 0, 0, 255)) << Describe(GuiPixel(shot, dx, dy));
    EXPECT_GT(remove.x, frame.x + frame.width);
    EXPECT_LT(remove.y + remove.height, frame.y);
    ExpectNearGolden(selected.picture, "EditorCore/EditorCoreScene-" + TestProfileName() + "-selected.png", 0.01);

    // Resting on the rotate handle: the desktop draws the rotate cursor (magenta) over it; a
    // touch screen has no cursor to stand in for.
    const double hx = rotate.x + rotate.width / 2, hy = screen.height - (rotate.y + rotate.height / 2);
    EditorRun rested;
    RunEditorCore(tap + (Desktop() ? Line(7, "move", hx, hy) : std::string()), 10, rested);
    ASSERT_TRUE(rested.ran) << rested.output;
    EXPECT_EQ(std::string::npos, rested.output.find("Exception")) << rested.output;
    const uint8_t* under = GuiPixel(rested.shot, hx, screen.height - hy);
    if (Desktop())
        EXPECT_TRUE(IsColour(under, 255, 0, 255)) << "the rotate cursor: " << Describe(under);
    else
        EXPECT_TRUE(IsColour(under, 255, 0, 0)) << "the rotate handle, no cursor: " << Describe(under);
    // Without a cursor, resting shows exactly what the selection showed: the same golden.
    ExpectNearGolden(rested.picture, "EditorCore/EditorCoreScene-" + TestProfileName() + (Desktop() ? "-rotate.png" : "-selected.png"),
                     0.01);

    // Return: test play, the selection cleared, and no overlay in the shot.
    EditorRun testing;
    RunEditorCore(tap + "7 key down 13\n8 key up 13\n", 11, testing);
    ASSERT_TRUE(testing.ran) << testing.output;
    EXPECT_EQ(std::string::npos, testing.output.find("Exception")) << testing.output;
    EXPECT_EQ((std::vector<std::string>{"editing", "testing"}), TaggedLines(testing.output, "EditorCore mode")) << testing.output;
    const std::vector<std::string> after = TaggedLines(testing.output, "EditorCore selected");
    ASSERT_EQ(2u, after.size()) << testing.output;
    EXPECT_EQ("none", after[1]);
    EXPECT_FALSE(IsColour(GuiPixel(testing.shot, frame.x + 0.5, frame.y + 0.5), 255, 255, 255)) << "no bracket";
    EXPECT_FALSE(IsColour(GuiPixel(testing.shot, rotate.x + rotate.width / 2, rotate.y + rotate.height / 2), 255, 0, 0))
        << "no rotate handle";
    EXPECT_FALSE(IsColour(GuiPixel(testing.shot, dx, dy), 0, 0, 255)) << "no delete button";
    ExpectNearGolden(testing.picture, "EditorCore/EditorCoreScene-" + TestProfileName() + "-testing.png", 0.01);
}
