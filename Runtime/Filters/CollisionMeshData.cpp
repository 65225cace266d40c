/*
 * Turns a mesh into physics collision meshes: it extracts positions and triangles, merges
 * duplicate vertices, cooks the result into a byte stream and lets the SDK create a triangle or
 * convex mesh from that stream. CollisionMeshData caches one mesh of each kind, made on first
 * request or from streams that PreCook filled and AwakeFromLoad consumes. PreCook does not ask for
 * the SDK, while creating a mesh needs it. Clear returns the meshes to the SDK and frees leftover
 * streams.
 */
#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <cstring>

#include "Platform/PhysicsKit/NxCooking.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/TriangleStripConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/RemoveDuplicateVertexPositions.h"

namespace
{
CollisionMeshSDKFunction s_SDKFunction = nullptr;

// Odd number of negative scale factors in a transform type.
const int kOddNegativeScaleTransform = 4;
}

DECLARE_ENGINE_HOOK(SetCollisionMeshSDKFunction);
void SetCollisionMeshSDKFunction(CollisionMeshSDKFunction function)
{
    s_SDKFunction = function;
}

CollisionMeshSDKFunction GetCollisionMeshSDKFunction()
{
    return s_SDKFunction;
}

// The registered function is asked on each call, so the result is null before registration and
// whenever that function returns null.
NxPhysicsSDK* GetCollisionMeshSDK()
{
    return s_SDKFunction ? s_SDKFunction() : nullptr;
}

void CookedMeshStream::readBuffer(void* buffer, uint32_t size) const
{
    // A short read fills with zeros: the kit reader checks counts against getAvailableBytes first.
    const size_t available = getAvailableBytes();
    // With 3 bytes left, a readDword copies those 3, sets the fourth to zero and leaves the
    // position at the end.
    const size_t taken = size < available ? size : available;
    // An empty stream's data() is null, which memcpy may not be given even for no bytes.
    if (taken != 0)
        std::memcpy(buffer, m_Bytes.data() + m_ReadPosition, taken);
    std::memset(static_cast<uint8_t*>(buffer) + taken, 0, size - taken);
    // The position moves although the method is const, so a second read of the stream continues
    // where the first stopped.
    m_ReadPosition += taken;
}

namespace
{
template<class T>
T ReadValue(const CookedMeshStream& stream)
{
    T value;
    stream.readBuffer(&value, sizeof(T));
    return value;
}
}

uint8_t CookedMeshStream::readByte() const { return ReadValue<uint8_t>(*this); }
uint16_t CookedMeshStream::readWord() const { return ReadValue<uint16_t>(*this); }
uint32_t CookedMeshStream::readDword() const { return ReadValue<uint32_t>(*this); }
float CookedMeshStream::readFloat() const { return ReadValue<float>(*this); }
double CookedMeshStream::readDouble() const { return ReadValue<double>(*this); }

NxStream& CookedMeshStream::storeBuffer(const void* buffer, uint32_t size)
{
    if (size == 0)
        return *this;
    // The old size is where the new bytes go. With 62 bytes stored, a capacity of 64 and 4 bytes
    // to add, max(66, 128) reserves 128.
    const size_t at = m_Bytes.size();
    // The cooker writes a dword at a time: grow by doubling, or a mesh of n triangles copies the
    // stream n times over.
    if (at + size > m_Bytes.capacity())
        m_Bytes.reserve(std::max(at + size, m_Bytes.capacity() * 2));
    m_Bytes.resize(at + size);
    std::memcpy(m_Bytes.data() + at, buffer, size);
    return *this;
}

bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles,
                          dynamic_array<int32_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    // Without vertex data there are no positions to read, so this fails with a message, while a
    // mesh of zero vertices fails silently.
    if (!mesh.HasVertexData())
    {
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          mesh.GetInstanceID());
        return false;
    }
    positions.resize(vertexCount);
    mesh.GetVertices(positions.data());
    triangles.clear();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& submesh = mesh.GetSubMesh(s);
        const uint16_t* indices = mesh.GetSubMeshBuffer16(s);
        if (submesh.indexCount == 0)
            continue;
        if (submesh.topology == kMeshTopologyTriangles)
            triangles.insert(triangles.end(), indices, indices + submesh.indexCount);
        else if (submesh.topology == kMeshTopologyTriangleStrip)
        {
            // Strip triangles are appended after those of earlier submeshes. Counting first lets
            // the array grow by the exact amount: 5 indices without repeats give 3 triangles, so 9
            // list indices.
            const size_t start = triangles.size();
            const size_t stripTriangles = CountStripTriangles(indices, submesh.indexCount);
            if (stripTriangles == 0)
                continue;
            triangles.resize(start + 3 * stripTriangles);
            StripToTriangles(indices, submesh.indexCount, triangles.data() + start);
        }
        else
        {
            // One non-empty submesh of another topology fails the whole mesh; an empty one was
            // skipped before its topology was looked at.
            ErrorStringObject("Failed to extract collision data: non-triangle mesh.", mesh.GetInstanceID());
            return false;
        }
    }
    // Merging waits until the triangles of all submeshes are gathered, since they index the same
    // positions and must be changed together.
    RemoveDuplicateVertexPositions(positions, triangles, remap);
    return true;
}

