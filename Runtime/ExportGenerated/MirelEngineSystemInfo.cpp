// Native side of MirelEngine.SystemInfo, MirelEngine.iPhone and MirelEngine.Gizmos: the device's
// system and model texts, the generation number the model gives, and the debug lines, which the
// player does not draw.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Platform/Shell/ShellServices.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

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

void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
void Gizmos_INTERNAL_set_color(const ColorRGBAf*) {}
} // namespace

void AppendSystemInfoBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.SystemInfo::get_operatingSystem", reinterpret_cast<const void*>(&SystemInfo_get_operatingSystem)});
    table.push_back({"MirelEngine.SystemInfo::get_deviceModel", reinterpret_cast<const void*>(&SystemInfo_get_deviceModel)});
    table.push_back({"MirelEngine.iPhone::get_generation", reinterpret_cast<const void*>(&iPhone_get_generation)});
    table.push_back({"MirelEngine.Gizmos::INTERNAL_CALL_DrawLine", reinterpret_cast<const void*>(&Gizmos_INTERNAL_CALL_DrawLine)});
    table.push_back({"MirelEngine.Gizmos::INTERNAL_set_color", reinterpret_cast<const void*>(&Gizmos_INTERNAL_set_color)});
}
