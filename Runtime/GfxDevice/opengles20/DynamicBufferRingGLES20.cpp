/*
 * Hands out memory for one write at a time and moves the result into a GL buffer. BeginWrite
 * returns either the CPU staging block or a mapping of buffer 0; EndWrite uploads or unmaps it and
 * records the buffer that GetLastBuffer reports. The ring advances only in EndWrite, so a write
 * must be ended before the next one begins. Names are zeroed together, so a zero in the first slot
 * stands for the whole ring.
 */
#include "Runtime/GfxDevice/opengles20/DynamicBufferRingGLES20.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
size_t RoundUpTo8(size_t value)
{
    return (value + 7) & ~static_cast<size_t>(7);
}
} // namespace

DynamicBufferRingGLES20::DynamicBufferRingGLES20(uint32_t target, int bufferCount, size_t size, bool mapping)
    : m_Target(target), m_InitialSize(size), m_Mapping(mapping),
      m_Staging("DynamicBufferRingGLES20", mapping ? 0 : RoundUpTo8(size))
{
    m_Buffers.resize(static_cast<size_t>(bufferCount), 0u);
    m_Sizes.resize(static_cast<size_t>(bufferCount), 0u);
    CreateBuffers();
}

DynamicBufferRingGLES20::~DynamicBufferRingGLES20()
{
    DeleteBuffers();
}

void DynamicBufferRingGLES20::CreateBuffers()
{
    GLESFunctions& gl = GLES2();
    gl.glGenBuffers(static_cast<GLsizei>(m_Buffers.size()), m_Buffers.data());
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        // Mapped buffers get their storage in BeginWrite, so their size stays 0 until then.
        m_Sizes[i] = m_Mapping ? 0 : m_InitialSize;
        if (m_Mapping)
            continue;
        gl.glBindBuffer(m_Target, m_Buffers[i]);
        gl.glBufferData(m_Target, static_cast<GLsizeiptr>(m_InitialSize), m_Staging.GetData(), GL_STREAM_DRAW);
    }
    if (!m_Mapping)
        gl.glBindBuffer(m_Target, 0);
    m_Next = 0;
    m_LastWritten = -1;
}

void DynamicBufferRingGLES20::DeleteBuffers()
{
    if (m_Buffers.empty() || m_Buffers[0] == 0)
        return;
    GLES2().glDeleteBuffers(static_cast<GLsizei>(m_Buffers.size()), m_Buffers.data());
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        m_Buffers[i] = 0;
        m_Sizes[i] = 0;
    }
    m_LastWritten = -1;
}

void* DynamicBufferRingGLES20::BeginWrite(size_t bytes)
{
    // Kept for EndWrite, where a count of 0 means the full size requested here.
    m_Pending = bytes;
    // Buffers dropped with the device's GL resources come back on the next write.
    if (m_Buffers[0] == 0)
        CreateBuffers();
    if (m_Mapping)
    {
        GLESFunctions& gl = GLES2();
        if (gl.glMapBufferOES == nullptr)
            return nullptr;
        gl.glBindBuffer(m_Target, m_Buffers[0]);
        // Orphaning lets the driver hand out fresh storage while the GPU still reads the old one.
        gl.glBufferData(m_Target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
        m_Sizes[0] = bytes;
        return gl.glMapBufferOES(m_Target, GL_WRITE_ONLY_OES);
    }
    if (m_Staging.GetSize() >= bytes)
        return m_Staging.GetData();
    return m_Staging.Reserve(RoundUpTo8(bytes));
}

void DynamicBufferRingGLES20::EndWrite(size_t bytes)
{
    if (bytes == 0)
        bytes = m_Pending;
    GLESFunctions& gl = GLES2();
    if (m_Mapping)
    {
        gl.glBindBuffer(m_Target, m_Buffers[0]);
        gl.glUnmapBufferOES(m_Target);
        m_Next = 0;
        m_LastWritten = 0;
        return;
    }
    if (m_Buffers[m_Next] == 0)
        return;
    // Keeps the upload from reading past the end of the staging block.
    bytes = std::min(bytes, m_Staging.GetSize());
    gl.glBindBuffer(m_Target, m_Buffers[m_Next]);
    // glBufferSubData cannot enlarge a buffer, so a larger write reallocates it: 9216 bytes into
    // an 8096-byte buffer make it 9216, and later writes up to that size reuse the storage.
    if (m_Sizes[m_Next] < bytes)
    {
        gl.glBufferData(m_Target, static_cast<GLsizeiptr>(bytes), m_Staging.GetData(), GL_STREAM_DRAW);
        m_Sizes[m_Next] = bytes;
    }
    else
        gl.glBufferSubData(m_Target, 0, static_cast<GLsizeiptr>(bytes), m_Staging.GetData());
    m_LastWritten = m_Next;
    // With 32 buffers, index 31 wraps to 0, so a buffer is rewritten only after 31 others.
    m_Next = (m_Next + 1) % static_cast<int>(m_Buffers.size());
}
