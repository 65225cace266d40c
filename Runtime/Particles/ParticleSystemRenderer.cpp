// The particle system renderer: its settings and mesh slots, the draw of one renderer's particles
// (gathered or in place, sorted, as billboards or meshes) and the batched draw of a run of
// billboard renderers in one dynamic chunk.
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// The largest particle with every optional array: what a gathered particle may need.
const size_t kGatheredParticleBytes = kParticleBlockBytesMax;

// Resolves a batch entry to its particle system. The kind is tested before the dynamic_cast, so
// null and other renderers end as null. The out parameter, when given, is always written, and can
// be set even though the returned system is null because the game object lacks one.
ParticleSystem* SystemOf(const BaseRenderer* renderer, ParticleSystemRenderer** particleRenderer)
{
    ParticleSystemRenderer* r =
        renderer != nullptr && renderer->GetRendererKind() == kRendererParticleSystem
            ? dynamic_cast<ParticleSystemRenderer*>(const_cast<BaseRenderer*>(renderer))
            : nullptr;
    if (particleRenderer)
        *particleRenderer = r;
    GameObject* gameObject = r ? r->GetGameObject() : nullptr;
    return gameObject ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

// The count can exceed the system's own particles, which is how RenderParticles knows it has to
// gather. It is taken afresh at each call, so callers must allow for it differing from an earlier
// one.
int RenderedCount(const ParticleSystem& system)
{
    int total = 0;
    ParticleSystem::CountRenderedParticles(total, system, true);
    return total;
}

// The transpose of the view's rotation: its inverse for the rigid views cameras make.
Matrix4x4f InverseRotationOf(const Matrix4x4f& view)
{
    Matrix4x4f inverse;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            inverse.Get(row, column) = view.Get(column, row);
    return inverse;
}

// Constant channel values of meshes that lack the channel: read with stride 0.
const Vector3f kZeroNormal(0.0f, 0.0f, 0.0f);
const float kZeroTangent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const ColorRGBA32 kWhite(255, 255, 255, 255);
const Vector2f kZeroUV(0.0f, 0.0f);

// Aims a strided reader at a mesh channel, or at a constant when the channel is missing or has
// another format or dimension; tangents with three components, for example, are read as the
// constant. The reader keeps the pointer, so the constant must outlive it.
template<class T>
void PointAt(MeshParticleSource::Strided<T>& out, const VertexData& data, int channel, int format, int dimension,
             const void* constant)
{
    if (data.HasChannel(channel) && data.GetChannel(channel).format == format &&
        data.GetChannel(channel).dimension == dimension)
    {
        const StrideIterator<uint8_t> it = data.MakeChannelIterator<uint8_t>(channel);
        out.data = static_cast<const uint8_t*>(it.GetPointer());
        out.stride = it.GetStride();
        return;
    }
    out.data = static_cast<const uint8_t*>(constant);
    // With stride 0 every vertex index lands on the same constant, so the mesh copy loop needs no
    // branch for missing channels.
    out.stride = 0;
}
} // namespace

// ---- the component ------------------------------------------------------------------------------

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(::kRendererParticleSystem, label, mode),
      m_MeshIndices{dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles),
                    dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles)}
{
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The index lists are derived from the meshes, so they are rebuilt for each slot after
    // loading; an empty slot just gets an empty list.
    Super::AwakeFromLoad(mode);
    for (int slot = 0; slot < kMaxMeshes; ++slot)
        BuildMeshIndices(slot);
}

ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

// The mode is not range-checked here; RenderParticles draws nothing for a value it does not know.
// FindRendererHook reports the mode to the particle side, so a change also marks the bounds as
// changed.
void ParticleSystemRenderer::SetRenderMode(int mode)
{
    m_Settings.renderMode = mode;
    BoundsChanged();
}

// A value out of range is reported and the old mode stays in force.
bool ParticleSystemRenderer::SetSortMode(int mode)
{
    if (mode < kParticleSortNone || mode > kParticleSortOldestFirst)
    {
        ErrorString("Particle system renderer: sort mode " + std::to_string(mode) +
                    " is not one of 0 (none), 1 (by distance), 2 (youngest first), 3 (oldest first)");
        return false;
    }
    m_Settings.sortMode = mode;
    return true;
}

