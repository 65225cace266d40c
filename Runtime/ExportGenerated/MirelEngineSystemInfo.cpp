// Native side of MirelEngine.SystemInfo and MirelEngine.iPhone: the device's system and model texts
// and the generation number the model gives.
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

// From the device profile's model, as the graphics device reads it.
int iPhone_get_generation()
{
    return GetDeviceGeneration();
}
} // namespace

void AppendSystemInfoBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.SystemInfo::get_operatingSystem", reinterpret_cast<const void*>(&SystemInfo_get_operatingSystem)});
    table.push_back({"MirelEngine.SystemInfo::get_deviceModel", reinterpret_cast<const void*>(&SystemInfo_get_deviceModel)});
    table.push_back({"MirelEngine.iPhone::get_generation", reinterpret_cast<const void*>(&iPhone_get_generation)});
}
