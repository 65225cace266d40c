// An operation of the loading thread: Perform runs there; an operation that must finish on the
// main thread (a level switch) keeps the loading thread waiting until IntegrateMainThread ran.
#pragma once

#include <atomic>

#include "Runtime/Serialize/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_release); }

    virtual void Perform() = 0;
    // Ends the operation: progress 1, done.
    virtual void IntegrateMainThread() = 0;
    virtual bool HasIntegrateMainThread() = 0;
    // True when the next frame must finish all loading before it continues.
    virtual bool MustCompleteNextFrame() = 0;

protected:
    // The progress is written before the done flag, so whoever sees done sees the final progress.
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    std::atomic<float>* GetProgressTarget() { return &m_Progress; }

private:
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};
