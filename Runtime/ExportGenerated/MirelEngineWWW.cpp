// Native side of MirelEngine.WWW: starting, polling, reading and disposing a web request. The
// managed object's m_Ptr holds the request (one reference) until DestroyWWW clears it.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Misc/WWW.h"
#include "Runtime/Scripting/FinalizedNativeRecord.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/TextureImageLoading.h"
#include "Runtime/Utilities/Thread.h"

#include <cstring>

namespace
{
MonoClassField* PointerField(MonoObject* self)
{
    return mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
}

// The field is read and written through the runtime, never through a raw address into the heap.
WWW* GetRequest(MonoObject* self)
{
    MonoClassField* field = self ? PointerField(self) : nullptr;
    if (!field)
        return nullptr;
    WWW* www = nullptr;
    mono_field_get_value(self, field, &www);
    return www;
}

void SetRequest(MonoObject* self, WWW* www)
{
    if (MonoClassField* field = PointerField(self))
        mono_field_set_value(self, field, &www);
}

WWW* GetRequestChecked(MonoObject* self)
{
    WWW* www = GetRequest(self);
    if (!www)
        RaiseNullReferenceException("WWW class has already been disposed.");
    return www;
}

void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    const std::string urlText = url ? ScriptingStringToCppString(url) : std::string();
    WWW::Headers headerMap;
    const int count = headers ? int(mono_array_length(headers)) : 0;
    for (int i = 0; i < count - 1; i += 2)
    {
        MonoString* name = mono_array_get(headers, MonoString*, i);
        MonoString* value = mono_array_get(headers, MonoString*, i + 1);
        headerMap[name ? ScriptingStringToCppString(name) : std::string()] =
            value ? ScriptingStringToCppString(value) : std::string();
    }
    const char* data = nullptr;
    int length = -1;
    if (postData)
    {
        data = mono_array_addr_with_size(postData, 1, 0);
        length = int(mono_array_length(postData));
    }
    SetRequest(self, CreateWWW(urlText.c_str(), data, length, headerMap, false, 0, 0));
}

void ReleaseRequest(void* record)
{
    static_cast<WWW*>(record)->Release();
}

// Dispose (cancel true) runs on the main thread and lets go at once. The finaliser (cancel false)
// runs on the runtime's own thread, where the request must not be torn down: its web stream and
// its connection's owner are main-thread data, and the connection's worker must be detached
// before the request goes. It only queues the release; the main thread runs it next frame.
void WWW_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    WWW* www = static_cast<WWW*>(TakeNativeRecordFromManaged(self));
    if (!www)
        return;
    if (!cancel || (MainThreadID != 0 && !CurrentThreadIsMainThread()))
    {
        QueueMainThreadRelease(www, &ReleaseRequest);
        return;
    }
    www->Cancel();
    www->Release();
}

MonoBoolean WWW_get_isDone(MonoObject* self)
{
    return GetRequestChecked(self)->IsDone();
}

MonoString* WWW_get_error(MonoObject* self)
{
    const char* error = GetRequestChecked(self)->GetError();
    return error ? CreateScriptingString(error) : nullptr;
}

MonoString* WWW_get_responseHeadersString(MonoObject* self)
{
    return CreateScriptingStringFromStdString(GetRequestChecked(self)->GetResponseHeaders());
}

MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW* www = GetRequestChecked(self);
    // The finished flag is read before the data, which no longer changes once it is set.
    const bool finished = www->IsDownloadingDone();
    const size_t size = finished ? www->GetSize() : 0;
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (bytes && size > 0)
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), www->GetData(), size);
    return bytes;
}

MonoObject* WWW_GetTexture(MonoObject* self, MonoBoolean markNonReadable)
{
    WWW* www = GetRequestChecked(self);
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (!texture)
        return nullptr;
    if (www->IsDownloadingDone())
        LoadMemoryBufferIntoTexture(*texture, www->GetData(), www->GetSize(), markNonReadable);
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0, markNonReadable);
    return ObjectToScriptingObject(texture);
}
} // namespace

void AppendWWWBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.WWW::InitWWW", reinterpret_cast<const void*>(&WWW_InitWWW)});
    table.push_back({"MirelEngine.WWW::DestroyWWW", reinterpret_cast<const void*>(&WWW_DestroyWWW)});
    table.push_back({"MirelEngine.WWW::get_isDone", reinterpret_cast<const void*>(&WWW_get_isDone)});
    table.push_back({"MirelEngine.WWW::get_error", reinterpret_cast<const void*>(&WWW_get_error)});
    table.push_back({"MirelEngine.WWW::get_responseHeadersString",
                     reinterpret_cast<const void*>(&WWW_get_responseHeadersString)});
    table.push_back({"MirelEngine.WWW::get_bytes", reinterpret_cast<const void*>(&WWW_get_bytes)});
    table.push_back({"MirelEngine.WWW::GetTexture", reinterpret_cast<const void*>(&WWW_GetTexture)});
}
