/*
 * Builds the managed reader through which a clip's wrapper fills sample requests and hears of
 * position changes. The factory looks up both script methods once, on the creating thread, and the
 * reader keeps them with that thread's domain. Each later call attaches its thread to the domain,
 * fetches the wrapper anew and invokes the method. Samples go through the reader's own array and
 * reach the destination only if the script raised no exception.
 */
#include "Runtime/Audio/AudioClipScriptReader.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioScriptBuffer.h"
#include "Runtime/Audio/AudioScriptThreadAttach.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

namespace
{
class ManagedScriptReader : public AudioClipScriptReader
{
public:
    ManagedScriptReader(AudioClip& clip, MonoDomain* domain, MonoMethod* read, MonoMethod* setPosition)
        : m_Clip(clip), m_Domain(domain), m_ReadMethod(read), m_SetPositionMethod(setPosition),
          m_Buffer(AudioClip::kPCMBufferFloats)
    {
    }
    bool IsManaged() const override { return true; }

    bool Read(float* destination, int count) override
    {
        // Declared first so that the attachment lasts through the invoke and the logging below.
        AudioScriptThreadAttach attach(m_Domain);
        MonoObject* wrapper = ToMono(m_Clip.GetCachedScriptingObject());
        if (!attach || !wrapper || !m_ReadMethod)
            return false;
        MonoArray* array = m_Buffer.Acquire(count);
        if (!array)
            return false;
        // Floats the script leaves unwritten play as silence instead of repeating the previous
        // piece.
        std::fill(m_Buffer.GetData(), m_Buffer.GetData() + count, 0.0f);
        void* arguments[1] = {array};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_ReadMethod, wrapper, arguments, &exception);
        if (exception)
        {
            // Both ways out after a successful Acquire release the array; here the destination
            // stays untouched.
            m_Buffer.Release();
            LogScriptingException(exception, m_Clip.GetInstanceID(), "");
            return false;
        }
        std::copy_n(m_Buffer.GetData(), count, destination);
        m_Buffer.Release();
        return true;
    }

    void SetPosition(int position) override
    {
        AudioScriptThreadAttach attach(m_Domain);
        MonoObject* wrapper = ToMono(m_Clip.GetCachedScriptingObject());
        if (!attach || !wrapper || !m_SetPositionMethod)
            return;
        // Mono takes a value-type argument as a pointer to the value, while the array in Read is
        // passed as the object itself.
        void* arguments[1] = {&position};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_SetPositionMethod, wrapper, arguments, &exception);
        if (exception)
            LogScriptingException(exception, m_Clip.GetInstanceID(), "");
    }

private:
    AudioClip& m_Clip;
    MonoDomain* m_Domain;
    MonoMethod* m_ReadMethod;
    MonoMethod* m_SetPositionMethod;
    AudioScriptBuffer m_Buffer; // this clip's own array: two streaming clips never share one
};
} // namespace

AudioClipScriptReader* CreateManagedScriptReader(AudioClip& clip)
{
    MonoDomain* domain = mono_domain_get();
    MonoObject* wrapper = ToMono(clip.GetCachedScriptingObject());
    if (!domain || !wrapper)
        return nullptr;
    MonoClass* klass = mono_object_get_class(wrapper);
    // Either lookup may give null; the reader is still made, and then Read returns false or
    // SetPosition does nothing.
    MonoMethod* read = mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
    MonoMethod* setPosition = mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
    return new ManagedScriptReader(clip, domain, read, setPosition);
}