// An index out of range gives null just like an empty slot, so callers need one test for both.
Mesh* ParticleSystemRenderer::GetMesh(int slot) const
{
    return slot >= 0 && slot < kMaxMeshes ? static_cast<Mesh*>(m_Meshes[slot]) : nullptr;
}

void ParticleSystemRenderer::SetMesh(int slot, Mesh* mesh)
{
    if (slot < 0 || slot >= kMaxMeshes)
    {
        ErrorString("Particle system renderer: mesh slot " + std::to_string(slot) + " is not one of 0 to 3");
        return;
    }
    m_Meshes[slot] = PPtr<Mesh>(mesh);
    // Rebuilding at once keeps the list from describing the slot's former mesh; a null mesh leaves
    // it empty.
    BuildMeshIndices(slot);
}

// Checks a slot's mesh and flattens the triangles of all its submeshes into one 16-bit list. The
// list is emptied first, so every failure leaves it empty, and GetMeshSources takes an empty list
// as a slot that cannot be drawn.
bool ParticleSystemRenderer::BuildMeshIndices(int slot)
{
    dynamic_array<uint16_t>& list = m_MeshIndices[slot];
    list.clear();
    m_MeshIndicesVertexCount[slot] = 0;
    Mesh* mesh = GetMesh(slot);
    if (mesh == nullptr)
        return false;
    const uint32_t vertexCount = mesh->GetVertexCount();
    // Recorded before the checks, so a rejected mesh is not checked and reported again on every
    // draw while its vertex count stays the same.
    m_MeshIndicesVertexCount[slot] = vertexCount;
    const std::string name = mesh->GetName();
    // The copies are indexed with 16 bits.
    if (vertexCount > kParticleMeshChunkVertices)
    {
        ErrorString("Particle system renderer: mesh '" + name + "' has " + std::to_string(vertexCount) +
                    " vertices, more than 65536; its slot is not drawn");
        return false;
    }
    std::vector<uint32_t> triangles, all;
    for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
    {
        mesh->GetSubMeshTriangles(triangles, s);
        all.insert(all.end(), triangles.begin(), triangles.end());
    }
    // Everything is checked before anything is stored, so a single bad index rejects the whole
    // mesh and no partial list is left.
    for (uint32_t index : all)
        if (index >= vertexCount)
        {
            // Outside data: copying such a triangle would read past the mesh's vertices.
            ErrorString("Particle system renderer: mesh '" + name + "' has index " + std::to_string(index) +
                        " past its " + std::to_string(vertexCount) + " vertices; its slot is not drawn");
            return false;
        }
    // Each index is below a vertex count of at most 65536, so the largest is 65535 and the
    // narrowing below loses no bits.
    list.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        list[i] = uint16_t(all[i]);
    return true;
}

// Describes the drawable meshes from slot 0 up and stops at the first one that cannot be drawn:
// with slots 0, 1 and 3 filled it returns 2. The sources borrow pointers into the meshes and the
// index lists, so they must be used before either changes.
int ParticleSystemRenderer::GetMeshSources(MeshParticleSource sources[kMaxMeshes])
{
    int count = 0;
    for (int slot = 0; slot < kMaxMeshes; ++slot)
    {
        Mesh* mesh = GetMesh(slot);
        if (mesh == nullptr)
            break;
        // A mesh edited since its list was checked is checked again before it is read.
        if (mesh->GetVertexCount() != m_MeshIndicesVertexCount[slot])
            BuildMeshIndices(slot);
        const VertexData& data = mesh->GetVertexData();
        // Positions are the one channel with no usable substitute, so they must be three floats or
        // the walk ends here. The other channels fall back to constants in PointAt.
        if (m_MeshIndices[slot].empty() || data.GetDataPtr() == nullptr || data.GetVertexCount() == 0 ||
            !data.HasChannel(kChannelVertex) || data.GetChannel(kChannelVertex).format != kChannelFormatFloat ||
            data.GetChannel(kChannelVertex).dimension != 3)
            break;
        MeshParticleSource& source = sources[count++];
        source.vertexCount = int32_t(data.GetVertexCount());
        PointAt(source.positions, data, kChannelVertex, kChannelFormatFloat, 3, &kZeroNormal);
        PointAt(source.normals, data, kChannelNormal, kChannelFormatFloat, 3, &kZeroNormal);
        PointAt(source.tangents, data, kChannelTangent, kChannelFormatFloat, 4, kZeroTangent);
        PointAt(source.colors, data, kChannelColor, kChannelFormatColor, 1, &kWhite);
        PointAt(source.uvs, data, kChannelTexCoord0, kChannelFormatFloat, 2, &kZeroUV);
        source.indices = m_MeshIndices[slot].data();
        source.indexCount = int32_t(m_MeshIndices[slot].size());
    }
    return count;
}

