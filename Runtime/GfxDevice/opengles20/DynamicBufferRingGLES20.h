// A ring of GL buffers for per-frame data: each write goes to the next buffer, so that a buffer
// the GPU may still read is not overwritten; either staged in CPU memory and uploaded at the end,
// or written through a mapping of a single buffer.
#pragma once

#include "Runtime/GfxDevice/DynamicChunkMemory.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <cstdint>

class DynamicBufferRingGLES20
{
public:
    // target GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER; `size` bytes per buffer to start with.
    DynamicBufferRingGLES20(uint32_t target, int bufferCount, size_t size, bool mapping);
    ~DynamicBufferRingGLES20();
    DynamicBufferRingGLES20(const DynamicBufferRingGLES20&) = delete;
    DynamicBufferRingGLES20& operator=(const DynamicBufferRingGLES20&) = delete;

    // Memory for `bytes`, or null when the mapping failed or the staging memory cannot grow.
    void* BeginWrite(size_t bytes);
    // Uploads the first `bytes` (0: the size begun with) into the buffer the draw will read.
    void EndWrite(size_t bytes);
    // The buffer last written, 0 before the first write.
    uint32_t GetLastBuffer() const { return m_LastWritten >= 0 ? m_Buffers[m_LastWritten] : 0; }
    size_t GetNextBufferSize() const { return m_Sizes[m_Next]; }
    int GetBufferCount() const { return static_cast<int>(m_Buffers.size()); }

    // Generates and initialises the buffers (at construction and after a context loss, when the
    // old names died with the context and are forgotten).
    void CreateBuffers();
    // Deletes the buffers in the current context.
    void DeleteBuffers();

private:
    uint32_t m_Target;
    dynamic_array<uint32_t> m_Buffers{kMemGfxDevice};
    dynamic_array<size_t> m_Sizes{kMemGfxDevice};
    size_t m_InitialSize;
    bool m_Mapping;
    int m_Next = 0;
    int m_LastWritten = -1;
    DynamicChunkMemory m_Staging; // empty for mapping rings
    size_t m_Pending = 0;
};
