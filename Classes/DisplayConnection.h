#pragma once
// One connected screen: its view and its rendering surface. The main screen's view is the shell's
// window and its surface the main surface; a further screen gets an offscreen view and a surface
// of its own (sharing the main context's objects) when a script first uses it.

#include <cstdint>
#include <functional>

struct MirelRenderingSurface;

// A screen as the shell knows it: an identity, its current mode's size in pixels (0 by 0 when it
// has none) and its scale (pixels per point).
struct ShellScreen
{
    uintptr_t id = 0;
    int modeWidth = 0;
    int modeHeight = 0;
    float scale = 1.0f;
};

class DisplayConnection
{
public:
    // `mainSurface` is the main surface record for the main screen, null for others (which own one).
    DisplayConnection(const ShellScreen& screen, MirelRenderingSurface* mainSurface);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Does nothing when the view exists; else makes it and measures screenSize from it.
    DisplayConnection& CreateView(bool useGL, bool showRightAway = true);
    bool HasView() const { return m_HasView; }
    // The main view's size in points comes from the shell's window; others use the mode size.
    void SetViewSizeFunction(std::function<void(int& width, int& height)> pointSize);

    // The surface rebuild: system size from the view, render size (0 or less: the system size).
    void RecreateSurface(bool use32bitColor, bool use24bitDepth = false, int msaaSamples = 0, int renderW = -1,
                         int renderH = -1);
    // Serves a pending screenshot (main surface), shows the frame, then applies a pending
    // rendering-resolution request. Nothing without a context.
    void Present();
    // The rebuild happens after this display's next present.
    void RequestRenderingResolution(float width, float height);
    // The main display's way of showing a frame (window or read-back); others swap or finish.
    void SetShowFrameFunction(std::function<void()> showFrame);

    const ShellScreen& GetScreen() const { return m_Screen; }
    MirelRenderingSurface& GetSurface() { return *m_Surface; }
    bool IsMain() const { return m_IsMain; }
    float GetScreenWidth() const { return m_ScreenSize[0]; }
    float GetScreenHeight() const { return m_ScreenSize[1]; }
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }
    float GetRequestedRenderingWidth() const { return m_RequestedRenderingSize[0]; }
    float GetRequestedRenderingHeight() const { return m_RequestedRenderingSize[1]; }

private:
    void MeasureView(int& systemW, int& systemH) const;

    ShellScreen m_Screen;
    bool m_IsMain;
    bool m_HasView = false;
    MirelRenderingSurface* m_Surface;       // the main record, or m_OwnSurface
    MirelRenderingSurface* m_OwnSurface = nullptr;
    float m_ScreenSize[2];
    bool m_NeedRecreateSurface = false;
    float m_RequestedRenderingSize[2] = {-1.0f, -1.0f};
    std::function<void(int&, int&)> m_ViewPointSize;
    std::function<void()> m_ShowFrame;
};
