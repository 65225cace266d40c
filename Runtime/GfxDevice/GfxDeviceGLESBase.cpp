/*
 * Turns engine render-state descriptions into cached device records and passes viewport and
 * scissor changes to the GL while keeping copies for the getters. Each Create method looks its
 * description up in a map keyed by raw bytes and translates the enumerations only when a record is
 * first inserted, so later lookups of the same bytes reuse the stored GL values. The scissor
 * methods share a three-valued enable state that spares redundant GL switches.
 */
#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/GLEnumTables.h"
#include "Runtime/GfxDevice/VBO.h"

#include <algorithm>

namespace
{
// An out-of-range compare function from a damaged description counts as "always".
int32_t CompareToGL(int func)
{
    return kGLEnumTables.compareFunction[func >= 0 && func < kFuncCount ? func : kFuncAlways];
}

// Out-of-range operations take entry 0, the slot of kStencilOpKeep: 8 is already outside, because
// the last valid operation is 7.
int32_t StencilOpToGL(int op)
{
    return kGLEnumTables.stencilOperation[op >= 0 && op < kStencilOpCount ? op : 0];
}
} // namespace

DeviceDepthState* GfxDeviceGLESBase::CreateDepthState(const GfxDepthState& state)
{
    // emplace leaves an existing record alone and reports false in second. Map nodes do not move
    // on later insertions, so the returned address stays good while the map grows.
    auto inserted = m_CachedDepthStates.emplace(state, DeviceDepthState());
    if (inserted.second)
    {
        inserted.first->second.sourceState = state;
        inserted.first->second.glFunc = CompareToGL(state.depthFunc);
    }
    return &inserted.first->second;
}

DeviceStencilState* GfxDeviceGLESBase::CreateStencilState(const GfxStencilState& state)
{
    auto inserted = m_CachedStencilStates.emplace(state, DeviceStencilState());
    if (inserted.second)
    {
        DeviceStencilState& record = inserted.first->second;
        record.sourceState = state;
        record.glFuncFront = CompareToGL(state.stencilFuncFront);
        record.glFailFront = StencilOpToGL(state.stencilFailOpFront);
        record.glDepthFailFront = StencilOpToGL(state.depthFailOpFront);
        record.glPassFront = StencilOpToGL(state.stencilPassOpFront);
        record.glFuncBack = CompareToGL(state.stencilFuncBack);
        record.glFailBack = StencilOpToGL(state.stencilFailOpBack);
        record.glDepthFailBack = StencilOpToGL(state.depthFailOpBack);
        record.glPassBack = StencilOpToGL(state.stencilPassOpBack);
    }
    return &inserted.first->second;
}

DeviceRasterState* GfxDeviceGLESBase::CreateRasterState(const GfxRasterState& state)
{
    // Keys compare as bytes, not as numbers: a depthBias of 0.0 and one of -0.0 give two separate
    // records.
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
    // Compared with 1 rather than tested for zero, so the unknown state -1 also issues the enable.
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
    // Alignment 1 packs rows without gaps, so the caller's buffer needs width x height x 4 bytes.
    // An alignment of 8 would pad a 3-pixel row from 12 to 16 bytes.
    GLES2().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLES2().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GfxDeviceGLESBase::ReleaseBuffersBeforeShutdown()
{
    for (VBO& vbo : m_VBOList)
        vbo.ReleaseGLObjects();
}
