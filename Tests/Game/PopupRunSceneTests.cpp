// The popup layer in `mirel`, headless: the PopupRun scene's controller opens the busy box, a
// two-button message over it, then the player-name dialog, over a dimmer placed in the scene and
// the popup prefab loaded from the game's resources. Each shot is first checked against what the
// logged state must draw (the dimmed background, the boxes' fill over it, the spinner's angle by
// fixed frame times), then against its golden; an input script then types a name holding a
// forbidden character into the dialog and presses Done.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A point in GUI coordinates (origin top left), as the dialogs place their controls.
struct GuiPoint
{
    double x, y;
};

// The top-left corner of a dialog of that size: screen halves by integer division.
GuiPoint DialogCorner(double width, double height)
{
    const ScreenSize screen = ProfileScreen();
    return {double(screen.width / 2) - width / 2.0, double(screen.height / 2) - height / 2.0};
}

// One logged state line of the controller: "PopupRun frame <n> modal <b> allowB <b> dimmer <a>
// spinner <deg> name '<text>' message <b>".
struct State
{
    int frame = -1;
    std::string modal, allowB, name, message;
    double dimmer = -1, spinner = -1;
};

std::vector<State> States(const std::string& output)
{
    std::vector<State> states;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        if (line.compare(0, 15, "PopupRun frame ") != 0)
            continue;
        std::istringstream words(line.substr(15));
        State state;
        std::string word;
        words >> state.frame >> word >> state.modal >> word >> state.allowB >> word >> state.dimmer >> word >> state.spinner >> word;
        const size_t open = line.find('\''), close = line.rfind('\'');
        if (open != std::string::npos && close > open)
            state.name = line.substr(open + 1, close - open - 1);
        state.message = line.substr(line.rfind(' ') + 1);
        states.push_back(state);
    }
    return states;
}

// The dimmer's stored alpha after n eased frames towards 0.4 opacity (stored halved, 0.2).
double EasedAlpha(int frames)
{
    return 0.2 * (1.0 - std::pow(0.8, frames));
}

struct Rgb
{
    double r, g, b;
};

const Rgb kBackground = {0.2, 0.6, 0.8};
// The popup box texture's fill (Content/Resources/Textures/PopupBox.recipe).
const Rgb kBoxFill = {40 / 255.0, 44 / 255.0, 56 / 255.0};
const double kBoxFillAlpha = 240 / 255.0;

// The background under the dimmer: the overlay is black and draws its stored alpha doubled.
Rgb Dimmed(double alpha)
{
    const double keep = 1.0 - 2.0 * alpha;
    return {kBackground.r * keep, kBackground.g * keep, kBackground.b * keep};
}

Rgb BoxOver(Rgb under)
{
    const double a = kBoxFillAlpha;
    return {kBoxFill.r * a + under.r * (1 - a), kBoxFill.g * a + under.g * (1 - a), kBoxFill.b * a + under.b * (1 - a)};
}

void ExpectPixel(const Image& shot, GuiPoint at, Rgb expected, const char* what)
{
    const int x = int(at.x), row = shot.GetHeight() - 1 - int(at.y);
    const uint8_t* pixel = shot.GetImageData() + (size_t(row) * size_t(shot.GetWidth()) + size_t(x)) * 4;
    const double channels[3] = {expected.r, expected.g, expected.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channels[c] * 255.0, double(pixel[c]), 2.0) << what << " channel " << c << " at " << at.x << ", " << at.y;
}

struct Shot
{
    Image picture, full;
    std::string output;
    std::vector<State> states;
};

bool RunPopupScene(int frames, Shot& shot, const std::string& environment = "")
{
    const ScreenSize screen = ProfileScreen();
    const bool ran = RunAndTakeLastShot("PopupRun", frames, 256, 256 * screen.height / screen.width, shot.picture, shot.output,
                                        &shot.full, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy " + environment);
    shot.states = States(shot.output);
    return ran;
}
} // namespace

