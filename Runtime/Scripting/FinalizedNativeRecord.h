// The finaliser half of a managed class that owns a native record through its "m_Ptr" field
// (AnimationCurve, Gradient, RectOffset, GUIStyle, Event, AnimationEvent). The runtime runs
// finalisers on its own thread, where engine records must not be touched: the finaliser only takes
// the address out of the field and queues the record's delete for the main thread.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"

// The address held in the object's "m_Ptr" field, which is cleared, so that a second call finds
// nothing; null for a null object, a cleared field or a class without the field. The field is
// read and written through the runtime, never through a raw address into the managed heap.
void* TakeNativeRecordFromManaged(MonoObject* self);

// The internal call behind such a finaliser: the record is deleted later on the main thread.
template<class Record>
void QueueDeleteOfManagedRecord(MonoObject* self)
{
    QueueMainThreadDelete(static_cast<Record*>(TakeNativeRecordFromManaged(self)));
}
