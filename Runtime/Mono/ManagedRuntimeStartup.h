// The managed runtime's start as every host does it: the class libraries from the runtime's own
// installation and the host's further assembly folders; and, for the hosts that load their
// assemblies themselves (tests, benchmarks, the data builder), a MonoManager over a data folder's
// Managed/ assemblies. The scripting host, the liveness marker and the collection after a level
// load are slots each host fills in its own wiring.
#pragma once

#include <string>
#include <vector>

class MonoManager;

// The runtime's library folder (pkg-config's libdir of mono-2), symbolic links resolved.
std::string GetMonoLibraryFolder();

// InitializeMonoFromMain with the library folder, its "mono/4.5" class libraries and
// `extraAssemblyFolders`. False when the runtime did not start.
bool InitializeManagedRuntime(const std::vector<std::string>& extraAssemblyFolders = std::vector<std::string>());

struct ManagedHostAssemblies
{
    std::string dataFolder;                 // holds Managed/; becomes the working folder
    std::vector<std::string> assemblyNames; // the MonoManager's list: engine, first pass (may be ""), the host's
    void (*registerInternalCalls)() = nullptr; // run right after the root domain exists
};

// Starts the runtime, enters the data folder and loads the assemblies into a new MonoManager in
// its slot. Null with `error` set when a step fails; the manager is returned even when some
// assembly did not load (the caller checks the images it needs).
MonoManager* StartManagedRuntimeWithAssemblies(const ManagedHostAssemblies& host, std::string& error);
