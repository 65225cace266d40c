#include "Platform/EAGL/DiscardedPixels.h"

#include "Platform/EAGL/GLESFunctions.h"

namespace
{
// The context's real entry points, taken when the table is wrapped.
struct RealScissor
{
    void(GL_APIENTRY* enable)(GLenum) = nullptr;
    void(GL_APIENTRY* disable)(GLenum) = nullptr;
    GLboolean(GL_APIENTRY* isEnabled)(GLenum) = nullptr;
    void(GL_APIENTRY* scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
};

RealScissor g_Real;
bool g_Discarding = false;
// What the engine asked for while its pixels were discarded: applied when they count again.
bool g_RequestedTest = false;
GLint g_RequestedBox[4] = {0, 0, 0, 0};

void GL_APIENTRY WrappedEnable(GLenum cap)
{
    if (g_Discarding && cap == GL_SCISSOR_TEST)
        g_RequestedTest = true;
    else
        g_Real.enable(cap);
}

void GL_APIENTRY WrappedDisable(GLenum cap)
{
    if (g_Discarding && cap == GL_SCISSOR_TEST)
        g_RequestedTest = false;
    else
        g_Real.disable(cap);
}

GLboolean GL_APIENTRY WrappedIsEnabled(GLenum cap)
{
    if (g_Discarding && cap == GL_SCISSOR_TEST)
        return g_RequestedTest ? GL_TRUE : GL_FALSE;
    return g_Real.isEnabled(cap);
}

void GL_APIENTRY WrappedScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!g_Discarding)
    {
        g_Real.scissor(x, y, width, height);
        return;
    }
    g_RequestedBox[0] = x;
    g_RequestedBox[1] = y;
    g_RequestedBox[2] = width;
    g_RequestedBox[3] = height;
}

// A reloaded table holds the context's own entry points again; the discarding state of the old
// wrapping no longer applies to it.
void WrapIfNeeded(GLESFunctions& table)
{
    if (table.glScissor == WrappedScissor)
        return;
    g_Real.enable = table.glEnable;
    g_Real.disable = table.glDisable;
    g_Real.isEnabled = table.glIsEnabled;
    g_Real.scissor = table.glScissor;
    table.glEnable = WrappedEnable;
    table.glDisable = WrappedDisable;
    table.glIsEnabled = WrappedIsEnabled;
    table.glScissor = WrappedScissor;
    g_Discarding = false;
}
} // namespace

void SetPixelsDiscarded(GLESFunctions& table, bool discarded)
{
    if (!discarded && table.glScissor != WrappedScissor)
        return;
    if (table.glScissor == nullptr || table.glEnable == nullptr || table.glDisable == nullptr ||
        table.glIsEnabled == nullptr || table.glGetIntegerv == nullptr)
        return;
    WrapIfNeeded(table);
    if (discarded == g_Discarding)
        return;
    if (discarded)
    {
        // The engine's state as the context holds it now, to be given back.
        g_RequestedTest = g_Real.isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        table.glGetIntegerv(GL_SCISSOR_BOX, g_RequestedBox);
        g_Real.enable(GL_SCISSOR_TEST);
        g_Real.scissor(0, 0, 0, 0);
        g_Discarding = true;
        return;
    }
    g_Discarding = false;
    g_Real.scissor(g_RequestedBox[0], g_RequestedBox[1], g_RequestedBox[2], g_RequestedBox[3]);
    if (g_RequestedTest)
        g_Real.enable(GL_SCISSOR_TEST);
    else
        g_Real.disable(GL_SCISSOR_TEST);
}

void SetPixelsDiscarded(bool discarded)
{
    SetPixelsDiscarded(GLES2(), discarded);
}

bool ArePixelsDiscarded()
{
    return g_Discarding;
}
