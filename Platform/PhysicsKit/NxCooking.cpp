/*
 * Serialises triangle meshes and convex point sets into a stream of dwords and floats. Both kinds
 * share a header of six dwords: magic, version, kind, flags, vertex count and triangle count. The
 * points follow, and then the indices for a triangle mesh. The reader depends on this order, so a
 * change here needs a matching one there and a new version number. Errors go to the stream set by
 * NxInitCooking, or to the engine log when there is none.
 */
#include "Platform/PhysicsKit/NxCooking.h"

#include "Platform/PhysicsKit/NxUserReports.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The stream must stay alive until NxCloseCooking or another NxInitCooking replaces the pointer.
NxUserOutputStream* s_CookingOutput = nullptr;  // borrowed from NxInitCooking

void CookingError(const char* message)
{
    if (s_CookingOutput)
        s_CookingOutput->reportError(NXE_INVALID_PARAMETER, message, __FILE__, __LINE__);
    else
        ErrorString(message);
}

// Writes the points tightly packed whatever the source stride, so data following a position in
// each vertex is skipped.
void StorePoints(NxStream& stream, const void* points, uint32_t count, uint32_t stride)
{
    const uint8_t* base = static_cast<const uint8_t*>(points);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The index is widened before the multiplication so that a large offset cannot wrap at 32
        // bits.
        const float* p = reinterpret_cast<const float*>(base + size_t(i) * stride);
        stream.storeFloat(p[0]).storeFloat(p[1]).storeFloat(p[2]);
    }
}
}

bool NxInitCooking(NxUserOutputStream* outputStream)
{
    // Null is accepted and selects the engine log.
    s_CookingOutput = outputStream;
    return true;
}

void NxCloseCooking()
{
    s_CookingOutput = nullptr;
}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    // Validation comes before the first write, so a refused mesh leaves nothing in the stream.
    if (!desc.isValid())
    {
        CookingError("NxCookTriangleMesh: invalid or degenerate mesh (indices out of range, non-finite points or no triangle with an area)");
        return false;
    }
    stream.storeDword(NxCookedFormat::kMagic).storeDword(NxCookedFormat::kVersion);
    // Only the flip flag is kept; the index width no longer matters, since indices are stored as
    // dwords.
    stream.storeDword(NxCookedFormat::kKindTriangleMesh).storeDword(desc.flags & NX_MF_FLIPNORMALS);
    stream.storeDword(desc.numVertices).storeDword(desc.numTriangles);
    StorePoints(stream, desc.points, desc.numVertices, desc.pointStrideBytes);
    const uint8_t* base = static_cast<const uint8_t*>(desc.triangles);
    bool flip = (desc.flags & NX_MF_FLIPNORMALS) != 0;
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        const uint8_t* triangle = base + size_t(t) * desc.triangleStrideBytes;
        uint32_t index[3];
        // 16-bit indices are widened here, so the cooked form has a single index size.
        for (int c = 0; c < 3; ++c)
            index[c] = (desc.flags & NX_MF_16_BIT_INDICES) ? reinterpret_cast<const uint16_t*>(triangle)[c]
                                                           : reinterpret_cast<const uint32_t*>(triangle)[c];
        // Exchanging two corners reverses the winding: triangle 0, 1, 2 is stored as 0, 2, 1 and
        // its normal points the other way.
        if (flip)
            std::swap(index[1], index[2]);
        stream.storeDword(index[0]).storeDword(index[1]).storeDword(index[2]);
    }
    return true;
}

bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    if (!desc.isValid())
    {
        CookingError("NxCookConvexMesh: invalid or flat point set (fewer than four points spanning a volume, or non-finite points)");
        return false;
    }
    stream.storeDword(NxCookedFormat::kMagic).storeDword(NxCookedFormat::kVersion);
    // The flags and the triangle count are written as zero to keep the header the same shape as a
    // triangle mesh's.
    stream.storeDword(NxCookedFormat::kKindConvexMesh).storeDword(0);
    stream.storeDword(desc.numVertices).storeDword(0);
    StorePoints(stream, desc.points, desc.numVertices, desc.pointStrideBytes);
    return true;
}
