// The client memory behind both devices' dynamic vertex buffers (chunk vertices and indices, ring
// staging): a block that grows to a request and, when the system cannot give the bigger block,
// keeps the old block and size and refuses the request, so the caller skips its draw.
#pragma once

#include <cstddef>
#include <cstdint>

class DynamicChunkMemory
{
public:
    // `owner` names the buffer in the one message a refused request logs.
    DynamicChunkMemory(const char* owner, size_t initialBytes);
    ~DynamicChunkMemory();
    DynamicChunkMemory(const DynamicChunkMemory&) = delete;
    DynamicChunkMemory& operator=(const DynamicChunkMemory&) = delete;

    // At least `bytes` of 32-byte aligned memory (contents not kept), or null when it cannot be had.
    // A refusal logs once; later refusals stay quiet until the block has grown again, so a draw
    // that asks too much every frame does not flood the log.
    uint8_t* Reserve(size_t bytes);

    uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    const char* m_Owner;
    uint8_t* m_Data = nullptr; // kMemDynamicGeometry; may be null before the first successful reserve
    size_t m_Size = 0;
    bool m_RefusalLogged = false;
};
