// The shipped game played as a person plays it in a window, with the mouse as the finger (the
// `ipad` profile on a host without a touch screen): PLAY on the main view, PLAY on the level list
// (the first level is the one selected), the left button held on the right half of the window
// until the finish, then the result's MENU button, back on the menu with the result stored. And the
// editor's test play: it starts at rest (no passenger falls while nobody drives) and the held
// button drives it to the finish, which returns to editing. Every click lands where the scene data
// puts its button, seen through the scene's camera; every wait is on what the game reports (its
// verbose log and its frame counter).
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

// After gtest: the X headers define names that gtest uses.
#include "Tests/Game/Windowed/WindowedGame.h"

using namespace windowed;

namespace
{
using nlohmann::json;

json ReadContent(const std::string& relative)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/Content/" + relative);
    return json::parse(file, nullptr, false);
}

// The nested game object named `name` anywhere under `node`, or null.
const json* FindObject(const json& node, const std::string& name)
{
    if (node.is_object())
    {
        if (node.contains("gameObject") && node["gameObject"] == name)
            return &node;
        for (const auto& item : node.items())
            if (const json* found = FindObject(item.value(), name))
                return found;
    }
    else if (node.is_array())
        for (const json& item : node)
            if (const json* found = FindObject(item, name))
                return found;
    return nullptr;
}

double Coordinate(const json* object, const char* axis)
{
    return object ? object->at("transform").at("m_LocalPosition").at(axis).get<double>() : 0.0;
}

// A point of the menu's button plane (world z 0) as the menu camera sees it from 20 units in front
// of the view's anchor (x, y) with its vertical field of view, in window pixels from the top left
// (the window shows the screen stretched to its own size).
struct MenuLook
{
    double anchorX = 0.0, anchorY = 0.0, fieldOfView = 60.0, distance = 20.0;
    void ToWindow(double x, double y, const WindowInput& input, int& wx, int& wy) const
    {
        const double half = distance * std::tan(fieldOfView * 0.5 * M_PI / 180.0);
        const double aspect = double(input.Width()) / double(input.Height());
        wx = int(input.Width() * (0.5 + (x - anchorX) / (2.0 * half * aspect)));
        wy = int(input.Height() * (0.5 - (y - anchorY) / (2.0 * half)));
    }
};

// The play scene's heads-up camera: orthographic, 5 units half height, centred on the HUD.
void HudToWindow(double x, double y, const WindowInput& input, int& wx, int& wy)
{
    const double perUnit = input.Height() / 10.0;
    wx = int(input.Width() / 2.0 + x * perUnit);
    wy = int(input.Height() / 2.0 - y * perUnit);
}

const char kMainView[] = "MenuTapInput: the view 'MainView' is shown";
const char kLevelList[] = "MenuTapInput: the view 'LevelSelectView' is shown";
} // namespace

