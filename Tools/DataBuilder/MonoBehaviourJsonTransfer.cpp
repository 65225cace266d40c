// The script fields of a described MonoBehaviour: the script-field walker instantiated for the
// JSON reader, so a description gives a script's serialized fields as members of its own.
#include "Runtime/Mono/MonoBehaviourScriptFields.h"
#include "Tools/DataBuilder/JsonReadTransfer.h"

template void MonoBehaviour::TransferScriptFields<JsonReadTransfer>(JsonReadTransfer&);
