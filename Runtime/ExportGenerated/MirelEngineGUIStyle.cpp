// Native side of the managed GUIStyle and RectOffset: each managed object owns one native record,
// made by its constructor and freed once its finaliser has run.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

#include <utility>
#include <vector>

namespace
{
// Records are engine data, which only the main thread touches, but the runtime runs finalisers on
// its own thread: a record finalised there waits here for the main thread, which frees it the
// next time it makes or frees a record. Nothing orders the finaliser's reads of a record after the
// main thread's last writes to it except the collector's internals, so the record is never read
// off the main thread at all.
struct FinalizedRecords
{
    Mutex mutex;
    std::vector<std::pair<void*, void (*)(void*)>> records; // each with its deleter
};

FinalizedRecords& GetFinalizedRecords()
{
    static FinalizedRecords* records = new FinalizedRecords(); // lives as long as the process
    return *records;
}

template<class Record>
void DeleteRecord(void* record)
{
    delete static_cast<Record*>(record);
}

// Main thread only.
void FreeFinalizedRecords()
{
    std::vector<std::pair<void*, void (*)(void*)>> pending;
    {
        FinalizedRecords& finalized = GetFinalizedRecords();
        Mutex::AutoLock lock(finalized.mutex);
        if (finalized.records.empty())
            return;
        pending.swap(finalized.records);
    }
    for (const auto& record : pending)
        record.second(record.first);
}

MonoClassField* RecordField(MonoObject* self)
{
    return self ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

template<class Record>
void InitRecord(MonoObject* self)
{
    if (CurrentThreadIsMainThread())
        FreeFinalizedRecords();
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
    void* cleared = nullptr;
    mono_field_set_value(self, field, &cleared);
    if (record == nullptr)
        return;
    if (CurrentThreadIsMainThread())
    {
        FreeFinalizedRecords();
        DeleteRecord<Record>(record);
        return;
    }
    FinalizedRecords& finalized = GetFinalizedRecords();
    Mutex::AutoLock lock(finalized.mutex);
    finalized.records.emplace_back(record, &DeleteRecord<Record>);
}
} // namespace

void AppendGUIStyleBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.RectOffset::Init", reinterpret_cast<const void*>(&InitRecord<RectOffset>)});
    table.push_back({"MirelEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&CleanupRecord<RectOffset>)});
    table.push_back({"MirelEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitRecord<GUIStyle>)});
    table.push_back({"MirelEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&CleanupRecord<GUIStyle>)});
}