// Besides storing the bounds this puts the renderer on the update list, so that UpdateRenderer can
// reconsider whether it belongs in the scene.
void ParticleSystemRenderer::SetParticleBounds(const AABB& bounds)
{
    m_ParticleBounds = bounds;
    BoundsChanged();
    SetInUpdateList(true);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    ParticleSystem* system = GetParticleSystem();
    // A renderer is registered only while its system has particles to draw, so empty systems cost
    // the scene nothing.
    UpdateSceneRegistration(system != nullptr && RenderedCount(*system) > 0);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* transform = QueryComponent<Transform>();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    // The bounds are in the renderer's position and rotation; particles are sized in their own
    // units, so scale is left out.
    Vector3f position(0.0f, 0.0f, 0.0f);
    // Without a transform the identity pose is used and the world box equals the local one.
    Quaternionf rotation = Quaternionf::identity();
    if (transform != nullptr)
        transform->GetPositionAndRotation(position, rotation);
    info.localAABB = m_ParticleBounds;
    TransformAABB(info.localAABB, position, rotation, info.worldAABB);
}

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    // The motion modules write the particle arrays from the update job, so the jobs must finish
    // before anything is counted or read.
    ParticleSystem::SyncJobs();
    ParticleSystem* system = GetParticleSystem();
    if (system == nullptr)
        return;
    const int count = RenderedCount(*system);
    // With null vertices RenderParticles gets its own chunks and draws them itself.
    if (count > 0)
        RenderParticles(*system, *this, channels, nullptr, count);
}

// Billboards end up as quads of one vertex layout and can share a chunk; mesh particles have
// vertices and indices of their own and are drawn alone.
bool ParticleSystemRenderer::MayBatch(const BaseRenderer& renderer)
{
    const ParticleSystemRenderer* r = dynamic_cast<const ParticleSystemRenderer*>(&renderer);
    return r != nullptr && r->m_Settings.renderMode != kParticleModeMesh;
}

namespace
{
// Fills info only when a renderer is found; on false the caller's values are untouched. The
// const_cast is there for the component lookup, and nothing is changed through it.
bool FindRendererHook(const GameObject& gameObject, ParticleSystemRendererInfo& info)
{
    const ParticleSystemRenderer* renderer = const_cast<GameObject&>(gameObject).QueryComponent<ParticleSystemRenderer>();
    if (renderer == nullptr)
        return false;
    const ParticleSystemRendererSettings& settings = renderer->GetSettings();
    info.renderMode = settings.renderMode;
    info.velocityScale = settings.velocityScale;
    info.lengthScale = settings.lengthScale;
    return true;
}

// Bounds for a game object without a particle renderer are dropped silently.
void SetBoundsHook(GameObject& gameObject, const AABB& bounds)
{
    if (ParticleSystemRenderer* renderer = gameObject.QueryComponent<ParticleSystemRenderer>())
        renderer->SetParticleBounds(bounds);
}
} // namespace

ParticleSystemRendererHooks ParticleSystemRenderer::GetHooks()
{
    ParticleSystemRendererHooks hooks;
    hooks.find = &FindRendererHook;
    hooks.setBounds = &SetBoundsHook;
    return hooks;
}

