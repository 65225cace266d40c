// Copies of an Animator's compact avatar memory block kept after each apply pass, so that an
// earlier frame can be put back (playback backwards). A ring of n frames, unbounded, or no storage.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/motivar/RuntimeRecords.h"

namespace motivar
{
namespace memory { class Allocator; }
}

struct RecorderFrame
{
    motivar::AvatarMemory* m_Block = nullptr; // owned by the recorder, from its allocator
    uint32_t m_Size = 0;
    float m_Time = 0.0f; // seconds since the first recorded frame
};

class AnimatorRecorder
{
public:
    // Frames come from allocator (the Animator's), which outlives the recorder.
    explicit AnimatorRecorder(motivar::memory::Allocator& allocator) : m_Allocator(allocator) {}
    ~AnimatorRecorder() { Clear(); }
    AnimatorRecorder(const AnimatorRecorder&) = delete;
    AnimatorRecorder& operator=(const AnimatorRecorder&) = delete;

    // -1 no frame storage (recording refused), 0 unbounded, n > 0 a ring of n frames. Drops every frame.
    void SetFrameCapacity(int32_t capacity);
    void Clear();

    void RecordFrame(float deltaTime, const motivar::AvatarMemory& block);
    // The last frame not later than time (the first when time is earlier than all); becomes current.
    // Null without frames.
    const RecorderFrame* FindFrame(float time, float& frameTime);
    // -1 without frames.
    float GetCurrentTime() const;

    int32_t GetFirstFrameIndex() const { return m_FirstFrameIndex; }
    int32_t GetLastFrameIndex() const { return m_LastFrameIndex; }
    int32_t GetCurrentFrameIndex() const { return m_CurrentFrameIndex; }
    uint32_t GetLiveFrameCount() const;

private:
    int32_t Next(int32_t index) const { return m_FrameCapacity > 0 ? (index + 1) % m_FrameCapacity : index + 1; }

    std::vector<RecorderFrame> m_Frames;
    int32_t m_FrameCapacity = -1;
    int32_t m_FirstFrameIndex = -1;
    int32_t m_LastFrameIndex = -1;
    int32_t m_CurrentFrameIndex = -1;
    motivar::memory::Allocator& m_Allocator;
};
