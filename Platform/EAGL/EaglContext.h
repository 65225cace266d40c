// An OpenGL ES context (API 2 = ES 2.0, 1 = ES 1.1) on an EGL pbuffer, or on a window when the
// shell has one: the stand-in for the shell's EAGL contexts. One EGL display per process: the
// surfaceless Mesa platform headless, the X11 platform of the shell's window otherwise.
// Supports: create (optionally sharing objects with another context), make current, API query,
// swap of a window context.
#pragma once

#include <memory>

class EaglContext
{
public:
    enum Api
    {
        kApiGLES1 = 1,
        kApiGLES2 = 2
    };

    // Null (logged) when no EGL display, config or context of that API can be made.
    // The pbuffer has the given size; the engine renders into its own framebuffers anyway.
    static std::unique_ptr<EaglContext> Create(Api api, int pbufferWidth, int pbufferHeight,
                                               const EaglContext* share = nullptr);
    // A context drawing into an X11 window (its default framebuffer is what the window shows).
    // Needs UseWindowDisplay first; null (logged) when no window surface can be made.
    static std::unique_ptr<EaglContext> CreateForWindow(Api api, unsigned long nativeWindow,
                                                        const EaglContext* share = nullptr);
    // True when the EGL display can be initialised at all (tests skip otherwise).
    static bool IsDisplayAvailable();
    // Chooses the X11 display (an Xlib Display*) as the process's EGL display. Only before the
    // first context; false (logged) when that display cannot be initialised, the surfaceless one
    // then stays in use.
    static bool UseWindowDisplay(void* nativeDisplay);
    static bool IsWindowDisplay();

    ~EaglContext();
    EaglContext(const EaglContext&) = delete;
    EaglContext& operator=(const EaglContext&) = delete;

    bool MakeCurrent() const;
    bool IsCurrent() const;
    static const EaglContext* GetCurrent();
    Api GetApi() const { return m_Api; }
    bool HasWindowSurface() const { return m_Window; }
    // The window surface's size in pixels; false for a pbuffer context.
    bool GetWindowSize(int& width, int& height) const;
    // Shows the window surface's back buffer; false for a pbuffer context.
    bool SwapBuffers() const;

private:
    EaglContext() = default;

    Api m_Api = kApiGLES2;
    void* m_Context = nullptr; // EGLContext, owned
    void* m_Surface = nullptr; // EGLSurface (pbuffer or window), owned
    bool m_Window = false;
};

// Remembers the current context, makes the given one current, restores the remembered one on exit.
class EaglContextScope
{
public:
    explicit EaglContextScope(const EaglContext* context);
    ~EaglContextScope();
    EaglContextScope(const EaglContextScope&) = delete;
    EaglContextScope& operator=(const EaglContextScope&) = delete;

private:
    const EaglContext* m_Previous;
    bool m_Switched;
};