// ---- drawing ------------------------------------------------------------------------------------

void ParticleSystemRenderer::RenderParticles(ParticleSystem& system, ParticleSystemRenderer& renderer,
                                             const ChannelAssigns& channels, ParticleBillboardVertex* vertices,
                                             int count)
{
    // Draws one renderer's particles by one of two routes. If count exceeds the system's own
    // particles, all of them are gathered into a temporary buffer; otherwise the system's buffer
    // is drawn in place. With vertices given, billboards are only written there and the caller
    // releases and draws the chunk; with null, this method does both.
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const ParticleSystemRendererSettings& settings = renderer.m_Settings;
    const int mode = settings.renderMode;
    if (count <= 0)
        return;
    const bool billboards = mode >= kParticleModeBillboard && mode <= kParticleModeVertical;
    if (vertices != nullptr && !billboards)
    {
        // Mesh copies (or a mode that draws nothing) write no quads: their share of a batch chunk
        // stays degenerate quads instead of whatever the chunk held.
        std::memset(static_cast<void*>(vertices), 0, sizeof(ParticleBillboardVertex) * 4 * size_t(count));
    }
    if (!billboards && mode != kParticleModeMesh)
        return;

    const size_t own = system.particles.GetCount();
    // With 100 own particles and a count of 250 the rest belong to other systems, so one
    // contiguous buffer is needed. With a count of 100 or less the copy is avoided.
    const bool gathered = size_t(count) > own;
    ParticleBuffer temporary;
    void* block = nullptr;
    if (gathered)
    {
        // The flag goes in before BindToBlock, which shares the block out among the arrays. Only
        // mesh particles need the axis, while the block is sized for the largest particle in any
        // case.
        temporary.hasAxis = mode == kParticleModeMesh;
        block = MIREL_MALLOC(kMemParticles, kGatheredParticleBytes * size_t(count));
        temporary.BindToBlock(block, size_t(count));
    }
    // Comes before the gathering, which is asked to copy the axis in mesh mode and needs the
    // source systems to have one.
    if (mode == kParticleModeMesh)
        system.EnableAxisRecursive(true);

    // Particles drawn in place from a local system still need its position and rotation. Gathered
    // ones are sorted with the view alone, so they are expected in world space and the matrix
    // stays as constructed.
    Matrix4x4f localMatrix;
    if (!gathered && system.settings->localSpace)
        localMatrix = system.GetPositionAndRotationMatrix();

    ParticleRenderData renderData;
    renderData.Allocate(count);
    ParticleBuffer& buffer = gathered ? temporary : system.particles;
    // In place the own particles are drawn (never more than the caller made room for).
    const size_t drawn = gathered ? size_t(count) : std::min(own, size_t(count));
    if (gathered)
    {
        size_t offset = 0;
        // Offset comes back as the number of places filled. The block is raw memory, so each place
        // after it has to be written below before sorting or drawing reads it.
        ParticleSystem::GatherRenderedParticles(offset, temporary, renderData, system, true, mode == kParticleModeMesh);
        // Systems that lost particles since they were counted leave empty places: no area.
        for (size_t i = offset; i < size_t(count); ++i)
        {
            renderData.colors[i] = ColorRGBA32(0, 0, 0, 0);
            renderData.sizes[i] = 0.0f;
            if (renderData.frames)
                renderData.frames[i] = 0.0f;
            temporary.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
            temporary.velocity[i] = temporary.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            temporary.rotation[i] = 0.0f;
            temporary.randomSeed[i] = 0;
            temporary.lifetime[i] = temporary.startLifetime[i] = 0.0f;
            if (temporary.hasAxis)
                temporary.axis[i] = Vector3f(0.0f, 1.0f, 0.0f);
        }
        // Gathering has already filled colours, sizes and frames, so the sort has to move them
        // along with the particles, hence the true.
        if (settings.sortMode != kParticleSortNone)
            SortParticles(savedView, temporary, settings.sortMode, renderData, true);
    }
    else
    {
        // Frames exist only while the sheet module is on; their presence later tells the billboard
        // parameters whether to use them.
        if (IsModuleEnabled(system.textureSheetAnimation))
            renderData.AllocateFrames();
        // In place the order is reversed: the particles are sorted first and the render modules
        // run afterwards, so render data lines up by index and need not be moved. Sorting later
        // would leave colours and sizes on the wrong particles.
        if (settings.sortMode != kParticleSortNone)
            SortParticles(savedView * localMatrix, system.particles, settings.sortMode, renderData, false);
        ParticleSystem::ApplyRenderModules(system, system.particles, renderData, 0, drawn);
    }

    if (mode == kParticleModeMesh)
    {
        MeshParticleSource sources[kMaxMeshes];
        const int sourceCount = renderer.GetMeshSources(sources);
        if (sourceCount > 0)
        {
            // Only the first `drawn` particles: a chunk never reads past the render data.
            if (buffer.GetCount() == drawn)
                RenderMeshParticles(sources, sourceCount, buffer, renderData, savedView, localMatrix, channels);
        }
    }
    else
    {
        // Drawing can happen with no current camera, so both pointers are tested before the
        // camera's speed and far plane are read.
        const RenderManager* renderManager = GetRenderManagerPtr();
        const Camera* camera = renderManager ? renderManager->GetCurrentCamera() : nullptr;
        int tilesX = 1, tilesY = 1;
        ParticleSystem::GetTextureSheetTiles(system, tilesX, tilesY);
        BillboardParams params;
        if (camera != nullptr)
            params.Build(savedView, settings, camera->GetVelocity(), camera->GetOrthographic(),
                         camera->CalculateFarPlaneWorldSpaceLength(), camera->GetFar(), tilesX, tilesY,
                         renderData.frames != nullptr);
        else
        {
            // Without a camera there is no view width to limit sizes by.
            params.Build(savedView, settings, Vector3f(0.0f, 0.0f, 0.0f), true, 0.0f, 0.0f, tilesX, tilesY,
                         renderData.frames != nullptr);
            params.maxSizeOffset = std::numeric_limits<float>::max();
        }
        params.renderer = &renderer;
        // Takes particle positions straight to view space, so the quads are built there and must
        // be drawn with an identity view matrix.
        const Matrix4x4f A = savedView * localMatrix;
        const Matrix4x4f inverseRotation = InverseRotationOf(savedView);
        // In a batch the quads go into the caller's chunk, and the view matrix and the draw are
        // left to RenderBatch.
        if (vertices != nullptr)
            GenerateBillboards(params, settings, A, inverseRotation, buffer, renderData, vertices, 0, drawn, mode);
        else
        {
            DynamicVBO& vbo = device.GetDynamicVBO();
            for (size_t first = 0; first < drawn; first += kParticleBillboardsPerChunk)
            {
                // The last chunk takes what remains: two and a half chunks of particles are drawn
                // as two full ones and a half one.
                const size_t m = std::min<size_t>(kParticleBillboardsPerChunk, drawn - first);
                void* memory = nullptr;
                if (!vbo.GetChunk(kParticleBillboardChannels, uint32_t(m * 4), 0, DynamicVBO::kDrawQuads, &memory,
                                  nullptr) ||
                    memory == nullptr)
                    break; // what is left is not drawn this frame
                GenerateBillboards(params, settings, A, inverseRotation, buffer, renderData,
                                   static_cast<ParticleBillboardVertex*>(memory), first, m, mode);
                // Writing has to end before the chunk is drawn, so the release comes first and
                // names the vertices actually written.
                vbo.ReleaseChunk(uint32_t(m * 4), 0);
                // The vertices are already in view space, and the saved view would transform them
                // a second time. It is put back after each draw, so a later break still leaves the
                // device as it was.
                device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
                vbo.DrawChunk(channels);
                device.SetViewMatrix(savedView.GetPtr());
            }
        }
    }
    renderData.Free();
    // The temporary buffer's arrays own nothing of the block.
    MIREL_FREE(kMemParticles, block);
}

