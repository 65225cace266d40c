// The definition of MonoBehaviour::TransferScriptFields, for the units that instantiate it: the
// scripting host for the engine's visitors, the data builder for its JSON reader.
#pragma once

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptFieldTransferImpl.h"

template<class TransferFunction>
void MonoBehaviour::TransferScriptFields(TransferFunction& transfer)
{
    bool rebinds = transfer.IsReading();
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        rebinds = transfer.IsReadingPPtr();
    if (rebinds)
    {
        // The reference may name another script than the one the instance was made from. The
        // loading thread reads behaviours too: there the script comes through the threaded read,
        // which hands back that load's own record, where the main thread's read would make a
        // second copy of the script that nothing owns.
        MonoScript* script = dynamic_pptr_cast<MonoScript>(InstanceIDToObjectThreadSafe(m_Script.GetInstanceID()));
        MonoScriptCache* current = script ? script->GetScriptCache() : nullptr;
        if (!GetInstance() || current != GetScriptCache())
            SetupScriptInstance();
    }
    MonoObject* instance = GetInstance();
    MonoClass* klass = GetClass();
    // A behaviour without a usable script transfers only its engine fields.
    if (instance && klass)
        ::TransferScriptFields(transfer, instance, klass);
}
