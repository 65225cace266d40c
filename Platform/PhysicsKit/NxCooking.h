// Cooking: writes triangle meshes and convex hulls into an NxStream in the kit's own format, which
// NxPhysicsSDK::createTriangleMesh / createConvexMesh read back.
// Supports: format "MRLK" version 1; invalid descriptions are refused with a logged error.
#pragma once

#include "Platform/PhysicsKit/NxConvexMesh.h"
#include "Platform/PhysicsKit/NxStream.h"
#include "Platform/PhysicsKit/NxTriangleMesh.h"

class NxUserOutputStream;

bool NxInitCooking(NxUserOutputStream* outputStream = nullptr);
void NxCloseCooking();
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);

// Layout of cooked data, shared by the writer and the reader.
namespace NxCookedFormat
{
const uint32_t kMagic = 0x4B4C524D;  // "MRLK" in little-endian byte order
const uint32_t kVersion = 1;
const uint32_t kKindTriangleMesh = 1;
const uint32_t kKindConvexMesh = 2;
const uint32_t kMaxVertices = 1u << 22;   // bounds what a stream may ask us to allocate
const uint32_t kMaxTriangles = 1u << 22;
}
