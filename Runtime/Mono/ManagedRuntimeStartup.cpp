/*
 * Starts the managed runtime on its class library folders and, on request, loads a host's
 * assemblies through a new MonoManager. The order matters: the internal-call callback is set
 * before the start that runs it, and the working folder changes before the manager loads by
 * relative path.
 */
#include "Runtime/Mono/ManagedRuntimeStartup.h"

#include "Runtime/Mono/MonoManager.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

std::string GetMonoLibraryFolder()
{
    char resolved[PATH_MAX];
    // realpath gives null when the folder does not exist; the unresolved path is then used as it
    // stands.
    return realpath(MIREL_MONO_LIBDIR, resolved) ? std::string(resolved) : std::string(MIREL_MONO_LIBDIR);
}

bool InitializeManagedRuntime(const std::vector<std::string>& extraAssemblyFolders)
{
    const std::string library = GetMonoLibraryFolder();
    std::vector<std::string> folders = {library, library + "/mono/4.5"};
    folders.insert(folders.end(), extraAssemblyFolders.begin(), extraAssemblyFolders.end());
    return InitializeMonoFromMain(folders, "/etc");
}

MonoManager* StartManagedRuntimeWithAssemblies(const ManagedHostAssemblies& host, std::string& error)
{
    SetRegisterInternalCallsCallback(host.registerInternalCalls);
    if (!InitializeManagedRuntime())
    {
        error = "the managed runtime did not start";
        return nullptr;
    }
    // The manager loads "Managed/<name>" relative to the working folder.
    if (chdir(host.dataFolder.c_str()) != 0)
    {
        error = "the data folder '" + host.dataFolder + "' cannot be entered";
        return nullptr;
    }
    MonoManager* manager = new MonoManager();
    SetMonoManager(manager);
    manager->GetAssemblyNames() = host.assemblyNames;
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return manager;
}