TEST(PopupRunScene, BusyBoxThenAMessageOverItThenThePlayerNameDialogOverTheDimmedScene)
{
    const ScreenSize screen = ProfileScreen();
    const GuiPoint corner = {5, 5};

    // The busy box alone, opened on frame 2: the last frame logged is the shot's.
    Shot busy;
    ASSERT_TRUE(RunPopupScene(9, busy)) << busy.output;
    EXPECT_EQ(std::string::npos, busy.output.find("Exception")) << busy.output;
    ASSERT_FALSE(busy.states.empty()) << busy.output;
    const State& busyState = busy.states.back();
    ASSERT_TRUE(busyState.frame >= 6 && busyState.frame <= 11) << busy.output;
    EXPECT_EQ("True", busyState.modal);
    EXPECT_EQ("False", busyState.allowB) << "the tap gate closes while a dialog is open";
    // Eased once a frame from frame 2 on, in the frame's updates after the box opened.
    EXPECT_NEAR(EasedAlpha(busyState.frame - 1), busyState.dimmer, 1e-5);
    // 90 degrees a second of fixed 0.02 s frames, stepped from the frame after it opened.
    EXPECT_NEAR(90.0 * 0.02 * (busyState.frame - 2), busyState.spinner, 1e-3);
    ExpectPixel(busy.full, corner, Dimmed(busyState.dimmer), "the dimmed background");
    const GuiPoint busyBox = DialogCorner(180, 110);
    ExpectPixel(busy.full, {busyBox.x + 12, busyBox.y + 80}, BoxOver(Dimmed(busyState.dimmer)), "the busy box's fill");
    ExpectNearGolden(busy.picture, "PopupRun/Busy-" + TestProfileName() + ".png", 0.01);

    // The two-button message over it, opened on frame 12.
    Shot message;
    ASSERT_TRUE(RunPopupScene(19, message)) << message.output;
    ASSERT_FALSE(message.states.empty()) << message.output;
    const State& messageState = message.states.back();
    ASSERT_TRUE(messageState.frame >= 16 && messageState.frame <= 21) << message.output;
    EXPECT_EQ("True", messageState.message);
    EXPECT_EQ("False", messageState.allowB);
    EXPECT_NEAR(EasedAlpha(messageState.frame - 1), messageState.dimmer, 1e-5);
    const GuiPoint messageBox = DialogCorner(270, 170);
    // The message's fill lies over the busy box's where they overlap: two layers of fill.
    // Points well inside a box: its 16-pixel picture is stretched and filtered, so the border's
    // colour bleeds some way into the fill near the edges.
    ExpectPixel(message.full, {messageBox.x + 24, messageBox.y + 108}, BoxOver(Dimmed(messageState.dimmer)),
                "the message box's fill beside the busy box");
    ExpectPixel(message.full, {busyBox.x + 12, busyBox.y + 80}, BoxOver(BoxOver(Dimmed(messageState.dimmer))),
                "the message box's fill over the busy box's");
    ExpectNearGolden(message.picture, "PopupRun/Message-" + TestProfileName() + ".png", 0.01);

    // Both closed and the player-name dialog opened on frame 22.
    Shot name;
    ASSERT_TRUE(RunPopupScene(24, name)) << name.output;
    ASSERT_FALSE(name.states.empty()) << name.output;
    const State& nameState = name.states.back();
    ASSERT_TRUE(nameState.frame >= 23) << name.output;
    EXPECT_EQ("False", nameState.message);
    EXPECT_EQ("False", nameState.allowB);
    EXPECT_NEAR(EasedAlpha(nameState.frame - 1), nameState.dimmer, 1e-5);
    const GuiPoint nameBox = DialogCorner(300, 120);
    // Between the name field and the buttons, where the busy box lay: one layer of fill is left.
    ExpectPixel(name.full, {nameBox.x + 150, nameBox.y + 70}, BoxOver(Dimmed(nameState.dimmer)), "the name dialog's fill");
    ExpectNearGolden(name.picture, "PopupRun/PlayerName-" + TestProfileName() + ".png", 0.01);
    (void)screen;
}

