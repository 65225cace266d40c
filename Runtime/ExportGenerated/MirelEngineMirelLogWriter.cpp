// Native side of MirelEngine.MirelLogWriter: console output of scripts and class libraries to the
// engine console.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Printed as it is: the text is an argument of "%s", never a format, and no line break is added.
void MirelLogWriter_WriteStringToMirelLog(MonoString* text)
{
    if (!text)
        return;
    PrintfConsole("%s", ScriptingStringToCppString(text).c_str());
}
}

void AppendMirelLogWriterBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.MirelLogWriter::WriteStringToMirelLog",
                     reinterpret_cast<const void*>(&MirelLogWriter_WriteStringToMirelLog)});
}
