/*
 * Lends scripts one pinned managed float array whose length word is overwritten to show just the
 * floats of a request. A shared state records whether a trial on a small array proved that managed
 * code reads the rewritten word, and buffers built before that succeeds stay empty. Acquire sets
 * the length and Release must follow to restore the capacity. There is one array per buffer, so a
 * second Acquire before Release changes the length the first holder sees.
 */
#include "Runtime/Audio/AudioScriptBuffer.h"

#include <atomic>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// 0 not checked yet (no runtime at kit start), 1 available, -1 refused.
std::atomic<int> gRewriteState{0};

// The runtime keeps an array's length in the word right before its first element.
uintptr_t* LengthWord(MonoArray* array)
{
    return reinterpret_cast<uintptr_t*>(mono_array_addr_with_size(array, int(sizeof(float)), 0)) - 1;
}

// Goes through the managed get_Length, so the answer is what a script would read. Failure gives
// -1, which matches no probed length.
int ManagedLength(MonoArray* array)
{
    static MonoMethod* getLength = nullptr;
    if (!getLength)
    {
        MonoClass* arrayClass = mono_get_array_class();
        getLength = arrayClass ? mono_class_get_method_from_name(arrayClass, "get_Length", 0) : nullptr;
    }
    if (!getLength)
        return -1;
    MonoObject* exception = nullptr;
    MonoObject* boxed = mono_runtime_invoke(getLength, array, nullptr, &exception);
    if (exception || !boxed)
        return -1;
    return *static_cast<int*>(mono_object_unbox(boxed));
}
} // namespace

AudioScriptBuffer::AudioScriptBuffer(int capacity) : m_Handle(0), m_Array(nullptr), m_Data(nullptr), m_Capacity(0)
{
    MonoDomain* domain = mono_domain_get();
    if (!domain || capacity <= 0)
        return;
    if (gRewriteState == 0)
        VerifyLengthRewrite();
    if (gRewriteState != 1)
        return;
    MonoClass* single = mono_class_from_name(mono_get_corlib(), "System", "Single");
    if (!single)
        return;
    m_Array = mono_array_new(domain, single, uintptr_t(capacity));
    if (!m_Array)
        return;
    // Pinned before the address is taken, because m_Data is kept for the buffer's whole life.
    m_Handle = ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(m_Array), true);
    m_Data = reinterpret_cast<float*>(mono_array_addr_with_size(m_Array, int(sizeof(float)), 0));
    m_Capacity = capacity;
}

AudioScriptBuffer::~AudioScriptBuffer()
{
    if (m_Handle)
        ScriptingGCHandleRelease(m_Handle);
}

MonoArray* AudioScriptBuffer::Acquire(int length)
{
    // A length above the capacity would let managed bounds checks pass beyond the allocation.
    if (!m_Array || length < 0 || length > m_Capacity)
        return nullptr;
    uintptr_t* word = LengthWord(m_Array);
    if (*word != uintptr_t(length))
        *word = uintptr_t(length);
    return m_Array;
}

void AudioScriptBuffer::Release()
{
    if (m_Array)
        *LengthWord(m_Array) = uintptr_t(m_Capacity);
}

bool AudioScriptBuffer::VerifyLengthRewrite()
{
    MonoDomain* domain = mono_domain_get();
    // The state stays 0 here, so a later buffer repeats the check.
    if (!domain)
        return false;
    MonoClass* single = mono_class_from_name(mono_get_corlib(), "System", "Single");
    MonoArray* probe = single ? mono_array_new(domain, single, 16) : nullptr;
    bool ok = false;
    if (probe)
    {
        ScriptingGCHandle handle = ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(probe), true);
        uintptr_t* word = LengthWord(probe);
        // If the word does not hold the 16 just requested, it is not the length and is left
        // untouched.
        if (*word == 16)
        {
            *word = 5;
            ok = ManagedLength(probe) == 5 && mono_array_length(probe) == 5;
            *word = 16;
            ok = ok && ManagedLength(probe) == 16;
        }
        ScriptingGCHandleRelease(handle);
    }
    if (!ok)
        ErrorString("AudioScriptBuffer: the managed array length cannot be set in place; script audio callbacks are off");
    gRewriteState = ok ? 1 : -1;
    return ok;
}

bool AudioScriptBuffer::IsLengthRewriteAvailable()
{
    return gRewriteState == 1;
}
