// An OpenGL ES context (API 2 = ES 2.0, 1 = ES 1.1) on an EGL pbuffer of the surfaceless Mesa
// platform: the headless stand-in for the shell's EAGL contexts. One EGL display per process.
// Supports: create (optionally sharing objects with another context), make current, API query.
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
    // True when the surfaceless EGL display can be initialised at all (tests skip otherwise).
    static bool IsDisplayAvailable();

    ~EaglContext();
    EaglContext(const EaglContext&) = delete;
    EaglContext& operator=(const EaglContext&) = delete;

    bool MakeCurrent() const;
    bool IsCurrent() const;
    static const EaglContext* GetCurrent();
    Api GetApi() const { return m_Api; }

private:
    EaglContext() = default;

    Api m_Api = kApiGLES2;
    void* m_Context = nullptr; // EGLContext, owned
    void* m_Surface = nullptr; // EGLSurface (pbuffer), owned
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
