// The windowed tests' one driver: a mirel started in a real window of the test's X display, its
// window, its input through the X test extension (the pointer really moves, keys and buttons go
// down and up as a person's would), and waits on what the game reports: its log (verbose, so that
// it names the screens it shows) and its frame counter (the frame statistics file, one line a
// player frame). Every wait has a deadline far beyond what it should take; none is a fixed sleep.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace windowed
{
// The first mapped top-level window of a usable size, or 0.
inline Window FindGameWindow(Display* display)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width >= 64 && attributes.height >= 64)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Checks the condition every `pollMilliseconds` until it holds or `seconds` have passed; whether it
// came true. The deadline is only there so that a game that never reports ends the test: a
// condition is expected in a small part of it, even at a few frames a second of software drawing.
inline bool WaitFor(const std::function<bool()>& condition, double seconds = 60.0, int pollMilliseconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
    }
    return condition();
}

// A mirel started in a window of the X display, with its own home folder, its standard output in
// a file there, its verbose log on and its frame statistics written; ended by a termination
// request, as the window manager's close would. `environment`: more NAME=value settings, and
// NAME alone for a setting to remove.
class WindowedGame
{
public:
    explicit WindowedGame(const std::string& dataFolder, const std::vector<std::string>& environment = {})
    {
        char home[] = "/tmp/mirel-windowed-XXXXXX";
        if (!mkdtemp(home))
            return;
        m_Home = home;
        m_Child = fork();
        if (m_Child == 0)
        {
            setenv("MIREL_DATA_PATH", dataFolder.c_str(), 1);
            setenv("MIREL_HOME", m_Home.c_str(), 1);
            setenv("MIREL_FRAME_STATS", FramesPath().c_str(), 1);
            setenv("MIREL_VERBOSE", "1", 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("MIREL_FRAMES");
            for (const std::string& setting : environment)
            {
                const size_t equals = setting.find('=');
                if (equals != std::string::npos)
                    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
                else
                    unsetenv(setting.c_str());
            }
            if (!freopen(OutputPath().c_str(), "w", stdout))
                _exit(126);
            execl(MIREL_EXECUTABLE, MIREL_EXECUTABLE, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowedGame()
    {
        if (m_Child > 0)
        {
            kill(m_Child, SIGKILL);
            waitpid(m_Child, nullptr, 0);
        }
        if (!m_Home.empty())
            std::system(("rm -rf '" + m_Home + "'").c_str());
    }
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    bool Started() const { return m_Child > 0; }
    const std::string& Home() const { return m_Home; }
    std::string OutputPath() const { return m_Home + "/stdout.txt"; }
    std::string FramesPath() const { return m_Home + "/frames.txt"; }
    std::string Output() const { return ReadWholeFile(OutputPath()); }
    std::string Preferences() const { return ReadWholeFile(m_Home + "/prefs.xml"); }
    bool Says(const std::string& text) const { return Output().find(text) != std::string::npos; }

    // The player frames run so far, from the last line of the frame statistics.
    int Frame() const
    {
        const std::string frames = ReadWholeFile(FramesPath());
        const size_t last = frames.rfind("frame ", frames.size() > 1 ? frames.size() - 2 : 0);
        return last == std::string::npos ? 0 : std::atoi(frames.c_str() + last + 6);
    }
    // Until the game has run `count` more frames than it had when asked: what was sent before is
    // then handled (the shell takes the window's events at the start of every frame).
    bool WaitForFrames(int count, double seconds = 60.0) const
    {
        const int target = Frame() + count;
        return WaitFor([&] { return Frame() >= target; }, seconds);
    }
    bool WaitForOutput(const std::string& text, double seconds = 60.0) const
    {
        return WaitFor([&] { return Says(text); }, seconds);
    }
    // Until `text` is in the output more often than `before` times.
    bool WaitForAnother(const std::string& text, size_t before, double seconds = 60.0) const
    {
        return WaitFor([&] { return CountOf(Output(), text) > before; }, seconds);
    }

    // Sends the termination request and waits; the exit status, or -1 when it did not exit.
    int Terminate()
    {
        kill(m_Child, SIGTERM);
        int status = 0;
        const pid_t ended = waitpid(m_Child, &status, 0);
        m_Child = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string m_Home;
    pid_t m_Child = -1;
};

// The window's size and its input through the X test extension: positions are window pixels from
// its top left.
class WindowInput
{
public:
    WindowInput(Display* display, Window window) : m_Display(display), m_Window(window)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes))
        {
            m_Width = attributes.width;
            m_Height = attributes.height;
        }
    }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    void Focus()
    {
        XSetInputFocus(m_Display, m_Window, RevertToParent, CurrentTime);
        XSync(m_Display, False);
    }
    void MovePointer(int x, int y)
    {
        int rootX = x, rootY = y;
        Window child = 0;
        XTranslateCoordinates(m_Display, m_Window, DefaultRootWindow(m_Display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), rootX, rootY, CurrentTime);
        XSync(m_Display, False);
    }
    // Button 1 left, 4 and 5 the wheel's notches.
    void Button(unsigned button, bool down)
    {
        XTestFakeButtonEvent(m_Display, button, down ? True : False, CurrentTime);
        XSync(m_Display, False);
    }
    void Key(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(m_Display, XKeysymToKeycode(m_Display, symbol), down ? True : False, CurrentTime);
        XSync(m_Display, False);
    }

private:
    Display* m_Display;
    Window m_Window;
    int m_Width = 0, m_Height = 0;
};

// A click the game sees whole: the pointer goes there, the button down, and up only after the
// game has run frames with it down, so that the press and the release land in frames of their own.
inline bool ClickAt(const WindowedGame& game, WindowInput& input, int x, int y)
{
    input.MovePointer(x, y);
    if (!game.WaitForFrames(2))
        return false;
    input.Button(1, true);
    if (!game.WaitForFrames(3))
        return false;
    input.Button(1, false);
    return game.WaitForFrames(2);
}

// A request about the game's window can race with the game changing it; the default handler would
// end the test process, while the test's own checks say what went wrong.
inline int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Opens the test's X display; null when there is none.
inline Display* OpenTestDisplay()
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        return nullptr;
    XSetErrorHandler(&IgnoreXError);
    return XOpenDisplay(nullptr);
}

// A scene's built files with the test scripts' Managed folder (and the default resources, for the
// scenes that need them) beside them, as a Data folder under `scratch`.
inline std::string LinkSceneData(const std::string& scratch, const std::string& scene, bool defaultResources = false)
{
    const std::string data = scratch + "/Data";
    std::string command = "mkdir -p '" + data + "' && ln -s '" + std::string(MIREL_TEST_DATA) + "/" + scene + "'/* '" +
                          data + "'/ && ln -s '" + MIREL_TEST_DATA + "/Managed' '" + data + "/Managed'";
    if (defaultResources)
        command += " && ln -s '" + std::string(MIREL_TEST_DATA) + "/DefaultResources/mirel default resources' '" +
                   data + "/mirel default resources'";
    return std::system(command.c_str()) == 0 ? data : std::string();
}
} // namespace windowed
