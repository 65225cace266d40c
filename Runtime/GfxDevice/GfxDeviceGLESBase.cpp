#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/VBO.h"

#include <algorithm>

DeviceRasterState* GfxDeviceGLESBase::CreateRasterState(const GfxRasterState& state)
{
    auto inserted = m_CachedRasterStates.emplace(state, DeviceRasterState());
    if (inserted.second)
        inserted.first->second.sourceState = state;
    return &inserted.first->second;
}

void GfxDeviceGLESBase::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    GLES2().glViewport(x, y, width, height);
}

void GfxDeviceGLESBase::GetViewport(int* values) const
{
    std::copy(m_Viewport, m_Viewport + 4, values);
}

void GfxDeviceGLESBase::SetScissorRect(int x, int y, int width, int height)
{
    GLESFunctions& gl = GLES2();
    if (m_ScissorState != 1)
    {
        gl.glEnable(GL_SCISSOR_TEST);
        m_ScissorState = 1;
    }
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    gl.glScissor(x, y, width, height);
}

void GfxDeviceGLESBase::DisableScissor()
{
    if (m_ScissorState != 0)
    {
        GLES2().glDisable(GL_SCISSOR_TEST);
        m_ScissorState = 0;
    }
}

void GfxDeviceGLESBase::GetScissorRect(int values[4]) const
{
    std::copy(m_ScissorRect, m_ScissorRect + 4, values);
}

bool GfxDeviceGLESBase::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    GLES2().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLES2().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GfxDeviceGLESBase::ReleaseBuffersBeforeShutdown()
{
    for (VBO& vbo : m_VBOList)
        vbo.ReleaseGLObjects();
}
