/*
 * Holds the single set of device callbacks that mesh code goes through. The setter accepts either
 * a full set or an entirely empty one, so readers may take a filled isDeviceReady as proof that
 * the other six pointers can be called too.
 */
#include "Runtime/Filters/MeshDeviceCalls.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
MeshDeviceCalls g_MeshDeviceCalls;

bool IsComplete(const MeshDeviceCalls& calls)
{
    return calls.isDeviceReady && calls.hasHalfFloatVertices && calls.updateBuffer && calls.bufferReadsMeshVertices &&
           calls.bufferReadsMeshIndices && calls.deleteBuffer && calls.waitOnFence;
}

bool IsEmpty(const MeshDeviceCalls& calls)
{
    return !calls.isDeviceReady && !calls.hasHalfFloatVertices && !calls.updateBuffer && !calls.bufferReadsMeshVertices &&
           !calls.bufferReadsMeshIndices && !calls.deleteBuffer && !calls.waitOnFence;
}
} // namespace

DECLARE_ENGINE_HOOK(SetMeshDeviceCalls);
void SetMeshDeviceCalls(const MeshDeviceCalls& calls)
{
    // Meshes call these without checking each one: a set with gaps would crash at the first gap.
    if (!IsComplete(calls) && !IsEmpty(calls))
    {
        ErrorString("SetMeshDeviceCalls: an incomplete set of mesh device calls is refused; meshes run without a device");
        // Falls back to the empty set and not to the previous one, so calls installed earlier are
        // dropped as well.
        g_MeshDeviceCalls = MeshDeviceCalls();
        return;
    }
    g_MeshDeviceCalls = calls;
}

const MeshDeviceCalls& GetMeshDeviceCalls()
{
    return g_MeshDeviceCalls;
}

bool IsMeshDeviceReady()
{
    return g_MeshDeviceCalls.isDeviceReady != nullptr && g_MeshDeviceCalls.isDeviceReady();
}
