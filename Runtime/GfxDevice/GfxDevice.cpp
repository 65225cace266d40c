/*
 * Holds the device work that makes no graphics API calls of its own: resolving shader state
 * against property sheets, tracking vertex buffers, skinning and merging draws into batches.
 * Resolved values go on to setters such as SetMaterial, SetTexture and EnableFog. Skinning and
 * both kinds of batching run as begin, per-mesh and end calls that share state kept in the device,
 * so they must come in that order. Static batches gather only indices over vertices already in a
 * VBO, while dynamic batches also write transformed vertices into a chunk of the dynamic VBO. The
 * global device pointer and the reload callbacks live here too.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "External/prismal/Library/PropertyRefValue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/PlatformGfxDevice.h"
#include "Runtime/GfxDevice/SkinJob.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

namespace
{
GfxDevice* g_GfxDevice = nullptr;
// Atomic so that threads creating textures at the same time get different IDs.
std::atomic<TextureID> g_TextureIDCounter{10};
// A value is either a literal or a reference to a sheet property. Without a sheet a reference
// resolves to 0 instead of failing.
float ResolveFloat(const Prismal::PropertyRefValue& value, const Prismal::PropertySheet* sheet)
{
    if (value.IsLiteral())
        return value.value;
    return sheet != nullptr ? sheet->GetFloat(value.property) : 0.0f;
}

Vector4f ResolveVector(const Prismal::VectorRefValue& value, const Prismal::PropertySheet* sheet)
{
    // A property naming the whole vector wins over the four components; -1 means there is none.
    // Otherwise each component is resolved by itself, so literals and properties can be mixed in
    // one vector.
    if (value.vectorProperty != -1)
        return sheet != nullptr ? sheet->GetVector(value.vectorProperty) : Vector4f();
    return Vector4f(ResolveFloat(value.x, sheet), ResolveFloat(value.y, sheet), ResolveFloat(value.z, sheet),
                    ResolveFloat(value.w, sheet));
}
} // namespace

GfxDevice::GfxDevice() : m_BuiltinParamValues(GetBuiltinShaderParamValues())
{
    // Every entry points at the shared null record, whose GPU indices are all -1, until a program
    // supplies its own. Code that reads an entry therefore needs no null check.
    for (BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;
    ResetDeviceRecords();
}

GfxDevice::~GfxDevice()
{
    m_VBOList.clear();
    if (m_StaticBatch.indices != nullptr)
        MIREL_FREE(kMemGfxDevice, m_StaticBatch.indices);
    MIREL_DELETE(m_StaticBatch.channels, kMemGfxDevice);
    MIREL_DELETE(m_DynamicBatch.channels, kMemGfxDevice);
    // EndSkinning normally leaves this list empty. Jobs still queued here own their bone matrices
    // as well as the record, so both are freed.
    for (QueuedSkin& queued : m_SkinJobs)
    {
        ReleaseBoneMatrices(*queued.job);
        MIREL_DELETE(queued.job, kMemGfxDevice);
    }
}

void GfxDevice::ResetDeviceRecords()
{
    m_Stats.ResetDrawStats();
    m_SavedStats.ResetDrawStats();
    m_ActiveRenderTexture = nullptr;
    m_InsideFrame = false;
    for (BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    SetWorldMatrix(matrix);
    // Bits 0 and 1 carry the normalization mode and bit 2 the backface flag. A transformType of 6
    // (binary 110) means mode 2 with backface set.
    SetNormalizationBackface(transformType & 3, ((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetMaterialFromSheet(const Prismal::VectorRefValue& ambient, const Prismal::VectorRefValue& diffuse,
                                     const Prismal::VectorRefValue& specular, const Prismal::VectorRefValue& emissive,
                                     const Prismal::PropertyRefValue& shininess, const Prismal::PropertySheet* sheet)
{
    const Vector4f a = ResolveVector(ambient, sheet), d = ResolveVector(diffuse, sheet);
    const Vector4f s = ResolveVector(specular, sheet), e = ResolveVector(emissive, sheet);
    const float av[4] = {a.x, a.y, a.z, a.w}, dv[4] = {d.x, d.y, d.z, d.w};
    const float sv[4] = {s.x, s.y, s.z, s.w}, ev[4] = {e.x, e.y, e.z, e.w};
    SetMaterial(av, dv, sv, ev, ResolveFloat(shininess, sheet));
}

void GfxDevice::SetColorFromSheet(const Prismal::VectorRefValue& color, const Prismal::PropertySheet* sheet)
{
    const Vector4f c = ResolveVector(color, sheet);
    const float value[4] = {c.x, c.y, c.z, c.w};
    SetColor(value);
}

Vector4f GfxDevice::ResolveVectorFromSheet(const Prismal::VectorRefValue& value, const Prismal::PropertySheet* sheet)
{
    return ResolveVector(value, sheet);
}

void GfxDevice::ApplyTextureStage(int unit, const Prismal::ParserTextureStage& stage, Prismal::PropertySheet* sheet)
{
    // The stage's environment: the sheet's (with its fallbacks), or the default of a missing 2D
    // texture. A stage naming a matrix property draws with that matrix.
    Prismal::TexEnv* env = sheet != nullptr ? sheet->GetTexEnv(stage.textureProperty, kTexDimAny)
                                            : &Prismal::GetDefaultTexEnv(kTexDim2D);
    if (stage.matrixProperty != -1)
    {
        env->matrixProperty = stage.matrixProperty;
        env->identity = false;
    }
    Prismal::TexEnvBinding record;
    env->PrepareData(unit, sheet, record);
    // A binding that reports no dimension is treated as 2D, so SetTexture and SetTextureTransform
    // both receive a real one, and the same one.
    const int dimension = record.Dimension() != kTexDimNone ? record.Dimension() : kTexDim2D;
    SetTexture(kShaderFragment, unit, unit, static_cast<TextureID>(record.textureID), dimension,
               std::numeric_limits<float>::infinity());
    SetTextureTransform(unit, dimension, record.TexGen(), record.IsIdentity(), record.matrix);
}

namespace
{
ReloadShadersFunction g_ReloadShaders = nullptr;
ReloadTexturesFunction g_ReloadTextures = nullptr;
} // namespace

DECLARE_ENGINE_HOOK(SetReloadTexturesFunction);
void SetReloadTexturesFunction(ReloadTexturesFunction function)
{
    g_ReloadTextures = function;
}

ReloadTexturesFunction GetReloadTexturesFunction()
{
    return g_ReloadTextures;
}

void ReloadTexturesAfterDeviceReset()
{
    // Does nothing until a callback has been registered, so a reset that comes early is harmless.
    if (g_ReloadTextures != nullptr)
        g_ReloadTextures();
}

DECLARE_ENGINE_HOOK(SetReloadShadersFunction);
void SetReloadShadersFunction(ReloadShadersFunction function)
{
    g_ReloadShaders = function;
}

ReloadShadersFunction GetReloadShadersFunction()
{
    return g_ReloadShaders;
}

void ReloadShadersAfterDeviceReset()
{
    if (g_ReloadShaders != nullptr)
        g_ReloadShaders();
}

void GfxDevice::DestroySubProgram(GpuProgram*& program)
{
    // Programs come from CreateGpuProgramFromText, under the device's label.
    MIREL_DELETE(program, kMemGfxDevice);
    // The pointer is taken by reference and cleared, so the caller is not left holding the deleted
    // program.
    program = nullptr;
}

void GfxDevice::RegisterVBO(VBO& vbo)
{
    // The list links the VBO object itself and does not own it. DeleteVBO is the path that both
    // unlinks and frees.
    m_VBOList.push_back(vbo);
}

void GfxDevice::UnregisterVBO(VBO& vbo)
{
    vbo.RemoveFromList();
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlinked before it is freed, or ReleaseVBOResources would later walk into deleted memory.
    UnregisterVBO(*vbo);
    MIREL_DELETE(vbo, kMemGfxDevice);
}

void GfxDevice::ReleaseVBOResources()
{
    for (VBO& vbo : m_VBOList)
        vbo.ReleaseGLObjects();
    GetDynamicVBO().ReleaseGLObjects();
}

void GfxDevice::SetInverseScale(float invScale)
{
    // Overwrites the whole vector, so a LOD fade stored in z goes back to 0 with each call.
    m_InstanceScale = Vector4f(0.0f, 0.0f, 0.0f, invScale);
}

void GfxDevice::SetBuiltinVector(int index, float x, float y, float z, float w)
{
    MIREL_ASSERT(index >= 0 && index < kShaderVecCount);
    // The reference bound in the constructor leads to the shared built-in values, so this write is
    // seen by everything that reads them, not just by this device object.
    float* vector = m_BuiltinParamValues.vectors[index];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

Vector4f GfxDevice::GetBuiltinVector(int index) const
{
    MIREL_ASSERT(index >= 0 && index < kShaderVecCount);
    const float* vector = m_BuiltinParamValues.vectors[index];
    return Vector4f(vector[0], vector[1], vector[2], vector[3]);
}

void GfxDevice::SetBlendStateFromSheet(const DeviceBlendState* state, const Prismal::PropertyRefValue& alphaRef,
                                       const Prismal::PropertySheet* sheet)
{
    SetBlendState(state, ResolveFloat(alphaRef, sheet));
}

void GfxDevice::ApplyFogFromSheet(const Prismal::PropertyRefValue& mode, const Prismal::PropertyRefValue& start,
                                  const Prismal::PropertyRefValue& end, const Prismal::PropertyRefValue& density,
                                  const Prismal::VectorRefValue& color, const Prismal::PropertySheet* sheet)
{
    GfxFogParams fog;
    // The mode travels through the sheet as a float and the cast drops any fraction, so 2.9 would
    // select mode 2.
    fog.mode = static_cast<int32_t>(ResolveFloat(mode, sheet));
    fog.start = ResolveFloat(start, sheet);
    fog.end = ResolveFloat(end, sheet);
    fog.density = ResolveFloat(density, sheet);
    const Vector4f resolved = ResolveVector(color, sheet);
    fog.color[0] = resolved.x;
    fog.color[1] = resolved.y;
    fog.color[2] = resolved.z;
    fog.color[3] = resolved.w;
    EnableFog(fog);
}

void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDraw();
    ++stats.batches;
    stats.batchedDrawCalls += batchedCalls;
    stats.batchedTriangles += batchedTris;
    stats.batchedVertices += batchedVerts;
}

bool GfxDevice::CheckRenderTextureSize(int width, int height) const
{
    const int maximum = GetGraphicsCaps().maxRenderTextureSize;
    // The limit itself is allowed, and each side is tested separately; the total area plays no
    // part.
    return width <= maximum && height <= maximum;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the old value, so with the counter starting at 10 the first ID handed out
    // is 11.
    return g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

GfxDevice& GetGfxDevice()
{
    // Callers that may run before InitializeGfxDevice or after CleanupGfxDevice should ask
    // IsGfxDeviceValid first.
    MIREL_ASSERT(g_GfxDevice != nullptr);
    return *g_GfxDevice;
}

GfxDevice& GetGfxDeviceDirect()
{
    return GetGfxDevice();
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
}

bool IsGfxDeviceValid()
{
    return g_GfxDevice != nullptr;
}

bool InitializeGfxDevice()
{
    // The global pointer is set only once creation has succeeded, so after a failure
    // IsGfxDeviceValid answers as it did before.
    GfxDevice* device = CreatePlatformGfxDevice();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    // The active colour space follows the player settings once those exist; until then gamma.
    return true;
}

void CleanupGfxDevice()
{
    GfxDevice* device = g_GfxDevice;
    // Cleared before the device is destroyed, so code running during destruction sees no valid
    // device rather than a half-destroyed one.
    SetGfxDevice(nullptr);
    DestroyPlatformGfxDevice(device);
}

GpuProgram* GfxDevice::CreateGpuProgram(Prismal::SubProgram& subProgram, const std::string& text,
                                        Prismal::ParserErrors& errors)
{
    return CreateGpuProgramFromText(subProgram, text, errors, GetRenderer());
}

int64_t GetGfxTicks()
{
    // Nanoseconds from a clock that never runs backwards. Its starting point is arbitrary, so only
    // the difference between two readings means anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace
{
// Strip joins and parity padding as both batchers need them; `written` indices are already at dst.
int AppendStrip(uint16_t* destination, uint32_t written, const uint16_t* source, int count, int offset)
{
    int out = 0;
    if (count <= 0)
        return 0;
    // Repeating the last index written and the first new one creates triangles of zero area that
    // link the two strips without drawing anything. Reading destination[-1] is valid only because
    // earlier indices lie directly in front of the destination.
    if (written > 0)
    {
        destination[out] = destination[-1];
        ++out;
        destination[out++] = static_cast<uint16_t>(source[0] + offset);
    }
    for (int i = 0; i < count; ++i)
        destination[out++] = static_cast<uint16_t>(source[i] + offset);
    // Each call appends an even number of indices, so the next strip starts at an even position
    // and keeps its winding. Joining 0, 1, 2 with offset 4 after an index of 3 writes 3, 4, 4, 5,
    // 6, 6.
    if (count & 1)
    {
        destination[out] = destination[out - 1];
        ++out;
    }
    return out;
}
} // namespace

int AppendRebasedIndices(uint16_t* destination, const uint16_t* source, int count, int firstVertex,
                         int verticesWritten, bool strip)
{
    // Each index wraps within its own 16 bits, so an index below the first vertex cannot disturb
    // its neighbour (as adding to pairs packed in one 32-bit word would).
    const int offset = verticesWritten - firstVertex;
    // AppendStrip only tests its second argument against zero, so the vertex count can be passed
    // to say whether a mesh came before this one.
    if (strip)
        return AppendStrip(destination, static_cast<uint32_t>(verticesWritten), source, count, offset);
    // A negative offset works through 16-bit wraparound. With first vertex 100 and 40 vertices
    // written the offset is -60, stored as 65476, and index 105 becomes 65581 - 65536 = 45.
    const uint16_t delta = static_cast<uint16_t>(offset);
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<uint16_t>(source[i] + delta);
    return count;
}

void GfxDevice::BeginSkinning(int jobCount)
{
    m_SkinJobs.clear();
    m_SkinJobs.reserve(static_cast<size_t>(std::max(jobCount, 0)));
    JobScheduler* scheduler = GetJobScheduler();
    // A group of -1 means there is none, and SkinMesh then runs each job on the calling thread. At
    // least one slot is requested even for an empty or negative count.
    m_SkinJobGroup = scheduler != nullptr ? scheduler->BeginGroup(std::max(jobCount, 1)) : -1;
}

bool GfxDevice::SkinMesh(const SkinJob& record, VBO* destination)
{
    // The record is copied to the heap because a worker may read it after this call has returned.
    // EndSkinning frees the copy.
    SkinJob* job = MIREL_NEW(SkinJob, kMemGfxDevice)(record);
    if (destination != nullptr)
    {
        VertexStreamData stream;
        if (!destination->MapVertexStream(stream, 0))
        {
            // The device takes over the bone matrices even when it fails, so the caller must not
            // release them after a false return.
            ReleaseBoneMatrices(*job);
            MIREL_DELETE(job, kMemGfxDevice);
            return false;
        }
        // The job writes straight into the mapped stream, which therefore stays mapped until
        // EndSkinning. With no destination, the target already in the record is kept.
        job->target = stream.buffer;
    }
    m_SkinJobs.push_back(QueuedSkin{job, destination});
    JobScheduler* scheduler = GetJobScheduler();
    // Without a scheduler (or a group) the job runs here; either way it is done by EndSkinning.
    if (scheduler == nullptr || m_SkinJobGroup < 0 || !scheduler->SubmitJob(m_SkinJobGroup, SkinJobEntry, job, nullptr))
        RunSkinJob(*job);
    return true;
}

void GfxDevice::EndSkinning()
{
    JobScheduler* scheduler = GetJobScheduler();
    // Must come first: until the group is finished, workers may still be writing to the mapped
    // streams and reading the bone matrices released below.
    if (scheduler != nullptr && m_SkinJobGroup >= 0)
        scheduler->WaitForGroup(m_SkinJobGroup);
    m_SkinJobGroup = -1;
    for (QueuedSkin& queued : m_SkinJobs)
    {
        if (queued.destination != nullptr)
            queued.destination->UnmapVertexStream(0);
        ReleaseBoneMatrices(*queued.job);
        MIREL_DELETE(queued.job, kMemGfxDevice);
    }
    m_SkinJobs.clear();
}

bool GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, int topology)
{
    StaticBatchState& batch = m_StaticBatch;
    // The scratch buffer and the channel copy are allocated by the first batch, reused by later
    // ones and freed in the destructor.
    if (batch.indices == nullptr)
        batch.indices = static_cast<uint16_t*>(
            MIREL_MALLOC_ALIGNED(kMemGfxDevice, kStaticBatchIndexCapacity * sizeof(uint16_t), 32));
    batch.startTime = GetGfxTicks();
    if (batch.channels == nullptr)
        batch.channels = MIREL_NEW(ChannelAssigns, kMemGfxDevice)();
    *batch.channels = channels;
    batch.indexCount = 0;
    batch.vertexSum = 0;
    batch.meshCount = 0;
    batch.topology = topology;
    // Starts at the largest value so that the first mesh always replaces it.
    batch.lowestVertex = ~0u;
    batch.highestVertex = 0;
    batch.insideBatch = true;
    return true;
}

int GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                               uint32_t firstIndexByte, uint32_t indexCount)
{
    StaticBatchState& batch = m_StaticBatch;
    batch.vertexSum += vertexCount;
    batch.lowestVertex = std::min(batch.lowestVertex, firstVertex);
    // One past the last vertex of the mesh: first vertex 100 with 20 vertices gives 120.
    batch.highestVertex = std::max(batch.highestVertex, firstVertex + vertexCount);
    // The offset is in bytes, not indices, so it is added before the pointer becomes a 16-bit one.
    // Byte offset 12 is the seventh index.
    const uint16_t* source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    const bool strip = batch.topology == 1;
    // The mesh code keeps batches within the capacity; a caller that does not is cut off here
    // rather than writing past the scratch buffer.
    const uint32_t worstCase = indexCount + (strip ? 3u : 0u);
    if (batch.indexCount + worstCase > static_cast<uint32_t>(kStaticBatchIndexCapacity))
    {
        ErrorString(Format("GfxDevice::StaticBatchMesh: %u indices do not fit the static batch (%u of %d used)",
                           indexCount, batch.indexCount, kStaticBatchIndexCapacity));
        return static_cast<int>(++batch.meshCount);
    }
    uint16_t* destination = batch.indices + batch.indexCount;
    // No rebasing is needed, hence the offset of 0: the meshes of a static batch share one vertex
    // buffer and their indices already refer to it.
    if (strip)
        batch.indexCount += AppendStrip(destination, batch.indexCount, source, static_cast<int>(indexCount), 0);
    else
    {
        std::memcpy(destination, source, indexCount * sizeof(uint16_t));
        batch.indexCount += indexCount;
    }
    return static_cast<int>(++batch.meshCount);
}

void GfxDevice::EndStaticBatching(VBO& vbo, const float worldMatrix[16], int transformType)
{
    StaticBatchState& batch = m_StaticBatch;
    // One world matrix serves the whole batch, since only indices were gathered and no vertex was
    // transformed.
    SetWorldMatrixAndType(worldMatrix, transformType);
    vbo.DrawCustomIndexed(*batch.channels, batch.indices, batch.indexCount, batch.topology, batch.lowestVertex,
                          batch.highestVertex, batch.vertexSum);
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDraw();
    ++stats.batches;
    stats.batchedDrawCalls += static_cast<int>(batch.meshCount);
    stats.batchedTriangles += GetPrimitiveCount(static_cast<int>(batch.indexCount), batch.topology);
    stats.batchedVertices += static_cast<int>(batch.vertexSum);
    stats.batchingTicks += GetGfxTicks() - batch.startTime;
    batch.insideBatch = false;
}

bool GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                                     uint32_t maxIndices, int topology)
{
    DynamicBatchState& batch = m_DynamicBatch;
    batch.startTime = GetGfxTicks();
    if (batch.channels == nullptr)
        batch.channels = MIREL_NEW(ChannelAssigns, kMemGfxDevice)();
    *batch.channels = channels;
    batch.channelMask = channelMask;
    batch.maxVertices = maxVertices;
    batch.maxIndices = maxIndices;
    batch.vertices = batch.indices = batch.meshCount = 0;
    batch.topology = topology;
    batch.stride = static_cast<uint32_t>(GetDynamicVertexStride(channelMask));
    void* vertices = nullptr;
    void* indices = nullptr;
    const int mode = topology == 1 ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles;
    // When no chunk can be had, chunkOpen stays false and the later calls check it, so they
    // neither write through null pointers nor draw.
    batch.chunkOpen = GetDynamicVBO().GetChunk(channelMask, maxVertices, maxIndices, mode, &vertices, &indices);
    batch.vertexWrite = static_cast<uint8_t*>(vertices);
    batch.indexWrite = static_cast<uint16_t*>(indices);
    return batch.chunkOpen;
}

int GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                                uint32_t vertexCount, const uint16_t* indices, uint32_t firstIndexByte,
                                uint32_t indexCount)
{
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.chunkOpen)
        return static_cast<int>(++batch.meshCount);
    // Joins and parity can add three indices to a strip.
    const uint32_t indexRoom = indexCount + (batch.topology == 1 ? 3u : 0u);
    // All limits are checked before anything is written, so a refused mesh leaves the write
    // pointers and counts as they were. It still adds to the mesh count that is returned.
    if (batch.vertices + vertexCount > batch.maxVertices || batch.indices + indexRoom > batch.maxIndices ||
        firstVertex + vertexCount > static_cast<uint32_t>(std::max(data.vertexCount, 0)))
    {
        ErrorString(Format("GfxDevice::DynamicBatchMesh: a mesh of %u vertices and %u indices exceeds the batch or "
                           "its vertex data",
                           vertexCount, indexCount));
        return static_cast<int>(++batch.meshCount);
    }
    const uint16_t* source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    // Uses the vertex count from before this mesh, which is where its vertices are about to land,
    // so batch.vertices may only be advanced afterwards.
    const int written = AppendRebasedIndices(batch.indexWrite, source, static_cast<int>(indexCount),
                                             static_cast<int>(firstVertex), static_cast<int>(batch.vertices),
                                             batch.topology == 1);
    const uint8_t* sources[kVertexChannelCount] = {};
    int strides[kVertexChannelCount] = {};
    bool multiStream = false;
    const int positionStream = data.channels[0].stream;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((batch.channelMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = data.channels[channel];
        const StreamInfo& stream = data.streams[info.stream < kMaxVertexStreams ? info.stream : 0];
        // Address of the first used vertex in this channel. With first vertex 10, stride 24 and
        // channel offset 12, it is 10 * 24 + 12 = 252 bytes past the start of the stream.
        sources[channel] = data.buffer + stream.offset + static_cast<size_t>(firstVertex) * stream.stride + info.offset;
        strides[channel] = stream.stride;
        // Set when a requested channel lives in a different stream from channel 0, in which case
        // one running pointer cannot serve all of them.
        multiStream = multiStream || info.stream != positionStream;
    }
    const size_t bytes = TransformVertices(sources, strides, matrix, vertexCount, multiStream, batch.vertexWrite);
    // Advances by the size TransformVertices reports, so the next mesh follows directly behind
    // this one.
    batch.vertexWrite += bytes;
    batch.indexWrite += written;
    batch.vertices += vertexCount;
    batch.indices += static_cast<uint32_t>(written);
    return static_cast<int>(++batch.meshCount);
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatchState& batch = m_DynamicBatch;
    DynamicVBO& dynamic = GetDynamicVBO();
    // The chunk is released with the final counts before it is drawn. DrawChunk takes no counts of
    // its own and relies on these.
    if (batch.chunkOpen)
        dynamic.ReleaseChunk(batch.vertices, batch.indices);
    const Matrix4x4f identity;
    // The vertices already went through their meshes' matrices in DynamicBatchMesh, so the world
    // matrix must not move them a second time.
    SetWorldMatrixAndType(identity.GetPtr(), transformType);
    if (batch.chunkOpen)
        dynamic.DrawChunk(*batch.channels);
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDraw();
    ++stats.batches;
    stats.batchedDrawCalls += static_cast<int>(batch.meshCount);
    stats.batchedTriangles += GetPrimitiveCount(static_cast<int>(batch.indices), batch.topology);
    stats.batchedVertices += static_cast<int>(batch.vertices);
    stats.batchingTicks += GetGfxTicks() - batch.startTime;
    batch.chunkOpen = false;
}

namespace
{
// One flag for the whole process, with no locking. It keeps its value until the next
// SetRenderingVertexLit call, so whoever sets it must also clear it.
bool gRenderingVertexLit = false;
} // namespace

void SetRenderingVertexLit(bool rendering)
{
    gRenderingVertexLit = rendering;
}

bool IsRenderingVertexLit()
{
    return gRenderingVertexLit;
}
