// Native side of MirelEngine.AsyncOperation: the state of the native operation a handle holds,
// and the release of its reference when the handle is finalized.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/ExportGenerated/ScriptingAsyncOperation.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace
{
// The field is cleared as the reference goes, so a second call cannot release it twice; it then
// raises like any call on a handle without operation.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    GetScriptingAsyncOperationChecked(self);
    ReleaseScriptingAsyncOperation(self);
}

bool AsyncOperation_get_isDone(MonoObject* self)
{
    return GetScriptingAsyncOperationChecked(self)->IsDone();
}

float AsyncOperation_get_progress(MonoObject* self)
{
    return GetScriptingAsyncOperationChecked(self)->GetProgress();
}

int AsyncOperation_get_priority(MonoObject* self)
{
    return GetScriptingAsyncOperationChecked(self)->GetPriority();
}

void AsyncOperation_set_priority(MonoObject* self, int priority)
{
    GetScriptingAsyncOperationChecked(self)->SetPriority(priority);
}

bool AsyncOperation_get_allowSceneActivation(MonoObject* self)
{
    return GetScriptingAsyncOperationChecked(self)->GetAllowActivation();
}

void AsyncOperation_set_allowSceneActivation(MonoObject* self, bool allow)
{
    GetScriptingAsyncOperationChecked(self)->SetAllowActivation(allow);
}
}

void AppendAsyncOperationBindings(std::vector<InternalCallEntry>& table)
{
    const InternalCallEntry entries[] = {
        {"MirelEngine.AsyncOperation::InternalDestroy", reinterpret_cast<const void*>(&AsyncOperation_InternalDestroy)},
        {"MirelEngine.AsyncOperation::get_isDone", reinterpret_cast<const void*>(&AsyncOperation_get_isDone)},
        {"MirelEngine.AsyncOperation::get_progress", reinterpret_cast<const void*>(&AsyncOperation_get_progress)},
        {"MirelEngine.AsyncOperation::get_priority", reinterpret_cast<const void*>(&AsyncOperation_get_priority)},
        {"MirelEngine.AsyncOperation::set_priority", reinterpret_cast<const void*>(&AsyncOperation_set_priority)},
        {"MirelEngine.AsyncOperation::get_allowSceneActivation",
         reinterpret_cast<const void*>(&AsyncOperation_get_allowSceneActivation)},
        {"MirelEngine.AsyncOperation::set_allowSceneActivation",
         reinterpret_cast<const void*>(&AsyncOperation_set_allowSceneActivation)},
    };
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
