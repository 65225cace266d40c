// Native side of MirelEngine.SystemInfo: the device's system and model texts.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Platform/Shell/ShellServices.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// "<system name> <system version>".
MonoString* SystemInfo_get_operatingSystem()
{
    return CreateScriptingStringFromStdString(GetOperatingSystemName());
}

// The hardware model identifier; the shell reads it once.
MonoString* SystemInfo_get_deviceModel()
{
    return CreateScriptingStringFromStdString(GetMachineModel());
}
}

void AppendSystemInfoBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.SystemInfo::get_operatingSystem", reinterpret_cast<const void*>(&SystemInfo_get_operatingSystem)});
    table.push_back({"MirelEngine.SystemInfo::get_deviceModel", reinterpret_cast<const void*>(&SystemInfo_get_deviceModel)});
}
