/*
 * Finds the order number of the script behind an object, giving 0 when a link in the chain is
 * missing.
 */
#include "Runtime/Mono/ScriptExecutionOrder.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

int ScriptExecutionOrderOf(Object& object)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object);
    MonoScript* script = behaviour ? behaviour->GetScript() : nullptr;
    return script ? script->GetExecutionOrder() : 0;
}
