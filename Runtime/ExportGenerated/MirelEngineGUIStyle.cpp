// Native side of the managed GUIStyle, RectOffset and Event: each managed object owns one native
// record, made by its constructor; its finaliser queues the record's delete for the main thread.
// The master event is the engine's and is made current by name before every GUI pass.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/FinalizedNativeRecord.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/IMGUI/RectOffset.h"

#include <vector>

namespace
{
MonoClassField* RecordField(MonoObject* self)
{
    return self ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

template<class Record>
void InitRecord(MonoObject* self)
{
    MonoClassField* field = RecordField(self);
    if (!field)
        return;
    void* record = new Record();
    mono_field_set_value(self, field, &record);
}

// ---- Event ----

InputEvent* EventRecord(MonoObject* self)
{
    MonoClassField* field = RecordField(self);
    if (!field)
        return nullptr;
    void* record = nullptr;
    mono_field_get_value(self, field, &record);
    return static_cast<InputEvent*>(record);
}

// Every accessor: NullReferenceException with an empty message when there is no record.
InputEvent& Record(MonoObject* self)
{
    InputEvent* record = EventRecord(self);
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *record;
}

void Event_InitCopy(MonoObject* self, MonoObject* other)
{
    InputEvent* source = other ? EventRecord(other) : nullptr;
    MonoClassField* field = RecordField(self);
    if (!source || !field)
        RaiseNullReferenceException("%s", "");
    void* record = new InputEvent(*source);
    mono_field_set_value(self, field, &record);
}

// The record stays the engine's: nothing is copied or allocated.
void Event_InitPtr(MonoObject* self, void* record)
{
    if (MonoClassField* field = RecordField(self))
        mono_field_set_value(self, field, &record);
}

int Event_get_rawType(MonoObject* self) { return Record(self).type; }
int Event_get_type(MonoObject* self)
{
    InputEvent& event = Record(self);
    GUIState* state = GetGUIStatePtr();
    return state ? IMGUI::GetEventType(*state, event) : event.type;
}
void Event_set_type(MonoObject* self, int type) { Record(self).type = type; }
int Event_GetTypeForControl(MonoObject* self, int controlID)
{
    InputEvent& event = Record(self);
    GUIState* state = GetGUIStatePtr();
    return state ? IMGUI::GetEventTypeForControl(*state, event, controlID) : event.type;
}
void Event_Internal_GetMousePosition(MonoObject* self, Vector2f* value) { *value = Record(self).mousePosition; }
void Event_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    Record(self).mousePosition = *value;
}
void Event_Internal_GetMouseDelta(MonoObject* self, Vector2f* value) { *value = Record(self).delta; }
void Event_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value) { Record(self).delta = *value; }
int Event_get_button(MonoObject* self) { return Record(self).button; }
void Event_set_button(MonoObject* self, int value) { Record(self).button = value; }
int Event_get_modifiers(MonoObject* self) { return Record(self).modifiers; }
void Event_set_modifiers(MonoObject* self, int value) { Record(self).modifiers = value; }
float Event_get_pressure(MonoObject* self) { return Record(self).pressure; }
void Event_set_pressure(MonoObject* self, float value) { Record(self).pressure = value; }
int Event_get_clickCount(MonoObject* self) { return Record(self).clickCount; }
void Event_set_clickCount(MonoObject* self, int value) { Record(self).clickCount = value; }
mono_unichar2 Event_get_character(MonoObject* self) { return Record(self).character; }
void Event_set_character(MonoObject* self, mono_unichar2 value) { Record(self).character = value; }
int Event_get_keyCode(MonoObject* self) { return Record(self).keyCode; }
// Key codes are 16 bits wide in the record: higher bits are dropped.
void Event_set_keyCode(MonoObject* self, int value) { Record(self).keyCode = uint16_t(value); }
MonoString* Event_get_commandName(MonoObject* self) { return CreateScriptingString(Record(self).GetCommandName()); }
// Null stores no name, which reads back as the empty string.
void Event_set_commandName(MonoObject* self, MonoString* value)
{
    InputEvent& event = Record(self);
    if (!value)
    {
        event.SetCommandName(nullptr);
        return;
    }
    event.SetCommandName(ScriptingStringToStdString(value).c_str());
}
void Event_Internal_SetNativeEvent(void* record)
{
    if (GUIState* state = GetGUIStatePtr())
        state->SetEvent(static_cast<InputEvent*>(record));
}
void Event_Use(MonoObject* self) { Record(self).type = InputEvent::kUsed; }
} // namespace

void AppendGUIStyleBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.RectOffset::Init", reinterpret_cast<const void*>(&InitRecord<RectOffset>)});
    table.push_back({"MirelEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<RectOffset>)});
    table.push_back({"MirelEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitRecord<GUIStyle>)});
    table.push_back({"MirelEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<GUIStyle>)});
}

#define EVENT_CALL(method) table.push_back({"MirelEngine.Event::" #method, reinterpret_cast<const void*>(&Event_##method)})

void AppendEventBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Event::Init", reinterpret_cast<const void*>(&InitRecord<InputEvent>)});
    table.push_back({"MirelEngine.Event::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<InputEvent>)});
    EVENT_CALL(InitCopy);
    EVENT_CALL(InitPtr);
    EVENT_CALL(get_rawType);
    EVENT_CALL(get_type);
    EVENT_CALL(set_type);
    EVENT_CALL(GetTypeForControl);
    EVENT_CALL(Internal_GetMousePosition);
    EVENT_CALL(INTERNAL_CALL_Internal_SetMousePosition);
    EVENT_CALL(Internal_GetMouseDelta);
    EVENT_CALL(INTERNAL_CALL_Internal_SetMouseDelta);
    EVENT_CALL(get_button);
    EVENT_CALL(set_button);
    EVENT_CALL(get_modifiers);
    EVENT_CALL(set_modifiers);
    EVENT_CALL(get_pressure);
    EVENT_CALL(set_pressure);
    EVENT_CALL(get_clickCount);
    EVENT_CALL(set_clickCount);
    EVENT_CALL(get_character);
    EVENT_CALL(set_character);
    EVENT_CALL(get_keyCode);
    EVENT_CALL(set_keyCode);
    EVENT_CALL(get_commandName);
    EVENT_CALL(set_commandName);
    EVENT_CALL(Internal_SetNativeEvent);
    EVENT_CALL(Use);
}

void MakeScriptingMasterEventCurrent()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().makeMasterEventCurrent : nullptr;
    if (!method)
        return;
    MonoObject* exception = nullptr;
    InvokeScriptingMethod(method, nullptr, &exception);
}
