#pragma once
// The frame the local native halves of the plug-ins answer through. A half is called by its
// managed binding on the main thread (or, as a platform service would, from any thread) and
// answers later, as a device's service does: each answer is posted N shell frames from now
// through the post the shell installs (which hands it to the native message queue), so scripts
// see it in that frame's delivery, never in the frame that asked. Answers due in the same frame
// are posted in the order they were given.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What reaches the manager object: (object name, method name, text).
using ServicePostFunction = void (*)(const char* objectName, const char* methodName, const char* text);

class LocalServiceFrame
{
public:
    // Installs (or, with null, removes) the post; answers due while there is none are dropped
    // with one warning each.
    void InstallPost(ServicePostFunction post);

    // Posts (object, method, text) `frames` shell frames from now; fewer than one frame counts
    // as one. May be called from any thread.
    void Answer(const std::string& objectName, const std::string& methodName, const std::string& text, int frames = 1);

    // One shell frame: posts what has come due, outside the lock, so a post that answers again
    // (or a half that waits for another thread's answer) cannot deadlock.
    void Tick();

    // Forgets every pending answer and the frame count (the post stays).
    void Reset();

    size_t PendingCount() const;
    uint64_t FrameCount() const;

private:
    struct PendingAnswer
    {
        uint64_t dueFrame;
        uint64_t order;
        std::string objectName, methodName, text;
    };

    mutable std::mutex m_Lock;
    ServicePostFunction m_Post = nullptr;
    uint64_t m_Frame = 0;
    uint64_t m_NextOrder = 0;
    std::vector<PendingAnswer> m_Pending;
};

LocalServiceFrame& GetLocalServiceFrame();