// Draws a run of entries. If the total fits one chunk, it is reserved up front, each entry writes
// its quads behind the previous one and a single draw covers them all; if not, each entry draws
// chunks of its own.
void ParticleSystemRenderer::RenderBatch(const BatchInstanceData* entries, size_t entryCount, int particleCount,
                                         const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    DynamicVBO& vbo = device.GetDynamicVBO();
    ParticleBillboardVertex* vertices = nullptr;
    const bool oneChunk = particleCount <= int(kParticleBillboardsPerChunk);
    if (oneChunk)
    {
        void* memory = nullptr;
        // A zero total or a failed chunk ends the batch before any device state has changed.
        if (particleCount <= 0 ||
            !vbo.GetChunk(kParticleBillboardChannels, uint32_t(particleCount) * 4, 0, DynamicVBO::kDrawQuads, &memory,
                          nullptr) ||
            memory == nullptr)
            return;
        vertices = static_cast<ParticleBillboardVertex*>(memory);
    }
    int offset = 0;
    for (size_t e = 0; e < entryCount; ++e)
    {
        ParticleSystemRenderer* renderer = nullptr;
        ParticleSystem* system = SystemOf(entries[e].renderer, &renderer);
        if (system == nullptr)
            continue;
        // The system is counted again, since the number may have moved since RenderMultiple summed
        // it.
        int c = RenderedCount(*system);
        // The chunk was sized by the walk's counts; a system cannot write past it.
        if (oneChunk)
            c = std::min(c, particleCount - offset);
        if (c <= 0)
            continue;
        RenderParticles(*system, *renderer, channels, oneChunk ? vertices + size_t(offset) * 4 : nullptr, c);
        // Advances by the count handed over, not by what was drawn, since RenderParticles accounts
        // for the whole share in the chunk.
        offset += c;
    }
    if (!oneChunk)
        return; // each entry drew its own chunks
    // The chunk is released and drawn at its full reserved size, so places left by systems that
    // shrank or vanished are zeroed into quads without area.
    if (offset < particleCount)
        std::memset(static_cast<void*>(vertices + size_t(offset) * 4), 0,
                    sizeof(ParticleBillboardVertex) * 4 * size_t(particleCount - offset));
    vbo.ReleaseChunk(uint32_t(particleCount) * 4, 0);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    vbo.DrawChunk(channels);
    // Each particle is one quad, two triangles and four vertices; a lone entry saved no draw call
    // and is not counted as batching.
    if (entryCount > 1)
        device.AddBatchingStats(2 * particleCount, 4 * particleCount, int(entryCount));
    device.SetViewMatrix(savedView.GetPtr());
}

