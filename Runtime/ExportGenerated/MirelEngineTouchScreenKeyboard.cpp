// Native side of the managed on-screen keyboards, TouchScreenKeyboard and iPhoneKeyboard: each
// managed object owns one shell keyboard request, made by its constructor's helper and freed by
// its finaliser (queued for the main thread, as every finalised record is). The status calls read
// the shell's one keyboard; an object without a request reports the empty text, not done and not
// active. No call raises or logs.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Platform/Shell/ShellServices.h"
#include "Runtime/ExportGenerated/ScriptingValueArrays.h"
#include "Runtime/Scripting/FinalizedNativeRecord.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Where each field of the managed open-arguments record lies, as the runtime laid it out.
struct OpenArgumentsLayout
{
    MonoClass* klass = nullptr;
    int text = -1, placeholder = -1, keyboardType = -1, autocorrection = -1, multiline = -1, secure = -1, alert = -1;
};

int ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field ? int(mono_field_get_offset(field)) - int(sizeof(MonoObject)) : -1;
}

const OpenArgumentsLayout* GetOpenArgumentsLayout()
{
    static OpenArgumentsLayout layout;
    MonoClass* klass = GetEngineValueClass("KeyboardOpenArguments");
    if (!klass)
        return nullptr;
    if (layout.klass != klass)
    {
        OpenArgumentsLayout fresh;
        fresh.klass = klass;
        fresh.text = ValueFieldOffset(klass, "text");
        fresh.placeholder = ValueFieldOffset(klass, "textPlaceholder");
        fresh.keyboardType = ValueFieldOffset(klass, "keyboardType");
        fresh.autocorrection = ValueFieldOffset(klass, "autocorrection");
        fresh.multiline = ValueFieldOffset(klass, "multiline");
        fresh.secure = ValueFieldOffset(klass, "secure");
        fresh.alert = ValueFieldOffset(klass, "alert");
        for (int offset : {fresh.text, fresh.placeholder, fresh.keyboardType, fresh.autocorrection, fresh.multiline,
                           fresh.secure, fresh.alert})
            if (offset < 0)
                return nullptr;
        layout = fresh;
    }
    return &layout;
}

template<class T>
T ReadField(const char* record, int offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

std::string StringField(const char* record, int offset)
{
    MonoString* text = ReadField<MonoString*>(record, offset);
    return text ? ScriptingStringToStdString(text) : std::string();
}

MonoClassField* RequestField(MonoObject* self)
{
    return self ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

TouchKeyboard* Request(MonoObject* self)
{
    MonoClassField* field = RequestField(self);
    void* request = nullptr;
    if (field)
        mono_field_get_value(self, field, &request);
    return static_cast<TouchKeyboard*>(request);
}

// Opens the keyboard with the record's settings; every flag is true when its word is not 0. The
// object's address is null when the request could not be made (and nothing is shown then).
void ConstructorHelper(MonoObject* self, const char* record)
{
    MonoClassField* field = RequestField(self);
    const OpenArgumentsLayout* layout = GetOpenArgumentsLayout();
    if (!field)
        return;
    TouchKeyboard* request = nullptr;
    if (layout && record)
        request = new (std::nothrow) TouchKeyboard(
            StringField(record, layout->text), int(ReadField<uint32_t>(record, layout->keyboardType)),
            ReadField<uint32_t>(record, layout->autocorrection) != 0, ReadField<uint32_t>(record, layout->multiline) != 0,
            ReadField<uint32_t>(record, layout->secure) != 0, ReadField<uint32_t>(record, layout->alert) != 0,
            StringField(record, layout->placeholder));
    void* address = request;
    mono_field_set_value(self, field, &address);
}

// Called by the finaliser, on the runtime's thread: the address is cleared at once, the record
// freed on the main thread. The keyboard on screen is not touched.
void Destroy(MonoObject* self)
{
    QueueDeleteOfManagedRecord<TouchKeyboard>(self);
}

MonoString* GetText(MonoObject* self)
{
    TouchKeyboard* request = Request(self);
    std::string text = request ? request->GetText() : std::string();
    MonoString* result = CreateScriptingStringFromStdString(text);
    // The native copy of what the player typed (a secure text, maybe) leaves no trace behind.
    WipeTypedText(text);
    return result;
}

MonoBoolean GetDone(MonoObject* self)
{
    TouchKeyboard* request = Request(self);
    return request && request->IsDone();
}

MonoBoolean GetActive(MonoObject* self)
{
    TouchKeyboard* request = Request(self);
    return request && request->IsActive();
}

void SetActive(MonoObject* self, MonoBoolean active)
{
    if (TouchKeyboard* request = Request(self))
        request->SetActive(active != 0);
}

void SetHideInput(MonoBoolean hidden) { TouchKeyboard::SetInputHidden(hidden != 0); }
MonoBoolean GetVisible() { return TouchKeyboard::IsVisible(); }
} // namespace

void AppendKeyboardBindings(std::vector<InternalCallEntry>& table)
{
    const void* helper = reinterpret_cast<const void*>(&ConstructorHelper);
    const void* destroy = reinterpret_cast<const void*>(&Destroy);
    const void* done = reinterpret_cast<const void*>(&GetDone);
    table.push_back({"MirelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", helper});
    table.push_back({"MirelEngine.TouchScreenKeyboard::Destroy", destroy});
    table.push_back({"MirelEngine.TouchScreenKeyboard::get_text", reinterpret_cast<const void*>(&GetText)});
    table.push_back({"MirelEngine.TouchScreenKeyboard::get_done", done});
    table.push_back({"MirelEngine.iPhoneKeyboard::iPhoneKeyboard_InternalConstructorHelper", helper});
    table.push_back({"MirelEngine.iPhoneKeyboard::Destroy", destroy});
    table.push_back({"MirelEngine.iPhoneKeyboard::set_hideInput", reinterpret_cast<const void*>(&SetHideInput)});
    table.push_back({"MirelEngine.iPhoneKeyboard::get_active", reinterpret_cast<const void*>(&GetActive)});
    table.push_back({"MirelEngine.iPhoneKeyboard::set_active", reinterpret_cast<const void*>(&SetActive)});
    table.push_back({"MirelEngine.iPhoneKeyboard::get_done", done});
    table.push_back({"MirelEngine.iPhoneKeyboard::get_visible", reinterpret_cast<const void*>(&GetVisible)});
}
