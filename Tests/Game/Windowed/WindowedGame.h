// A game in a real window of the test's X display, for the windowed tests: finding its window,
// starting and ending it, reading its output, and waiting on a condition.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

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

// Polls every 50 ms for up to 30 s; whether the condition came true.
inline bool WaitFor(const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        if (condition())
            return true;
        usleep(50 * 1000);
    }
    return condition();
}

// A mirel started in a window of the X display, with its own home folder and its standard output
// in a file there; ended by a termination request, as the window manager's close would.
class WindowedGame
{
public:
    explicit WindowedGame(const std::string& dataFolder)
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
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("MIREL_FRAMES");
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

    bool Started() const { return m_Child > 0; }
    std::string OutputPath() const { return m_Home + "/stdout.txt"; }
    std::string Output() const { return ReadWholeFile(OutputPath()); }
    std::string Preferences() const { return ReadWholeFile(m_Home + "/prefs.xml"); }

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
} // namespace windowed
