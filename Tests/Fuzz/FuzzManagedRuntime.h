// Starts the managed runtime for a fuzz target that runs scripts.
//
// The runtime installs handlers of its own for the crash signals (a trap, a fault, an abort). Left
// alone they end a native fault in the runtime's crash report, so the fuzzer's handler never runs
// and the input that caused it is never saved. With signal chaining on, the runtime keeps the
// handlers installed before it (the fuzzer's) and hands them every fault or abort that does not
// come from managed code; its own uses (a null reference in managed code) stay with it. Its trap
// handler (SIGILL, what a failed check's trap raises) reports a crash and aborts even then, and
// managed code raises no SIGILL: the handler installed before the runtime goes back in.
//
// Starting the runtime enters the assemblies' folder; the target returns to the folder it was
// started in, so that relative corpus and artifact paths still name what they named.
#pragma once

#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MonoManager.h"

#include <mono/jit/jit.h>

#include <climits>
#include <csignal>
#include <string>

#include <signal.h>
#include <unistd.h>

inline MonoManager* StartFuzzManagedRuntime(const ManagedHostAssemblies& host, std::string& error)
{
    char folder[PATH_MAX];
    const bool known = getcwd(folder, sizeof(folder)) != nullptr;
    struct sigaction trap;
    const bool trapKnown = sigaction(SIGILL, nullptr, &trap) == 0;
    mono_set_signal_chaining(1);
    MonoManager* manager = StartManagedRuntimeWithAssemblies(host, error);
    if (trapKnown)
        sigaction(SIGILL, &trap, nullptr);
    if (known && chdir(folder) != 0)
        error += " (the fuzz target could not return to its starting folder)";
    return manager;
}
