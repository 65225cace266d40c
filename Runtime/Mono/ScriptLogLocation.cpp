#include "Runtime/Mono/ScriptLogLocation.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Script log modes carry this bit (log 0x4400, warning 0x4200, error 0x4100); engine entries
// keep the file and line their caller gave.
const int kScriptLogModeBit = 0x4000;

// Reading the stack runs managed code, which must not reach this hook again.
thread_local bool t_FindingLocation = false;

void NameScriptLocation(const char*, std::string&, std::string&, int, std::string& file, int* line, int mode, int)
{
    if (!(mode & kScriptLogModeBit) || t_FindingLocation || !line)
        return;
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract = manager ? manager->GetCommonClasses().extractStackTrace : nullptr;
    if (!extract || !mono_domain_get())
        return;
    // The binding's own file and line say nothing about the script: without a location the entry
    // names no file.
    file.clear();
    *line = 0;
    t_FindingLocation = true;
    MonoObject* exception = nullptr;
    MonoObject* trace = mono_runtime_invoke(extract, nullptr, nullptr, &exception);
    std::string processed;
    if (!exception && trace)
    {
        const std::string raw = ScriptingStringToStdString(reinterpret_cast<MonoString*>(trace));
        processed = raw;
        PostprocessStackTrace(raw.c_str(), processed);
    }
    t_FindingLocation = false;
    std::string scriptFile;
    int scriptLine = 0;
    if (ScriptLocationFromStackTrace(processed, scriptFile, scriptLine))
    {
        file = scriptFile;
        *line = scriptLine;
    }
}
} // namespace

bool ScriptLocationFromStackTrace(const std::string& stackTrace, std::string& file, int& line)
{
    file.clear();
    line = 0;
    std::string found;
    int foundLine = -1;
    // The parser keeps line -1 when no frame has a location.
    ParseStackTraceFileAndLine(stackTrace.c_str(), &foundLine, &found);
    if (found.empty() || foundLine < 0)
        return false;
    file = found;
    line = foundLine;
    return true;
}

void InstallScriptLogLocation()
{
    SetLogPreprocessCallback(&NameScriptLocation);
}
