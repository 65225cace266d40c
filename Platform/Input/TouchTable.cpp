/*
 * Tracks touches by comparing each slot's stamp with the input frame counter. UpdateTouches stamps
 * the slots it changes with the open frame, and EndTouchFrame carries live slots without news
 * along and advances the counter. The readers then report slots stamped one below it, so they
 * belong after EndTouchFrame and before the next UpdateTouches. Acceleration samples have their
 * own mutex, as they may come from another thread; the slots have no lock.
 */
#include "Platform/Input/TouchTable.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void TouchTable::ResetSlots()
{
    // A slot's fingerId is its index and stays so for each touch that uses it.
    for (int i = 0; i < kSlots; ++i)
    {
        Slot& slot = m_Slots[i];
        slot.record = TouchRecord();
        slot.record.fingerId = i;
        slot.record.phase = kTouchCanceled;
        slot.occupied = false;
        slot.identity = 0;
        slot.stamp = 0;
        slot.lastTimestamp = 0.0f;
        slot.deferredPhase = 0;
    }
}

void TouchTable::ResetTouches()
{
    m_Frame = 1;
    ResetSlots();
    ResetAccelerationQueue();
}

void TouchTable::ResetInputQueues()
{
    ResetSlots();
    ResetAccelerationQueue();
}

// Finds the live slot of this identity, or else claims a free one; null when all are taken. A
// touch that has ended in this frame, or whose end is deferred, does not match, so a finger put
// down again at once gets a second slot. A claimed slot still holds its old record, which
// UpdateTouches resets because the old stamp is below the current frame.
TouchTable::Slot* TouchTable::FindSlot(int64_t identity)
{
    const uint32_t frame = m_Frame;
    for (Slot& slot : m_Slots)
        if (slot.occupied && slot.identity == identity && !IsFinished(slot.deferredPhase) &&
            !(slot.stamp == frame && IsFinished(slot.record.phase)))
            return &slot;
    for (Slot& slot : m_Slots)
        if (!slot.occupied)
        {
            slot.occupied = true;
            slot.identity = identity;
            return &slot;
        }
    return nullptr;
}

void TouchTable::UpdateTouches(const std::vector<TouchChange>& changes, const std::vector<int64_t>& allTouches)
{
    const uint32_t frame = m_Frame;
    // Touches whose end was reported in an earlier frame give their slots back.
    for (Slot& slot : m_Slots)
        if (slot.occupied && slot.stamp < frame && IsFinished(slot.record.phase))
            slot.occupied = false;

    for (const TouchChange& change : changes)
    {
        Slot* slot = FindSlot(change.identity);
        if (!slot)
            continue; // all sixteen slots are taken: the touch waits for a free one
        TouchRecord& record = slot->record;
        // The first event of a frame restarts the sums; later ones add to them. Moves from 10 to
        // 14 and from 14 to 20 in one frame give a delta of 4 + 6 = 10.
        const bool firstEventThisFrame = change.phase == kTouchBegan || slot->stamp < frame;
        // Without this, the delta time would count from the last event of the slot's previous
        // touch.
        if (change.phase == kTouchBegan)
            slot->lastTimestamp = float(change.timestamp);
        if (firstEventThisFrame)
        {
            record.tapCount = 0;
            record.deltaTime = 0.0f;
            record.deltaX = record.deltaY = 0.0f;
            record.phase = change.phase;
            slot->deferredPhase = 0;
        }
        else if (IsFinished(change.phase))
        {
            // A touch that began in this frame is reported as begun first; its end waits a frame.
            if (record.phase == kTouchBegan)
                slot->deferredPhase = change.phase;
            else
                record.phase = change.phase;
        }
        else if (change.phase == kTouchMoved && record.phase == kTouchStationary)
            record.phase = kTouchMoved;
        record.positionX = change.x;
        record.positionY = change.y;
        record.deltaX += change.x - change.previousX;
        record.deltaY += change.y - change.previousY;
        record.tapCount = change.tapCount;
        // A timestamp that runs backwards adds nothing rather than a negative time.
        record.deltaTime += std::max(0.0f, float(change.timestamp) - slot->lastTimestamp);
        slot->stamp = frame;
        slot->lastTimestamp = float(change.timestamp);
    }

    // A live slot whose touch the source no longer has was dropped without an end: cancel it.
    for (Slot& slot : m_Slots)
    {
        // A touch with a deferred end is rightly absent from allTouches and must not be taken for
        // a stale one.
        if (!slot.occupied || IsFinished(slot.record.phase) || IsFinished(slot.deferredPhase))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), slot.identity) != allTouches.end())
            continue;
        slot.record.phase = kTouchCanceled;
        // Platform code reports through the engine log with an empty file and a fixed line.
        DebugLogMessage("Stale touch detected!", 0, "", 249, kLogModeError);
    }
}

