/*
 * Holds the one process-wide table of shell display calls, created on first request, and declares
 * a hook per entry.
 */
#include "Runtime/Misc/DisplayServices.h"
#include "Runtime/Utilities/HookDeclarations.h"

// What the displays need of the shell.
DECLARE_ENGINE_HOOK(DisplayServices.getSystemSize);
DECLARE_ENGINE_HOOK(DisplayServices.getRenderingBuffers);
DECLARE_ENGINE_HOOK(DisplayServices.setRenderingResolution);

DisplayServices& GetDisplayServices()
{
    static DisplayServices services;
    return services;
}
