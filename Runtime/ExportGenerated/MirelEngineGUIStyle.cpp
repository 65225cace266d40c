// Native side of the managed GUIStyle and RectOffset: each managed object owns one native record,
// made by its constructor and freed by its finaliser.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"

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

template<class Record>
void CleanupRecord(MonoObject* self)
{
    MonoClassField* field = RecordField(self);
    if (!field)
        return;
    void* record = nullptr;
    mono_field_get_value(self, field, &record);
    delete static_cast<Record*>(record);
    record = nullptr;
    mono_field_set_value(self, field, &record);
}
} // namespace

void AppendGUIStyleBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.RectOffset::Init", reinterpret_cast<const void*>(&InitRecord<RectOffset>)});
    table.push_back({"MirelEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&CleanupRecord<RectOffset>)});
    table.push_back({"MirelEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitRecord<GUIStyle>)});
    table.push_back({"MirelEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&CleanupRecord<GUIStyle>)});
}