// Take a touch that begins and ends in frame 5: it is stamped 5 with its end deferred. The first
// call skips it and moves to 6, so readers see it begun. The next call gives it the ended phase
// and stamp 6 and moves to 7, so they see it ended. The following UpdateTouches frees the slot.
void TouchTable::EndTouchFrame()
{
    const uint32_t frame = m_Frame;
    for (Slot& slot : m_Slots)
    {
        // Slots stamped in this frame keep the phase and deltas of their events. Finished ones are
        // not stamped again, so an end is reported for one frame.
        if (!slot.occupied || slot.stamp >= frame || IsFinished(slot.record.phase))
            continue;
        if (IsFinished(slot.deferredPhase))
        {
            slot.record.phase = slot.deferredPhase;
            slot.deferredPhase = 0;
        }
        else
            slot.record.phase = kTouchStationary; // delta time and tap count stay
        slot.record.deltaX = slot.record.deltaY = 0.0f;
        slot.stamp = frame;
    }
    m_Frame = frame + 1;
}

int TouchTable::GetTouchCount() const
{
    const uint32_t frame = m_Frame;
    int count = 0;
    for (const Slot& slot : m_Slots)
        if (slot.occupied && slot.stamp + 1 == frame)
            ++count;
    return count;
}

// index counts the reported slots and is not a slot number: with slots 0 and 3 reported, index 1
// gives slot 3. An index out of range returns false and leaves touch alone.
bool TouchTable::GetTouch(int index, TouchRecord& touch) const
{
    const uint32_t frame = m_Frame;
    int seen = 0;
    for (const Slot& slot : m_Slots)
    {
        if (!slot.occupied || slot.stamp + 1 != frame)
            continue;
        if (seen++ == index)
        {
            touch = slot.record;
            return true;
        }
    }
    return false;
}

// A new touch counts here before its frame is closed, and one with a deferred end still counts.
int TouchTable::GetActiveTouchCount() const
{
    int count = 0;
    for (const Slot& slot : m_Slots)
        if (slot.occupied && !IsFinished(slot.record.phase))
            ++count;
    return count;
}

void TouchTable::PushAccelerationSample(float x, float y, float z, double timestamp)
{
    // ResetAccelerationQueue locks this mutex again while it is held here, so Mutex has to let its
    // owner do that.
    Mutex::AutoLock lock(m_AccelerationMutex);
    const uint32_t frame = m_Frame;
    if (m_FrameAtLastPush != frame)
        ResetAccelerationQueue(); // the array holds the samples of the current input frame only
    // The queue's reset keeps m_LastSampleTime, so the time also spans the change from one frame
    // to the next.
    const float deltaTime = m_LastSampleTime > 0.0 ? float(std::max(0.0, timestamp - m_LastSampleTime)) : 0.0f;
    // When full with the oldest at 0, the start moves to 1 and the count drops to 255; the new
    // sample goes to (1 + 255) % 256 = 0, the place just given up.
    if (m_SampleCount == kMaxFrameSamples)
    {
        m_FirstSample = (m_FirstSample + 1) % kMaxFrameSamples;
        --m_SampleCount;
    }
    m_FrameSamples[(m_FirstSample + m_SampleCount) % kMaxFrameSamples] = AccelerationSample{x, y, z, deltaTime};
    ++m_SampleCount;
    m_Acceleration[0] = x;
    m_Acceleration[1] = y;
    m_Acceleration[2] = z;
    m_LastSampleTime = timestamp;
    m_FrameAtLastPush = frame;
}

void TouchTable::GetAcceleration(float& x, float& y, float& z) const
{
    Mutex::AutoLock lock(m_AccelerationMutex);
    x = m_Acceleration[0];
    y = m_Acceleration[1];
    z = m_Acceleration[2];
}

void TouchTable::ResetAccelerationQueue()
{
    Mutex::AutoLock lock(m_AccelerationMutex);
    m_FirstSample = m_SampleCount = 0;
    m_Acceleration[0] = m_Acceleration[1] = m_Acceleration[2] = 0.0f;
}

// Copies the ring with the oldest first. Closing a frame does not empty it; the first push in the
// new frame does, so until then the earlier samples can still be read.
std::vector<TouchTable::AccelerationSample> TouchTable::GetFrameSamples() const
{
    Mutex::AutoLock lock(m_AccelerationMutex);
    std::vector<AccelerationSample> samples;
    samples.reserve(size_t(m_SampleCount));
    for (int i = 0; i < m_SampleCount; ++i)
        samples.push_back(m_FrameSamples[(m_FirstSample + i) % kMaxFrameSamples]);
    return samples;
}

TouchTable& GetTouchTable()
{
    // Never destroyed: a sensor thread may still push while the process exits.
    static TouchTable* const table = new TouchTable();
    return *table;
}
