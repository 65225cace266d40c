// MonoBehaviour's script fields: after the engine fields, the fields of the script instance as
// its class declares them. Readers first bind the instance to the script reference just read.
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
        // The reference may name another script than the one the instance was made from.
        MonoScript* script = GetScript();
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

template void MonoBehaviour::TransferScriptFields<TypeTreeTransfer>(TypeTreeTransfer&);
template void MonoBehaviour::TransferScriptFields<BinaryReadTransfer>(BinaryReadTransfer&);
template void MonoBehaviour::TransferScriptFields<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void MonoBehaviour::TransferScriptFields<RemapPPtrTransfer>(RemapPPtrTransfer&);
