/*
 * Hands the caller a managed object's native record by copying out the address and then storing
 * null in its place.
 */
#include "Runtime/Scripting/FinalizedNativeRecord.h"

void* TakeNativeRecordFromManaged(MonoObject* self)
{
    MonoClassField* field = self ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
    if (!field)
        return nullptr;
    void* record = nullptr;
    mono_field_get_value(self, field, &record);
    if (!record)
        return nullptr;
    // The setter is given the address of the new value, as the getter was.
    void* cleared = nullptr;
    mono_field_set_value(self, field, &cleared);
    return record;
}
