// Native side of MirelEngine.AsyncOperation: the state of the native operation a handle holds,
// and the release of its reference when the handle is finalized.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Scripting/ScriptingAsyncOperation.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace
{
// NullReferenceException with an empty message; raised only once the access (and its lock) is
// gone, since a raise does not return.
[[noreturn]] void RaiseNoOperation()
{
    RaiseNullReferenceException("%s", "");
}

// Runs `use` on the handle's operation under the access lock.
template<class Use>
auto WithOperation(MonoObject* handle, Use use) -> decltype(use(*static_cast<AsyncOperation*>(nullptr)))
{
    {
        ScriptingAsyncOperationAccess access(handle);
        if (AsyncOperation* operation = access.Get())
            return use(*operation);
    }
    RaiseNoOperation();
}

// The field is cleared as the reference goes, so a second call cannot release it twice; it then
// raises like any call on a handle without operation.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    if (!ReleaseScriptingAsyncOperation(self))
        RaiseNoOperation();
}

bool AsyncOperation_get_isDone(MonoObject* self)
{
    return WithOperation(self, [](AsyncOperation& operation) { return operation.IsDone(); });
}

float AsyncOperation_get_progress(MonoObject* self)
{
    return WithOperation(self, [](AsyncOperation& operation) { return operation.GetProgress(); });
}

int AsyncOperation_get_priority(MonoObject* self)
{
    return WithOperation(self, [](AsyncOperation& operation) { return operation.GetPriority(); });
}

void AsyncOperation_set_priority(MonoObject* self, int priority)
{
    WithOperation(self, [priority](AsyncOperation& operation) { operation.SetPriority(priority); });
}

bool AsyncOperation_get_allowSceneActivation(MonoObject* self)
{
    return WithOperation(self, [](AsyncOperation& operation) { return operation.GetAllowActivation(); });
}

void AsyncOperation_set_allowSceneActivation(MonoObject* self, bool allow)
{
    WithOperation(self, [allow](AsyncOperation& operation) { operation.SetAllowActivation(allow); });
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