bool CookCollisionMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags,
                               NxStream& stream)
{
    dynamic_array<Vector3f> positions(kMemGeometryTemp);
    dynamic_array<uint16_t> triangles(kMemGeometryTemp);
    dynamic_array<int32_t> remap(kMemGeometryTemp);
    if (!ExtractCollisionData(mesh, positions, triangles, remap))
        return false;
    if (transformFlags != 0)
    {
        // Only the linear 3x3 part is applied, so a translation in the matrix is ignored. With
        // transformFlags of 0 the matrix is not used at all.
        const Matrix3x3f linear(matrix);
        for (Vector3f& p : positions)
            p = linear.MultiplyVector3(p);
    }
    // The kit wants more than one triangle: a single one is handed over twice.
    if (triangles.size() == 3)
    {
        // The indices are copied out first because the insert may reallocate the array they come
        // from. The list 0, 1, 2 becomes 0, 1, 2, 0, 1, 2.
        const uint16_t first[3] = {triangles[0], triangles[1], triangles[2]};
        triangles.insert(triangles.end(), first, first + 3);
    }

    if (convex)
    {
        // A convex mesh is described by its points alone; the flag has the kit compute the hull,
        // so the triangles are not passed.
        NxConvexMeshDesc desc;
        desc.numVertices = uint32_t(positions.size());
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.points = positions.data();
        desc.flags = NX_CF_COMPUTE_CONVEX;
        return NxCookConvexMesh(desc, stream);
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = uint32_t(positions.size());
    desc.numTriangles = uint32_t(triangles.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    desc.points = positions.data();
    desc.triangles = triangles.data();
    // A mirroring scale such as (-1, 1, 1) reverses the winding of each triangle, so the normals
    // are flipped to keep the surface facing the same way.
    desc.flags = NX_MF_16_BIT_INDICES | ((transformFlags & kOddNegativeScaleTransform) ? NX_MF_FLIPNORMALS : 0);
    return NxCookTriangleMesh(desc, stream);
}

namespace
{
CookedPhysicsMesh CreateFromStream(NxPhysicsSDK& sdk, bool convex, const NxStream& stream)
{
    CookedPhysicsMesh result;
    if (convex)
        result.convexMesh = sdk.createConvexMesh(stream);
    else
        result.triangleMesh = sdk.createTriangleMesh(stream);
    return result;
}
}

CookedPhysicsMesh CookPhysicsMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags)
{
    NxPhysicsSDK* sdk = GetCollisionMeshSDK();
    // Checked before cooking, so no work is spent on a stream that could not become a mesh.
    if (!sdk)
        return CookedPhysicsMesh();
    CookedMeshStream stream;
    if (!CookCollisionMeshToStream(mesh, convex, matrix, transformFlags, stream))
        return CookedPhysicsMesh();
    return CreateFromStream(*sdk, convex, stream);
}

CollisionMeshData::~CollisionMeshData()
{
    Clear();
}

NxTriangleMesh* CollisionMeshData::GetSharedTriangleMesh(const Mesh& mesh)
{
    // The mesh argument matters only while nothing is cached. A failed cook leaves null, so the
    // next call tries again. The returned mesh stays owned by this object until Clear.
    if (!m_TriangleMesh)
        m_TriangleMesh = CookPhysicsMesh(mesh, false, Matrix4x4f(), 0).triangleMesh;
    return m_TriangleMesh;
}

NxConvexMesh* CollisionMeshData::GetSharedConvexMesh(const Mesh& mesh)
{
    if (!m_ConvexMesh)
        m_ConvexMesh = CookPhysicsMesh(mesh, true, Matrix4x4f(), 0).convexMesh;
    return m_ConvexMesh;
}

void CollisionMeshData::PreCook(const Mesh& mesh, int usageFlags)
{
    const Matrix4x4f identity;
    // A kind that already has a mesh or a stream is not cooked again.
    if ((usageFlags & kMeshUsagePreCookTriangles) && !m_TriangleMesh && !m_TriangleStream)
    {
        m_TriangleStream = MIREL_NEW(CookedMeshStream, kMemGeometry)();
        CookCollisionMeshToStream(mesh, false, identity, 0, *m_TriangleStream);
    }
    if ((usageFlags & kMeshUsagePreCookConvex) && !m_ConvexMesh && !m_ConvexStream)
    {
        m_ConvexStream = MIREL_NEW(CookedMeshStream, kMemGeometry)();
        CookCollisionMeshToStream(mesh, true, identity, 0, *m_ConvexStream);
    }
}

void CollisionMeshData::AwakeFromLoad(int awakeMode)
{
    // The streams are freed here even when no SDK exists; a later request then cooks from the mesh
    // itself.
    if (awakeMode & 2)
    {
        NxPhysicsSDK* sdk = GetCollisionMeshSDK();
        // A failed pre-cook leaves an empty stream: nothing to create from it.
        if (m_TriangleStream && sdk && m_TriangleStream->GetSize() != 0)
            m_TriangleMesh = sdk->createTriangleMesh(*m_TriangleStream);
        if (m_ConvexStream && sdk && m_ConvexStream->GetSize() != 0)
            m_ConvexMesh = sdk->createConvexMesh(*m_ConvexStream);
        MIREL_DELETE(m_TriangleStream, kMemGeometry);
        MIREL_DELETE(m_ConvexStream, kMemGeometry);
        m_TriangleStream = nullptr;
        m_ConvexStream = nullptr;
    }
    // Runs after the creation above, so meshes made just now from the streams count as well.
    if (!(awakeMode & 1) && (m_TriangleMesh || m_ConvexMesh))
        m_Dirty = true;
}

void CollisionMeshData::Invalidate()
{
    // Only marks the data as outdated and releases nothing. With neither mesh nor stream there is
    // nothing to mark.
    if (m_TriangleMesh || m_ConvexMesh || m_TriangleStream || m_ConvexStream)
        m_Dirty = true;
}

void CollisionMeshData::Clear()
{
    NxPhysicsSDK* sdk = GetCollisionMeshSDK();
    if (sdk && m_TriangleMesh)
        sdk->releaseTriangleMesh(*m_TriangleMesh);
    if (sdk && m_ConvexMesh)
        sdk->releaseConvexMesh(*m_ConvexMesh);
    // Without an SDK the kit meshes went with it.
    m_TriangleMesh = nullptr;
    m_ConvexMesh = nullptr;
    MIREL_DELETE(m_TriangleStream, kMemGeometry);
    MIREL_DELETE(m_ConvexStream, kMemGeometry);
    // With each pointer reset, a second Clear, such as the destructor's after an explicit call,
    // finds nothing to release.
    m_TriangleStream = nullptr;
    m_ConvexStream = nullptr;
}
