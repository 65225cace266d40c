/*
 * Keeps the caller's argument vector without copying it and scans it on each lookup. Before
 * SetupCommandLine runs the count is 0, so no argument is found and the session counts as
 * interactive.
 */
#include "Runtime/Utilities/CommandLine.h"

#include "Runtime/Utilities/Word.h"

namespace
{
int g_ArgumentCount = 0;
const char** g_ArgumentVector = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
}

void SetupCommandLine(int argumentCount, const char** argumentVector)
{
    g_ArgumentCount = argumentCount;
    g_ArgumentVector = argumentVector;
    // HasCommandLineArgument reads the globals, so they are set first.
    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
}

bool HasCommandLineArgument(const char* name)
{
    for (int i = 0; i < g_ArgumentCount; ++i)
    {
        const char* argument = g_ArgumentVector[i];
        if (argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0)
            return true;
    }
    return false;
}

bool IsInteractiveSession()
{
    return !g_BatchMode && !g_Automated;
}
