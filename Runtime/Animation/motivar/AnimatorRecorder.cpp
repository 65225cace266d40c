/*
 * Stores packed copies of an avatar memory block under a running time and finds the one for a
 * requested time. SetFrameCapacity must allow storage before RecordFrame keeps anything. The
 * first, last and current indices are -1 while there are no frames. FindFrame moves the current
 * index, and the next RecordFrame continues from there in both time and position.
 */
#include "Runtime/Animation/motivar/AnimatorRecorder.h"

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The growable frame array's element limit.
const size_t kMaximumFrames = 536870911u;
}

void AnimatorRecorder::SetFrameCapacity(int32_t capacity)
{
    // Frees the old blocks while m_Frames still lists them, so the resize below can drop only
    // empty slots.
    Clear();
    m_FrameCapacity = capacity < -1 ? -1 : capacity;
    if (m_FrameCapacity > 0)
        m_Frames.resize(size_t(m_FrameCapacity));
}

void AnimatorRecorder::Clear()
{
    for (RecorderFrame& frame : m_Frames)
        m_Allocator.Deallocate(frame.m_Block);
    m_Frames.clear();
    if (m_FrameCapacity > 0)
        m_Frames.resize(size_t(m_FrameCapacity));
    m_FirstFrameIndex = m_LastFrameIndex = m_CurrentFrameIndex = -1;
}

void AnimatorRecorder::RecordFrame(float deltaTime, const motivar::AvatarMemory& block)
{
    if (m_FrameCapacity < 0)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    if (m_FrameCapacity == 0 && m_Frames.size() >= kMaximumFrames)
        return;
    const bool empty = m_FirstFrameIndex < 0;
    RecorderFrame frame;
    frame.m_Time = empty ? 0.0f : m_Frames[size_t(m_CurrentFrameIndex)].m_Time + deltaTime;
    // Packed before any index moves, so a failed allocation leaves the recorded frames and indices
    // as they were.
    frame.m_Block = motivar::PackAvatarMemory(block, m_Allocator, frame.m_Size);
    if (!frame.m_Block)
        return;

    // From -1 this gives slot 0. In a full ring of 3 with first 0 and current 2 it gives 0 again:
    // that block is freed, first becomes 1 and last 0.
    m_CurrentFrameIndex = Next(m_CurrentFrameIndex);
    if (empty)
        m_FirstFrameIndex = 0;
    else if (m_CurrentFrameIndex == m_FirstFrameIndex)
    {
        // The ring is full: the oldest frame gives way.
        m_Allocator.Deallocate(m_Frames[size_t(m_CurrentFrameIndex)].m_Block);
        m_Frames[size_t(m_CurrentFrameIndex)].m_Block = nullptr;
        m_FirstFrameIndex = Next(m_FirstFrameIndex);
    }
    m_LastFrameIndex = m_CurrentFrameIndex;
    if (m_FrameCapacity == 0)
    {
        // After a playback moved current back, recording goes on from there: the slot after it is
        // reused rather than leaving the frame array and the indices apart.
        if (size_t(m_CurrentFrameIndex) < m_Frames.size())
        {
            m_Allocator.Deallocate(m_Frames[size_t(m_CurrentFrameIndex)].m_Block);
            m_Frames[size_t(m_CurrentFrameIndex)] = frame;
        }
        else
            m_Frames.push_back(frame);
    }
    else
        m_Frames[size_t(m_CurrentFrameIndex)] = frame;
}

const RecorderFrame* AnimatorRecorder::FindFrame(float time, float& frameTime)
{
    if (m_FirstFrameIndex < 0)
        return nullptr;
    int32_t found = m_FirstFrameIndex;
    // Walks in recording order, which may wrap: with first 1 and last 0 in a ring of 3 it visits
    // 1, 2, 0. The end test follows the comparison so that the last frame is considered too.
    for (int32_t i = m_FirstFrameIndex;; i = Next(i))
    {
        if (m_Frames[size_t(i)].m_Time <= time)
            found = i;
        if (i == m_LastFrameIndex)
            break;
    }
    m_CurrentFrameIndex = found;
    frameTime = m_Frames[size_t(found)].m_Time;
    return &m_Frames[size_t(found)];
}

float AnimatorRecorder::GetCurrentTime() const
{
    return m_CurrentFrameIndex < 0 ? -1.0f : m_Frames[size_t(m_CurrentFrameIndex)].m_Time;
}

uint32_t AnimatorRecorder::GetLiveFrameCount() const
{
    uint32_t count = 0;
    for (const RecorderFrame& frame : m_Frames)
        count += frame.m_Block != nullptr;
    return count;
}
