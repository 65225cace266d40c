/*
 * Answers queries over the stream layout and modes kept for a mesh's buffers, and unlinks a buffer
 * from its list on destruction.
 */
#include "Runtime/GfxDevice/VBO.h"

VBO::VBO() = default;

VBO::~VBO()
{
    RemoveFromList();
}

uint32_t VBO::GetStreamChannelMask() const
{
    uint32_t mask = 0;
    for (const StreamInfo& stream : m_Streams)
        mask |= stream.channelMask;
    return mask;
}

bool VBO::HasDynamicStream() const
{
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        if (m_Streams[stream].channelMask != 0 && m_StreamModes[stream] == kStreamModeDynamic)
            return true;
    return false;
}
