// The log preprocess hook of the scripting host: an entry that a script logs (Debug.Log and its
// warning and error forms) names the script's file and line from the managed stack trace instead
// of the engine's binding. The MonoManager installs it once its assemblies are loaded; the hook is
// removed when the manager goes or the runtime shuts down.
#pragma once

#include <string>

void InstallScriptLogLocation();

// The file and line of the first script frame of a managed stack trace as StackTraceUtility
// formats it; false, with file empty and line 0, when no frame carries a location (assemblies
// built without debug information).
bool ScriptLocationFromStackTrace(const std::string& stackTrace, std::string& file, int& line);
