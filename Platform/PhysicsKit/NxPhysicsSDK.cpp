/*
 * Creates and destroys what hangs off the physics root object: scenes, triangle and convex meshes,
 * skeletons and a table of numbered parameters. Meshes arrive as cooked streams: ReadCookedHeader
 * judges the header, ReadPoints pulls in the vertices, and the description's isValid() has the
 * last word before a mesh is built. Create calls put the new object in a list that the matching
 * release call searches, so an object of another SDK is refused. NxCreatePhysicsSDK has to come
 * first, because it installs the Bullet allocator before a scene can exist. Failures are logged
 * and return null or false, or leave things as they were.
 */
#include "Platform/PhysicsKit/NxPhysicsSDK.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/NxCooking.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// The part of the header that is handed back to the create calls; magic and version are checked
// and dropped while reading.
struct CookedHeader
{
    uint32_t kind = 0;
    uint32_t flags = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
};

// Reads and checks the header, then checks that the stream holds every byte the counts promise,
// before anything is allocated.
bool ReadCookedHeader(const NxPhysicsSDK* sdk, const NxStream& stream, uint32_t expectedKind, CookedHeader& header,
                      const char* function)
{
    // Six words, 24 bytes: magic, version, kind, flags, vertex count, triangle count. The reads
    // below must keep this order to match the cooked format.
    const size_t headerBytes = 6 * sizeof(uint32_t);
    if (stream.getAvailableBytes() < headerBytes)
    {
        KIT_ERROR(sdk, Format("%s: the cooked stream is shorter than its header (%zu bytes)", function, stream.getAvailableBytes()));
        return false;
    }
    uint32_t magic = stream.readDword();
    uint32_t version = stream.readDword();
    header.kind = stream.readDword();
    header.flags = stream.readDword();
    header.vertexCount = stream.readDword();
    header.triangleCount = stream.readDword();
    if (magic != NxCookedFormat::kMagic || version != NxCookedFormat::kVersion || header.kind != expectedKind)
    {
        KIT_ERROR(sdk, Format("%s: not a cooked %s (magic 0x%08x, version %u, kind %u)", function,
                           expectedKind == NxCookedFormat::kKindTriangleMesh ? "triangle mesh" : "convex mesh", magic,
                           version, header.kind));
        return false;
    }
    // The caps are applied before the size check, so an oversized count is refused however long
    // the stream is.
    if (header.vertexCount > NxCookedFormat::kMaxVertices || header.triangleCount > NxCookedFormat::kMaxTriangles)
    {
        KIT_ERROR(sdk, Format("%s: counts out of range (%u vertices, %u triangles)", function, header.vertexCount,
                           header.triangleCount));
        return false;
    }
    // Three floats per vertex and three 32-bit indices per triangle make 12 bytes each: 8 vertices
    // and 12 triangles need 96 + 144 = 240 bytes. The sum is 64-bit so that large counts cannot
    // wrap round. It leaves out the header, which has been read by this point.
    uint64_t needed = uint64_t(header.vertexCount) * 12u + uint64_t(header.triangleCount) * 12u;
    if (needed > stream.getAvailableBytes())
    {
        KIT_ERROR(sdk, Format("%s: the stream is truncated (%llu bytes promised, %zu available)", function,
                           static_cast<unsigned long long>(needed), stream.getAvailableBytes()));
        return false;
    }
    return true;
}

void* BulletAllocate(size_t size, int alignment)
{
    // Requests below 16 are raised to 16, which Bullet's SIMD vector types need; a request for 8
    // becomes 16, one for 32 stays 32.
    return MIREL_MALLOC_ALIGNED(kMemPhysics, size, alignment < 16 ? 16 : alignment);
}

void* BulletAllocateUnaligned(size_t size)
{
    return MIREL_MALLOC(kMemPhysics, size);
}

void BulletFree(void* memory)
{
    // Serves both allocation functions above, so all three must keep using the same memory label.
    MIREL_FREE(kMemPhysics, memory);
}

