// Reference-counted handle of a background operation, held by the loading queue, its creator and
// scripts; its completion callback runs once on the main thread.
#pragma once

#include <atomic>

class Object;

class AsyncOperation
{
public:
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void CleanupCallback(void* userData);

    AsyncOperation() : m_RefCount(1) {}
    virtual ~AsyncOperation() {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowActivation() { return true; }
    virtual void SetAllowActivation(bool) {}

    void Retain();
    // Deletes the operation when the last reference goes.
    void Release();
    int GetRetainCount() const { return m_RefCount.load(); }

    // The target is kept by instance ID, so a target destroyed meanwhile is not called.
    void SetCompletionCallback(CompletionCallback* callback, Object* target, void* userData, CleanupCallback* cleanup);
    // Calls the completion callback (when its target still exists) and then the cleanup, once.
    void InvokeCompletionCallback();
    // Calls only the cleanup, once.
    void CancelCompletionCallback();
    // Forgets the callbacks without calling either (their owner is going away).
    void ClearCompletionCallback() { m_CompletionCallback = nullptr; m_CleanupCallback = nullptr; }
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

private:
    std::atomic<int> m_RefCount;
    CompletionCallback* m_CompletionCallback = nullptr;
    CleanupCallback* m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    int m_TargetInstanceID = 0;
};