TEST(WindowedPlay, TheFirstLevelIsDrivenByTheHeldPointerAndItsResultLeftByClicksBackToTheMenu)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the desktop has no drive zones: a held button drives nothing there";
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    const json menu = ReadContent("Scenes/Menu.json");
    const json play = ReadContent("Scenes/Play/PlayScene.include.json");
    ASSERT_FALSE(menu.is_discarded());
    ASSERT_FALSE(play.is_discarded());
    const json* mainView = FindObject(menu, "MainView");
    const json* listView = FindObject(menu, "LevelSelectView");
    const json* playButton = FindObject(menu, "LevelSelectButton");
    const json* playLevel = FindObject(menu, "PlayLevel");
    const json* resultPanel = FindObject(play, "ResultPanel");
    ASSERT_TRUE(mainView && listView && playButton && playLevel && resultPanel);
    const json* menuButton = FindObject(*resultPanel, "BackToMenuButton");
    ASSERT_TRUE(menuButton);
    // Where the HUD raises the panel to.
    double resultY = 0.0;
    for (const json& component : FindObject(play, "HUD")->at("components"))
        if (component.value("name", "") == "LevelHud")
            resultY = component.at("fields").at("resultShownPosition").at("y").get<double>();

    WindowedGame game(MIREL_BUILT_DATA, {"SDL_AUDIODRIVER=dummy", "MIREL_FRAME_TIME=0.0166667"});
    ASSERT_TRUE(game.Started());
    Window window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << "the game opened no window";
    WindowInput input(display, window);
    EXPECT_TRUE(game.WaitForOutput("The primary mouse button is a finger")) << game.Output();

    // The main view, past the launch screen; its transition in takes no taps.
    ASSERT_TRUE(game.WaitForOutput(kMainView, 180.0)) << game.Output();
    ASSERT_TRUE(game.WaitForFrames(20)) << game.Output();
    MenuLook look;
    look.anchorX = Coordinate(mainView, "x");
    look.anchorY = Coordinate(mainView, "y");
    int x = 0, y = 0;
    look.ToWindow(Coordinate(playButton, "x"), Coordinate(playButton, "y"), input, x, y);
    ASSERT_TRUE(ClickAt(game, input, x, y)) << game.Output();
    ASSERT_TRUE(game.WaitForOutput(kLevelList)) << game.Output();

    // The level list, the first level selected: its PLAY loads the play scene.
    ASSERT_TRUE(game.WaitForFrames(20)) << game.Output();
    look.anchorX = Coordinate(listView, "x");
    look.anchorY = Coordinate(listView, "y");
    look.ToWindow(Coordinate(playLevel, "x"), Coordinate(playLevel, "y"), input, x, y);
    ASSERT_TRUE(ClickAt(game, input, x, y)) << game.Output();
    ASSERT_TRUE(game.WaitForOutput("LevelStart {LevelName=Tutorial01}", 120.0)) << game.Output();
    ASSERT_TRUE(game.WaitForFrames(9)) << game.Output();

    // The finger on the right half, lifted before the ramp and the bump so that the load stays on
    // the bed, then held until the level reports its end. Every frame is 1/60 s of game time, so
    // the frame counter is the level's clock.
    input.MovePointer(input.Width() * 3 / 4, input.Height() / 2);
    const int start = game.Frame();
    auto frameReached = [&](int offset) {
        return WaitFor([&] { return game.Frame() >= start + offset; }, 300.0, 2);
    };
    auto ended = [&] {
        const std::string output = game.Output();
        return output.find("LevelController: 'Tutorial01' complete") != std::string::npos ||
               output.find("LevelController: 'Tutorial01' failed") != std::string::npos;
    };
    for (const auto& hold : {std::make_pair(0, 120), std::make_pair(200, 330), std::make_pair(420, 100000)})
    {
        ASSERT_TRUE(frameReached(hold.first)) << game.Output();
        input.Button(1, true);
        ASSERT_TRUE(WaitFor([&] { return ended() || game.Frame() >= start + hold.second; }, 600.0, 2)) << game.Output();
        input.Button(1, false);
        if (ended())
            break;
    }
    ASSERT_TRUE(game.Says("LevelController: 'Tutorial01' complete")) << "the truck did not reach the finish\n"
                                                                      << game.Output();

    // The result runs to its end and leaves its buttons; MENU goes back to the menu scene.
    ASSERT_TRUE(game.WaitForOutput("LevelController: the result of 'Tutorial01' is shown", 180.0)) << game.Output();
    ASSERT_TRUE(game.WaitForFrames(20)) << game.Output(); // the panel's slide in
    const size_t viewsBefore = CountOf(game.Output(), "MenuTapInput: the view '");
    HudToWindow(Coordinate(menuButton, "x"), resultY + Coordinate(menuButton, "y"), input, x, y);
    ASSERT_TRUE(ClickAt(game, input, x, y)) << game.Output();
    EXPECT_TRUE(game.WaitForAnother("MenuTapInput: the view '", viewsBefore, 120.0)) << game.Output();

    XCloseDisplay(display);
    EXPECT_EQ(0, game.Terminate());
    const std::string output = game.Output();
    // The result stored, with the preferences written when the game ended.
    EXPECT_NE(std::string::npos, game.Preferences().find("Result_Tutorial01")) << game.Preferences() << output;
    EXPECT_LT(output.find("LevelController: the result of 'Tutorial01' is shown"), output.rfind("MenuTapInput: the view '"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
}

// The editor's TEST button, clicked in the window, starts the test play as the play scene starts:
// the truck at rest on its start, so that with nobody driving no passenger leaves it. (It used to
// roll back off the ground's start and lose them: the body got its centre of mass worked out
// again when the editor let it go.)
TEST(WindowedPlay, TheEditorsTestPlayStartsAtRestAndLosesNoPassengerWhileNobodyDrives)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    WindowedGame game(MIREL_BUILT_DATA, {"SDL_AUDIODRIVER=dummy", "MIREL_FRAME_TIME=0.0166667", "MIREL_START_LEVEL=3"});
    ASSERT_TRUE(game.Started());
    Window window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << "the game opened no window";
    WindowInput input(display, window);
    ASSERT_TRUE(game.WaitForOutput("LevelEditor: editing", 180.0)) << game.Output();
    ASSERT_TRUE(game.WaitForFrames(20)) << game.Output();

    // TEST, at the right end of the top toolbar: the overlay camera shows 16 units of height
    // about the toolbars' origin, the toolbar's row at 6.8 up, the play/stop control 10.1 right.
    const double perUnit = input.Height() / 16.0;
    ASSERT_TRUE(ClickAt(game, input, int(input.Width() / 2.0 + 10.1 * perUnit), int(input.Height() / 2.0 - 6.8 * perUnit)))
        << game.Output();
    ASSERT_TRUE(game.WaitForOutput("LevelEditor: test play")) << game.Output();
    // Seven seconds of game time with nobody driving.
    ASSERT_TRUE(game.WaitForFrames(420, 300.0)) << game.Output();
    XCloseDisplay(display);
    EXPECT_EQ(0, game.Terminate());
    const std::string output = game.Output();
    EXPECT_EQ(std::string::npos, output.find("LevelProgress: a passenger is lost")) << output;
    EXPECT_EQ(std::string::npos, output.find("LevelController: 'MenuLevel' failed")) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
}
