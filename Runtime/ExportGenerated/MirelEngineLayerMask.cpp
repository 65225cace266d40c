// Native side of MirelEngine.LayerMask: layer numbers by name, from the tag manager.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// -1 when no layer has the name.
int LayerMask_NameToLayer(MonoString* layerName)
{
    return LayerNameToIndex(ScriptingStringToCppString(layerName));
}
}

void AppendLayerMaskBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.LayerMask::NameToLayer", reinterpret_cast<const void*>(&LayerMask_NameToLayer)});
}
