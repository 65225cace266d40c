#pragma once
// The input layer's sixteen touch slots and accelerometer state: touch events between frames
// update the slots, EndTouchFrame closes an input frame, and the frame's scripts read the slots
// stamped in the frame just closed. Touches are known by an identity of the event source (an SDL
// finger id, a script's finger number); positions are screen pixels with the origin bottom left.
// The process has one table (GetTouchTable), which the shell feeds and the Input bindings read;
// tests may make their own.

#include "Runtime/Utilities/Mutex.h"

#include <atomic>
#include <cstdint>
#include <vector>

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4
};

// What a frame reads of a touch: the slot's first six fields, eight 32-bit words.
struct TouchRecord
{
    int32_t fingerId; // the slot index 0..15
    float positionX, positionY;
    float deltaX, deltaY; // movement during the input frame, pixels
    float deltaTime;      // seconds between the touch's events during the input frame
    int32_t tapCount;
    int32_t phase; // TouchPhase
};
static_assert(sizeof(TouchRecord) == 32, "a touch record is eight 32-bit words");

// One touch of an event: where it is now and was at its previous event.
struct TouchChange
{
    int64_t identity;
    int phase; // TouchPhase
    float x, y, previousX, previousY;
    int tapCount;
    double timestamp; // seconds
};

class TouchTable
{
public:
    enum { kSlots = 16 };

    TouchTable() { ResetTouches(); }

    // One event: its changed touches and the identities of every touch the event source still
    // has down (a slot whose identity is missing there is cancelled as stale, with one error).
    void UpdateTouches(const std::vector<TouchChange>& changes, const std::vector<int64_t>& allTouches);
    // Closes the input frame: a begin and end in one frame are reported over two frames, touches
    // without news become stationary, and the frame counter moves on.
    void EndTouchFrame();

    // The touches of the last closed input frame, in slot order.
    int GetTouchCount() const;
    bool GetTouch(int index, TouchRecord& touch) const;
    // Occupied slots whose phase is not finished, whatever their stamp (the mouse emulation's count).
    int GetActiveTouchCount() const;

    // Accelerometer samples, in g, with the sensor's timestamp in seconds. Any thread.
    struct AccelerationSample
    {
        float x, y, z;
        float deltaTime; // seconds since the previous sample, 0 for the very first
    };
    // While the engine is paused no input frame closes but a sensor goes on pushing: the frame's
    // samples are bounded, the oldest giving way.
    enum { kMaxFrameSamples = 256 };
    void PushAccelerationSample(float x, float y, float z, double timestamp);
    void GetAcceleration(float& x, float& y, float& z) const;
    // The samples pushed since the current input frame began (the oldest dropped past the bound).
    std::vector<AccelerationSample> GetFrameSamples() const;
    void ResetAccelerationQueue();

    // The input frame counter: 1 after a reset, one more at each closed frame.
    uint32_t GetInputFrame() const { return m_Frame; }
    // A slot's phase, occupied or not (tests; out of range: -1).
    int GetSlotPhase(int slot) const { return slot >= 0 && slot < kSlots ? m_Slots[slot].record.phase : -1; }

    // Engine start: counter 1, every slot free and cancelled, acceleration at rest.
    void ResetTouches();
    // Player clean-up: the same, keeping the counter.
    void ResetInputQueues();

private:
    struct Slot
    {
        TouchRecord record;
        bool occupied;
        int64_t identity;
        uint32_t stamp;
        float lastTimestamp;
        int deferredPhase; // an end that came in the frame of its begin; 0 none
    };
    static bool IsFinished(int phase) { return phase == kTouchEnded || phase == kTouchCanceled; }
    void ResetSlots();
    Slot* FindSlot(int64_t identity);

    Slot m_Slots[kSlots];
    std::atomic<uint32_t> m_Frame{1}; // the input frame counter; read by the acceleration pushers

    mutable Mutex m_AccelerationMutex; // guards the acceleration state below
    float m_Acceleration[3] = {0.0f, 0.0f, 0.0f};
    double m_LastSampleTime = 0.0;
    uint32_t m_FrameAtLastPush = 0;
    // A ring of the frame's samples: the oldest is at m_FirstSample, m_SampleCount of them. Fixed
    // storage, so that the sensor thread never allocates.
    AccelerationSample m_FrameSamples[kMaxFrameSamples];
    int m_FirstSample = 0;
    int m_SampleCount = 0;
};

// The process's table: the shell's touch events and sensors feed it, the Input bindings read it.
TouchTable& GetTouchTable();
