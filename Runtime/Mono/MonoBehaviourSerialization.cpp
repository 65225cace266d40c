// MonoBehaviour's script fields for the engine's four visitors: after the engine fields, the
// fields of the script instance as its class declares them.
#include "Runtime/Mono/MonoBehaviourScriptFields.h"

template void MonoBehaviour::TransferScriptFields<TypeTreeTransfer>(TypeTreeTransfer&);
template void MonoBehaviour::TransferScriptFields<BinaryReadTransfer>(BinaryReadTransfer&);
template void MonoBehaviour::TransferScriptFields<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void MonoBehaviour::TransferScriptFields<RemapPPtrTransfer>(RemapPPtrTransfer&);
