// What every fuzz target shares: a count of the inputs that got past the reader's header or first
// check, which the corpus driver reports and requires to be above zero (a seed corpus the reader
// refuses whole tests nothing), and a console kept quiet while fuzzing.
#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Inputs of this process that the reader accepted past its header or first check.
inline int& FuzzAcceptedInputs()
{
    static int count = 0;
    return count;
}

inline void FuzzInputAccepted()
{
    ++FuzzAcceptedInputs();
}

// The engine writes every console line to standard output whatever printer is installed, so
// readers that log each refused input would fill the run with their messages: the target points
// standard output at /dev/null instead (the fuzzer and the corpus driver report on standard error).
inline void QuietFuzzConsole()
{
    static const bool quieted = [] {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
        return true;
    }();
    (void)quieted;
}

// Readers that log every refused input: their log entries go nowhere, and the console is quiet.
inline void QuietFuzzLogAndConsole()
{
    static const bool quieted = [] {
        SetLogEntryHandler([](const char*, const char*, int) {}, true);
        QuietFuzzConsole();
        return true;
    }();
    (void)quieted;
}
