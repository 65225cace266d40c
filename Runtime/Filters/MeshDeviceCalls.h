// What mesh data asks of the graphics device, which stands above it. The program's wiring fills
// the slot (GfxDeviceMeshCalls in MeshVBO.h); with it empty a mesh behaves as with no device:
// nothing is uploaded at load, the CPU copies stay, vertex channels stay full floats and there is
// no buffer or fence to release.
#pragma once

#include <cstdint>

class Mesh;
class VBO;

struct MeshDeviceCalls
{
    // A device exists that can hold buffers.
    bool (*isDeviceReady)() = nullptr;
    // The device reads 16-bit float vertex channels.
    bool (*hasHalfFloatVertices)() = nullptr;
    // Makes or updates the mesh's buffer so that it holds these channels.
    void (*updateBuffer)(Mesh& mesh, uint32_t channels) = nullptr;
    // Whether the buffer still draws from the mesh's own vertex or index arrays (which must stay).
    bool (*bufferReadsMeshVertices)(const VBO& buffer) = nullptr;
    bool (*bufferReadsMeshIndices)(const VBO& buffer) = nullptr;
    void (*deleteBuffer)(VBO* buffer) = nullptr;
    // Waits until the device has drawn what a batch fence marks.
    void (*waitOnFence)(uint32_t fence) = nullptr;
};

// Installed at start-up and reset with MeshDeviceCalls() at shut-down.
void SetMeshDeviceCalls(const MeshDeviceCalls& calls);
const MeshDeviceCalls& GetMeshDeviceCalls();
// Whether the slot is filled and its device is up.
bool IsMeshDeviceReady();