// Bullet's allocations count under the physics label. Installed once, before the kit's first
// Bullet object, and never changed, so every block is freed by the allocator that made it.
void InstallBulletAllocator()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    btAlignedAllocSetCustom(BulletAllocateUnaligned, BulletFree);
    btAlignedAllocSetCustomAligned(BulletAllocate, BulletFree);
}

// Takes 12 bytes per point and checks nothing itself, so ReadCookedHeader must have accepted the
// count first. It leaves the stream just after the last point, where a triangle mesh's indices
// begin.
void ReadPoints(const NxStream& stream, dynamic_array<Vector3f>& points, uint32_t count)
{
    points.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        points[i].x = stream.readFloat();
        points[i].y = stream.readFloat();
        points[i].z = stream.readFloat();
    }
}
}

void KitError(const NxPhysicsSDK* sdk, const std::string& message, int line)
{
    // With no SDK, or an SDK that has no output stream, the message goes to the engine's log
    // instead. The text handed to reportError() belongs to the string, so a stream that wants to
    // keep it has to copy it.
    NxUserOutputStream* output = sdk ? sdk->getOutputStream() : nullptr;
    if (output)
        output->reportError(NXE_INVALID_PARAMETER, message.c_str(), __FILE__, line);
    else
        ErrorString(message);
}

NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* output,
                                 const NxPhysicsSDKDesc&)
{
    if (version != NX_PHYSICS_SDK_VERSION)
    {
        // There is no SDK object yet to report through, so the caller's output stream is used
        // directly.
        std::string message = Format("NxCreatePhysicsSDK: version 0x%08x is not the kit's 0x%08x", version, NX_PHYSICS_SDK_VERSION);
        if (output)
            output->reportError(1, message.c_str(), __FILE__, __LINE__);
        else
            ErrorString(message);
        return nullptr;
    }
    InstallBulletAllocator();
    return MIREL_NEW(NxPhysicsSDK, kMemPhysics)(allocator, output);
}

NxPhysicsSDK::NxPhysicsSDK(NxUserAllocator* allocator, NxUserOutputStream* output)
    : m_Scenes(kMemPhysics), m_TriangleMeshes(kMemPhysics), m_ConvexMeshes(kMemPhysics), m_Skeletons(kMemPhysics),
      m_Allocator(allocator), m_Output(output)
{
    // Parameters not named below start at 0, which leaves continuous collision off. The sleep
    // limits are stored squared: 0.15 gives 0.0225 and 0.14 gives 0.0196. The bounce threshold is
    // stored negated, and NxScene::simulate turns -2 back into a speed of 2.
    std::fill(m_Parameters, m_Parameters + NX_PARAMS_NUM_VALUES, 0.0f);
    m_Parameters[NX_SKIN_WIDTH] = 0.025f;
    m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
    m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
    m_Parameters[NX_BOUNCE_THRESHOLD] = -2.0f;
    m_Parameters[NX_DYN_FRICT_SCALING] = 1.0f;
    m_Parameters[NX_STA_FRICT_SCALING] = 1.0f;
    m_Parameters[NX_MAX_ANGULAR_VELOCITY] = 7.0f;
}

NxPhysicsSDK::~NxPhysicsSDK()
{
    // Scenes go first because their shapes refer to the meshes, which are deleted below without a
    // look at their reference counts. releaseScene() shortens the list on every pass, which ends
    // the loop.
    while (!m_Scenes.empty())
        releaseScene(*m_Scenes.back());
    for (NxTriangleMesh* mesh : m_TriangleMeshes)
        MIREL_DELETE(mesh, kMemPhysics);
    for (NxConvexMesh* mesh : m_ConvexMeshes)
        MIREL_DELETE(mesh, kMemPhysics);
    for (NxCCDSkeleton* skeleton : m_Skeletons)
        MIREL_DELETE(skeleton, kMemPhysics);
}

void NxPhysicsSDK::release()
{
    // The object destroys itself, so the caller's pointer is dead once this returns.
    MIREL_DELETE(this, kMemPhysics);
}