// Packs consecutive entries greedily into groups that fit one chunk, keeping their order. With
// counts of 0.6, 0.3 and 0.5 of the limit, the first two share a chunk and the third starts a new
// group.
void ParticleSystemRenderer::RenderMultiple(const BatchInstanceData* entries, size_t entryCount,
                                            const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    const int kLimit = int(kParticleBillboardsPerChunk);
    size_t groupStart = 0;
    int total = 0;
    for (size_t e = 0; e < entryCount; ++e)
    {
        ParticleSystem* system = SystemOf(entries[e].renderer, nullptr);
        // An entry without a system may stay inside a group, because RenderBatch skips it as well.
        if (system == nullptr)
            continue;
        const int c = RenderedCount(*system);
        if (total + c <= kLimit)
        {
            total += c;
            continue;
        }
        if (total > 0)
        {
            // This entry does not fit, so the group before it is drawn and a new one starts here.
            // Its count may exceed the limit by itself; any next entry then flushes it, and
            // RenderBatch splits it into several chunks.
            RenderBatch(entries + groupStart, e - groupStart, total, channels);
            groupStart = e;
            total = c;
        }
        else
        {
            // Alone above the chunk limit: it draws itself in chunks of its own.
            RenderBatch(entries + e, 1, c, channels);
            // Entries before this one in the group had no particles, so nothing is lost by moving
            // the start past them.
            groupStart = e + 1;
            total = 0;
        }
    }
    // The last group has no later entry to push it out, so it is drawn here.
    if (total > 0)
        RenderBatch(entries + groupStart, entryCount - groupStart, total, channels);
}