// The reset dialog's place comes from a height of 210 but its box is 190 high: below the box,
// inside its group, the dimmed scene shows.
TEST(PopupRunScene, TheResetDialogsBoxStopsTwentyPixelsAboveTheHeightItIsPlacedBy)
{
    Shot reset;
    ASSERT_TRUE(RunPopupScene(24, reset, "POPUPRUN_DIALOG=reset")) << reset.output;
    EXPECT_EQ(std::string::npos, reset.output.find("Exception")) << reset.output;
    ASSERT_FALSE(reset.states.empty()) << reset.output;
    const State& state = reset.states.back();
    ASSERT_TRUE(state.frame >= 23) << reset.output;
    EXPECT_EQ("True", state.modal);
    EXPECT_EQ("False", state.allowB);
    const GuiPoint corner = DialogCorner(250, 210);
    ExpectPixel(reset.full, {corner.x + 125, corner.y + 170}, BoxOver(Dimmed(state.dimmer)), "the box below the buttons");
    ExpectPixel(reset.full, {corner.x + 125, corner.y + 200}, Dimmed(state.dimmer), "below the 190-pixel box");
    ExpectNearGolden(reset.picture, "PopupRun/Reset-" + TestProfileName() + ".png", 0.01);
}

namespace
{
// A press and a release of the first touch (the iPad) or the left button (the desktop) at a GUI
// point, on two frames; the script's pixels have their origin at the bottom left.
std::string Tap(int frame, GuiPoint at)
{
    const ScreenSize screen = ProfileScreen();
    const std::string where = std::to_string(int(at.x)) + " " + std::to_string(screen.height - int(at.y));
    const bool desktop = TestProfileName() == "desktop";
    return std::to_string(frame) + (desktop ? " pointer down 0 " : " touch 1 began ") + where + "\n" + std::to_string(frame + 1) +
           (desktop ? " pointer up 0 " : " touch 1 ended ") + where + "\n";
}
} // namespace

TEST(PopupRunScene, ANameTypedWithAForbiddenCharacterReachesTheOnlineManagerWithoutItWhileTheTapGateIsClosed)
{
    char folder[] = "/tmp/mirel-popuprun-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/name.input";
    const GuiPoint dialog = DialogCorner(300, 120);
    // The name field (40, 40, 225, 20) and Done (160, 80, 80, 30) of the dialog opened on frame 22.
    std::ofstream(script) << "# The PopupRun player-name dialog, written by the test for the profile's screen.\n"
                          << Tap(24, {dialog.x + 150, dialog.y + 50}) << "27 text Ann]a\n"
                          << Tap(30, {dialog.x + 200, dialog.y + 95});
    Shot run;
    const bool ran = RunPopupScene(36, run, "MIREL_INPUT='" + script + "'");
    std::remove(script.c_str());
    rmdir(folder);
    ASSERT_TRUE(ran) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    // Until Done the field holds what was typed without the "]"; the gate stays closed throughout.
    bool typed = false;
    for (const State& state : run.states)
    {
        EXPECT_EQ("False", state.allowB) << "frame " << state.frame;
        EXPECT_EQ("True", state.modal) << "frame " << state.frame;
        if (state.frame >= 28 && state.frame < 31)
        {
            EXPECT_EQ("Anna", state.name) << "frame " << state.frame;
            typed = true;
        }
    }
    EXPECT_TRUE(typed) << run.output;
    // Done passed the stripped name on: the local manager logs the request it cannot serve.
    const size_t request = run.output.find("OnlineManager.RequestUserSession:");
    ASSERT_NE(std::string::npos, request) << run.output;
    // The dialog hands the manager its field as it stands: the last state before the request.
    const size_t before = run.output.rfind("PopupRun frame ", request);
    ASSERT_NE(std::string::npos, before) << run.output;
    EXPECT_NE(std::string::npos, run.output.substr(before, request - before).find(" name 'Anna' ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("PopupRun tap reached the scene")) << run.output;
}
