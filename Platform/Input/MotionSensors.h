#pragma once
// The device's motion sensors: an accelerometer whose samples, turned to the interface
// orientation, go to a touch table's acceleration queue. There is no sensor on this machine, so
// the accelerometer reads a tilt that the input layer sets (the arrow keys, an input script's
// accel lines), as a device held in the interface orientation would feel it. Samples come from a
// thread every 1/f s (windowed runs), or one per frame from the frame loop (headless runs, so that
// a run repeats). Gyroscope, device motion and location are never started: at rest.
// Supports: accelerometer at the player setting's frequency; orientations 1-4.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TouchTable;

// A sample in the device's axes, as the game's interface orientation sees it: 2 (upside down)
// turns x and y half round, 3 and 4 (the two landscapes) a quarter round each way; z stays.
void DeviceToInterfaceAxes(int orientation, float& x, float& y);
// The inverse: a tilt the game should see, in the axes of the device that feels it.
void InterfaceToDeviceAxes(int orientation, float& x, float& y);

class MotionSensors
{
public:
    enum SampleSource
    {
        kSampleOnThread, // a sensor thread at the update interval
        kSampleOnFrame   // SampleFromFrame, once a frame
    };

    explicit MotionSensors(TouchTable& table) : m_Table(table) {}
    ~MotionSensors() { Stop(); }
    MotionSensors(const MotionSensors&) = delete;
    MotionSensors& operator=(const MotionSensors&) = delete;

    // Starts the accelerometer at `frequency` samples a second; below 1 it stays off and no
    // sample arrives. A running accelerometer is stopped first. Main thread.
    void Start(int frequency, SampleSource source);
    // Stops and joins the sensor thread. Main thread.
    void Stop();
    bool IsAccelerometerRunning() const { return m_UpdateInterval > 0.0; }
    // Seconds between samples; 0 when off.
    double GetUpdateInterval() const { return m_UpdateInterval; }

    // The interface orientation (1-4) the samples are turned to; read by the thread without a lock.
    void SetInterfaceOrientation(int orientation) { m_Orientation.store(orientation, std::memory_order_relaxed); }
    // The tilt the device feels, in g, given as the game should see it in the current orientation.
    void SetTilt(float x, float y, float z);

    // One sample at `timestamp` (seconds), when running on frames; nothing otherwise.
    void SampleFromFrame(double timestamp);

    // The accelerometer handler: a device-axes sample, turned and queued. Any thread.
    void QueueAccelerometerSample(float x, float y, float z, double timestamp);

private:
    void SampleLoop();
    void ReadDevice(float& x, float& y, float& z);

    TouchTable& m_Table;
    std::atomic<int> m_Orientation{1};
    double m_UpdateInterval = 0.0; // main thread only
    SampleSource m_Source = kSampleOnFrame;

    std::mutex m_DeviceMutex; // guards the reading and the stop flag
    std::condition_variable m_Wake;
    float m_Device[3] = {0.0f, 0.0f, 0.0f}; // the device's reading, device axes, g
    bool m_StopRequested = false;
    std::thread m_Thread;
};
