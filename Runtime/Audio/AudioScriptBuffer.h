// AudioScriptBuffer: a managed float array of fixed capacity, pinned for its life, that the kit's
// script callbacks hand to scripts at the length of each request. The visible length is the
// runtime array header's length word, rewritten per call and put back after it, so no managed
// allocation happens on the kit's threads.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

class AudioScriptBuffer
{
public:
    // Creates the array in the current domain; without a runtime (or with the rewrite unavailable)
    // the buffer is empty and Acquire gives null.
    explicit AudioScriptBuffer(int capacity);
    ~AudioScriptBuffer();
    AudioScriptBuffer(const AudioScriptBuffer&) = delete;
    AudioScriptBuffer& operator=(const AudioScriptBuffer&) = delete;

    int GetCapacity() const { return m_Capacity; }
    // The array showing `length` floats (at most the capacity), or null. Pair with Release.
    MonoArray* Acquire(int length);
    // Puts the full length back, so that a script keeping the array never sees past its memory.
    void Release();
    float* GetData() const { return m_Data; }

    // Checks at kit start (or at the first buffer, when the runtime came later) that a rewritten
    // length is what managed code reads. False (one error logged) turns the script callbacks off.
    static bool VerifyLengthRewrite();
    static bool IsLengthRewriteAvailable();

private:
    ScriptingGCHandle m_Handle;
    MonoArray* m_Array;     // pinned by m_Handle
    float* m_Data;
    int m_Capacity;
};