bool NxPhysicsSDK::setParameter(int parameter, float value)
{
    // The range check protects the array, and the finite check keeps NaN and infinity out of the
    // solver settings that scenes derive from these values. A refused call keeps the old value.
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES || !std::isfinite(value))
    {
        KIT_ERROR(this, Format("NxPhysicsSDK::setParameter: parameter %d or its value %g refused", parameter, double(value)));
        return false;
    }
    m_Parameters[parameter] = value;
    return true;
}

float NxPhysicsSDK::getParameter(int parameter) const
{
    // An unknown number reads as 0, which cannot be told apart from a parameter that holds 0.
    return parameter >= 0 && parameter < NX_PARAMS_NUM_VALUES ? m_Parameters[parameter] : 0.0f;
}

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    if (!NxIsFinite(desc.gravity))
    {
        KIT_ERROR(this, "NxPhysicsSDK::createScene: the gravity is infinite or NaN");
        return nullptr;
    }
    NxScene* scene = MIREL_NEW(NxScene, kMemPhysics)(*this, desc);
    m_Scenes.push_back(scene);
    return scene;
}

void NxPhysicsSDK::releaseScene(NxScene& scene)
{
    auto found = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
    if (found == m_Scenes.end())
    {
        KIT_ERROR(this, "NxPhysicsSDK::releaseScene: the scene does not belong to this SDK");
        return;
    }
    // The search compares addresses only, so a foreign scene is refused without being touched. The
    // entry leaves the list before the scene is deleted, so the list does not hold a scene that is
    // being torn down.
    m_Scenes.erase(found);
    MIREL_DELETE(&scene, kMemPhysics);
}

NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& stream)
{
    CookedHeader header;
    if (!ReadCookedHeader(this, stream, NxCookedFormat::kKindTriangleMesh, header, "NxPhysicsSDK::createTriangleMesh"))
        return nullptr;
    dynamic_array<Vector3f> vertices(kMemPhysics);
    ReadPoints(stream, vertices, header.vertexCount);
    dynamic_array<uint32_t> indices(kMemPhysics);
    // Widened to size_t before the multiplication by 3. The indices follow the vertices directly
    // in the stream, so this must come after ReadPoints().
    indices.resize(size_t(header.triangleCount) * 3);
    for (uint32_t& index : indices)
        index = stream.readDword();
    NxTriangleMeshDesc desc;
    desc.numVertices = header.vertexCount;
    desc.numTriangles = header.triangleCount;
    desc.points = vertices.data();
    desc.triangles = indices.data();
    // The description only borrows the two local arrays so that isValid() can judge the data; the
    // header check looked at counts, not at what the indices point to.
    if (!desc.isValid())
    {
        KIT_ERROR(this, "NxPhysicsSDK::createTriangleMesh: the cooked mesh is degenerate or has indices out of range");
        return nullptr;
    }
    NxTriangleMesh* mesh = MIREL_NEW(NxTriangleMesh, kMemPhysics)(vertices, indices);
    m_TriangleMeshes.push_back(mesh);
    return mesh;
}

void NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    // Shapes hold counted references, and deleting a mesh in use would leave them with a dead
    // pointer. The count is read from the mesh itself, so the argument must be a live object.
    if (mesh.getReferenceCount() != 0)
    {
        KIT_ERROR(this, "NxPhysicsSDK::releaseTriangleMesh: the mesh is still used by shapes");
        return;
    }
    auto found = std::find(m_TriangleMeshes.begin(), m_TriangleMeshes.end(), &mesh);
    if (found == m_TriangleMeshes.end())
    {
        KIT_ERROR(this, "NxPhysicsSDK::releaseTriangleMesh: the mesh does not belong to this SDK");
        return;
    }
    m_TriangleMeshes.erase(found);
    MIREL_DELETE(&mesh, kMemPhysics);
}

