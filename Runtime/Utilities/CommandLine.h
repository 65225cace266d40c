#pragma once
// The player's command line: the two flags the engine reads from it (batch mode, automated runs).

// Called once by the shell's start-up; the vector must outlive the process's use of it.
void SetupCommandLine(int argumentCount, const char** argumentVector);
// Any argument, the program path included, equal to "-" + name without regard to letter case.
bool HasCommandLineArgument(const char* name);
// Neither -batchmode nor -automated was given.
bool IsInteractiveSession();
