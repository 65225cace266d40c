/*
 * Feeds a tilt to the touch table as accelerometer samples, from a thread or once a frame. SetTilt
 * stores the reading in device axes, ReadDevice copies it under the mutex, and
 * QueueAccelerometerSample turns it to the orientation in force at that moment. A tilt set in one
 * orientation and sampled in another therefore arrives turned.
 */
#include "Platform/Input/MotionSensors.h"

#include "Platform/Input/TouchTable.h"

#include <chrono>

void DeviceToInterfaceAxes(int orientation, float& x, float& y)
{
    // Copies, because x is overwritten before y is computed from it. Under 3, (0.5, -0.8) becomes
    // (0.8, 0.5), and 4 turns that back.
    const float deviceX = x, deviceY = y;
    switch (orientation)
    {
    case 2: x = -deviceX; y = -deviceY; break;
    case 3: x = -deviceY; y = deviceX; break;
    case 4: x = deviceY; y = -deviceX; break;
    default: break;
    }
}

void InterfaceToDeviceAxes(int orientation, float& x, float& y)
{
    // A half turn undoes itself; the two quarter turns undo each other.
    DeviceToInterfaceAxes(orientation == 3 ? 4 : orientation == 4 ? 3 : orientation, x, y);
}

void MotionSensors::Start(int frequency, SampleSource source)
{
    // Assigning to a std::thread that is still joinable ends the process, so the old one is joined
    // first.
    Stop();
    if (frequency < 1)
        return;
    m_UpdateInterval = 1.0 / double(frequency);
    m_Source = source;
    if (source == kSampleOnThread)
    {
        {
            std::lock_guard<std::mutex> lock(m_DeviceMutex);
            // Stop leaves the flag set; a new thread would return at once.
            m_StopRequested = false;
        }
        m_Thread = std::thread(&MotionSensors::SampleLoop, this);
    }
}

void MotionSensors::Stop()
{
    if (m_Thread.joinable())
    {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the thread's
            // test and its wait. The lock must be gone before join, as the thread needs it to
            // finish.
            std::lock_guard<std::mutex> lock(m_DeviceMutex);
            m_StopRequested = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    m_UpdateInterval = 0.0;
}

void MotionSensors::SetTilt(float x, float y, float z)
{
    InterfaceToDeviceAxes(m_Orientation.load(std::memory_order_relaxed), x, y);
    std::lock_guard<std::mutex> lock(m_DeviceMutex);
    m_Device[0] = x;
    m_Device[1] = y;
    m_Device[2] = z;
}

void MotionSensors::ReadDevice(float& x, float& y, float& z)
{
    std::lock_guard<std::mutex> lock(m_DeviceMutex);
    x = m_Device[0];
    y = m_Device[1];
    z = m_Device[2];
}

void MotionSensors::SampleFromFrame(double timestamp)
{
    if (m_UpdateInterval <= 0.0 || m_Source != kSampleOnFrame)
        return;
    float x, y, z;
    ReadDevice(x, y, z);
    QueueAccelerometerSample(x, y, z, timestamp);
}

void MotionSensors::QueueAccelerometerSample(float x, float y, float z, double timestamp)
{
    DeviceToInterfaceAxes(m_Orientation.load(std::memory_order_relaxed), x, y);
    m_Table.PushAccelerationSample(x, y, z, timestamp);
}

void MotionSensors::SampleLoop()
{
    // Timestamps are the monotonic clock's seconds, as a sensor stamps its samples with the
    // device's uptime; the interval was set before the thread started and stays while it runs.
    const auto interval = std::chrono::duration<double>(m_UpdateInterval);
    auto next = std::chrono::steady_clock::now();
    for (;;)
    {
        // Steps from the planned time, not from now, so small delays do not add up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        {
            std::unique_lock<std::mutex> lock(m_DeviceMutex);
            // True means stop, false that the time has come. The lock ends with this block because
            // ReadDevice takes the same mutex.
            if (m_Wake.wait_until(lock, next, [this] { return m_StopRequested; }))
                return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - next > interval * 4)
            next = now; // after a stall, go on from now rather than catching up in a burst
        float x, y, z;
        ReadDevice(x, y, z);
        QueueAccelerometerSample(x, y, z, std::chrono::duration<double>(now.time_since_epoch()).count());
    }
}