NxConvexMesh* NxPhysicsSDK::createConvexMesh(const NxStream& stream)
{
    CookedHeader header;
    if (!ReadCookedHeader(this, stream, NxCookedFormat::kKindConvexMesh, header, "NxPhysicsSDK::createConvexMesh"))
        return nullptr;
    dynamic_array<Vector3f> points(kMemPhysics);
    ReadPoints(stream, points, header.vertexCount);
    NxConvexMeshDesc desc;
    desc.numVertices = header.vertexCount;
    desc.points = points.data();
    // A cooked hull consists of points alone, so a non-zero triangle count marks the stream as
    // malformed.
    if (header.triangleCount != 0 || !desc.isValid())
    {
        KIT_ERROR(this, "NxPhysicsSDK::createConvexMesh: the cooked hull is flat, too small or malformed");
        return nullptr;
    }
    NxConvexMesh* mesh = MIREL_NEW(NxConvexMesh, kMemPhysics)(points);
    m_ConvexMeshes.push_back(mesh);
    return mesh;
}

void NxPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    // As with triangle meshes, the shapes using the hull must be released before it.
    if (mesh.getReferenceCount() != 0)
    {
        KIT_ERROR(this, "NxPhysicsSDK::releaseConvexMesh: the mesh is still used by shapes");
        return;
    }
    auto found = std::find(m_ConvexMeshes.begin(), m_ConvexMeshes.end(), &mesh);
    if (found == m_ConvexMeshes.end())
    {
        KIT_ERROR(this, "NxPhysicsSDK::releaseConvexMesh: the mesh does not belong to this SDK");
        return;
    }
    m_ConvexMeshes.erase(found);
    MIREL_DELETE(&mesh, kMemPhysics);
}

NxCCDSkeleton* NxPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    // Must pass before the loops below, which follow the caller's pointers and strides without
    // further checks.
    if (!mesh.isValid())
    {
        KIT_ERROR(this, "NxPhysicsSDK::createCCDSkeleton: invalid or degenerate skeleton mesh");
        return nullptr;
    }
    dynamic_array<Vector3f> vertices(kMemPhysics);
    dynamic_array<uint32_t> indices(kMemPhysics);
    const uint8_t* points = static_cast<const uint8_t*>(mesh.points);
    for (uint32_t i = 0; i < mesh.numVertices; ++i)
    {
        // Vertices may be interleaved with other data, so the step is the caller's stride in
        // bytes: with a stride of 32, vertex 5 starts at byte 160.
        const float* p = reinterpret_cast<const float*>(points + size_t(i) * mesh.pointStrideBytes);
        vertices.push_back(Vector3f(p[0], p[1], p[2]));
    }
    const uint8_t* triangles = static_cast<const uint8_t*>(mesh.triangles);
    for (uint32_t t = 0; t < mesh.numTriangles; ++t)
        for (int c = 0; c < 3; ++c)
        {
            // Both index widths end up as 32-bit values; tightly packed 16-bit triangles have a
            // stride of 6 bytes, 32-bit ones 12.
            const uint8_t* triangle = triangles + size_t(t) * mesh.triangleStrideBytes;
            indices.push_back((mesh.flags & NX_MF_16_BIT_INDICES) ? reinterpret_cast<const uint16_t*>(triangle)[c]
                                                                  : reinterpret_cast<const uint32_t*>(triangle)[c]);
        }
    NxCCDSkeleton* skeleton = MIREL_NEW(NxCCDSkeleton, kMemPhysics)(vertices, indices);
    m_Skeletons.push_back(skeleton);
    return skeleton;
}

void NxPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton& skeleton)
{
    // Checks ownership only; the caller has to know that the skeleton is no longer in use.
    auto found = std::find(m_Skeletons.begin(), m_Skeletons.end(), &skeleton);
    if (found == m_Skeletons.end())
    {
        KIT_ERROR(this, "NxPhysicsSDK::releaseCCDSkeleton: the skeleton does not belong to this SDK");
        return;
    }
    m_Skeletons.erase(found);
    MIREL_DELETE(&skeleton, kMemPhysics);
}
