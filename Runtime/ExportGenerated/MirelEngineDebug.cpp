// Native side of MirelEngine.Debug: script log entries into the engine's debug log.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Managed levels 0 (log), 1 (warning) and anything else (error) as script log modes.
int ScriptLogMode(int level)
{
    if (level == 0)
        return 0x4400;
    if (level == 1)
        return 0x4200;
    return 0x4100;
}

void Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    const std::string text = ScriptingStringToCppString(message);
    DebugLogMessage(text.c_str(), 0, "Runtime/ExportGenerated/MirelEngineDebug", 54, ScriptLogMode(level),
                    GetInstanceIDFromScriptingWrapper(context), 0);
}

bool Debug_get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtrIfExists();
    return settings && settings->isDebugBuild;
}
}

void AppendDebugBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Debug::Internal_Log", reinterpret_cast<const void*>(&Debug_Internal_Log)});
    table.push_back({"MirelEngine.Debug::get_isDebugBuild", reinterpret_cast<const void*>(&Debug_get_isDebugBuild)});
}
