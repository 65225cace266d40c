/*
 * Keeps a renderer linked to its mesh and draws that mesh, alone or in runs. A modified mesh or a
 * changed scale raises flags, which GetRenderMesh reads at the next draw to choose between the
 * mesh itself and a copy with the scale applied. RenderMultiple walks a pass's instances in order,
 * resolves each to a mesh, a buffer and a submesh, and cuts the sequence into static batches,
 * dynamic batches and single draws. PostInitializeClass has to run first, since it connects the
 * mesh messages and the batched draw to this class.
 */
#include "Runtime/Filters/MeshRenderer.h"

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Message receivers arrive as plain Objects, so the type is checked here; the handlers below
// ignore a receiver that is not a MeshRenderer.
MeshRenderer* AsMeshRenderer(Object* receiver)
{
    return dynamic_cast<MeshRenderer*>(receiver);
}

void HandleMeshBounds(Object* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = AsMeshRenderer(receiver))
        renderer->OnMeshBoundsChanged();
}

void HandleMeshDelete(Object* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = AsMeshRenderer(receiver))
        renderer->OnMeshDeleted();
}

void HandleMeshModified(Object* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = AsMeshRenderer(receiver))
        renderer->OnMeshModified();
}

// Clamps the index into the submesh range: with 3 submeshes, 5 gives submesh 2 and -1 gives
// submesh 0. Null only when the mesh has no submesh.
const SubMesh* GetSubMeshClamped(const Mesh& mesh, int index)
{
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return nullptr;
    // The sign is tested before the cast, because -1 as size_t would be huge and pick the last
    // submesh instead of the first.
    const size_t clamped = index < 0 ? 0 : std::min(static_cast<size_t>(index), count - 1);
    return &mesh.GetSubMesh(clamped);
}
// Batch limits: a dynamic batch stays below 65536 vertices and at or below 32000 indices.
const uint32_t kDynamicBatchMaxVertices = 65536;
const uint32_t kDynamicBatchMaxIndices = 32000;
// Both limits apply to one mesh: with 3 wanted channels 300 vertices just fit (900 attributes),
// with 4 channels only 225 do.
const uint32_t kDynamicBatchMaxMeshVertices = 300;
const uint32_t kDynamicBatchMaxMeshAttributes = 900;

// What one entry of a run brings to a batch; `mesh` null when the entry draws nothing.
struct BatchItem
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    const SubMesh* submesh = nullptr;
    uint32_t channels = 0;     // the buffer's channels, masked by the wanted ones
    int staticBatch = 0;
    bool foreign = false;      // another renderer of kind 1: it draws itself
    bool IsDrawable() const { return mesh != nullptr && vbo != nullptr && submesh != nullptr; }
};

// Turns an instance into what a draw needs. The three pointers are set together at the end, so an
// entry that fails halfway, or that is foreign, keeps them null and IsDrawable is false. That also
// makes such an entry end a run in RenderMultiple.
BatchItem ResolveItem(const BatchInstanceData& instance, uint32_t wanted)
{
    BatchItem item;
    MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(instance.renderer);
    if (meshRenderer == nullptr)
    {
        item.foreign = true;
        return item;
    }
    MeshRenderer& renderer = *meshRenderer;
    Mesh* mesh = renderer.GetRenderMesh();
    if (mesh == nullptr)
        return item;
    VBO* vbo = mesh->GetUpdatedVBO(wanted);
    const SubMesh* submesh = GetSubMeshClamped(*mesh, instance.subsetIndex);
    if (vbo == nullptr || submesh == nullptr)
        return item;
    item.mesh = mesh;
    item.vbo = vbo;
    item.submesh = submesh;
    // Read after GetUpdatedVBO, which may have widened the set of channels the buffer holds.
    item.channels = mesh->GetVBOChannels() & wanted;
    item.staticBatch = renderer.GetStaticBatchHandle();
    return item;
}

// A strip's indices joined to the previous strip cost 3 more (two degenerate joins and the parity
// fix); the first strip of a run 1.
uint32_t IndexCost(const SubMesh& submesh, bool first)
{
    // Other topologies need no joining indices. Two strips of 10 and 8 indices cost 11 + 11 = 22.
    if (submesh.topology != kMeshTopologyTriangleStrip)
        return submesh.indexCount;
    return submesh.indexCount + (first ? 1u : 3u);
}

// Draws the entries in [begin, end) separately and in order. RenderMultiple falls back to it when
// a run is too short or cannot be batched.
void DrawOneByOne(const BatchInstanceData* instances, size_t begin, size_t end, const ChannelAssigns& channels,
                  uint32_t wanted, float inverseScale)
{
    GfxDevice& device = GetGfxDevice();
    for (size_t i = begin; i < end; ++i)
    {
        const BatchItem item = ResolveItem(instances[i], wanted);
        if (item.foreign)
        {
            SetupObjectMatrix(instances[i].xform, instances[i].xformType);
            instances[i].renderer->Render(instances[i].subsetIndex, channels);
            continue;
        }
        if (!item.IsDrawable())
            continue;
        // Set again for each entry, because an earlier dynamic batch in the same call leaves the
        // device's inverse scale at 1.
        device.SetInverseScale(inverseScale);
        SetupObjectMatrix(instances[i].xform, instances[i].xformType);
        // Only the lower bound is clamped here; DrawVBOSubmesh clamps the upper one, so the
        // submesh is the one ResolveItem found.
        DrawVBOSubmesh(*item.vbo, *item.mesh, channels, size_t(std::max(0, instances[i].subsetIndex)));
    }
}
} // namespace

bool MeshRenderer::IsDynamicBatchCandidate(const Mesh& mesh, uint32_t wantedChannels, uint32_t vertexCount)
{
    return mesh.GetMeshCompression() == 0 && !mesh.GetIndexBuffer().empty() &&
           vertexCount <= kDynamicBatchMaxMeshVertices &&
           vertexCount * uint32_t(__builtin_popcount(wantedChannels)) <= kDynamicBatchMaxMeshAttributes;
}

// Runs are cut where anything a batch shares changes: the transform type (the batch has one world
// matrix and normalisation), the topology, the vertex buffer (static) or the channels.
void MeshRenderer::RenderMultiple(const BatchInstanceData* instances, size_t count, const ChannelAssigns& channels)
{
    if (count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Read once before any drawing, as a dynamic batch overwrites the inverse scale and later
    // single draws need the starting value.
    const float inverseScale = device.GetInstanceVectorParam().w;
    const BuildSettings* settings = GetBuildSettingsPtrIfExists();
    // Without build settings the class default holds: batching on.
    const bool dynamicBatching = settings == nullptr || settings->enableDynamicBatching;
    const uint32_t wanted = channels.GetSourceMask();

    size_t i = 0;
    while (i < count)
    {
        const BatchItem first = ResolveItem(instances[i], wanted);
        if (first.foreign)
        {
            // Drawn as DrawOneByOne draws it, without resolving it a second time.
            SetupObjectMatrix(instances[i].xform, instances[i].xformType);
            instances[i].renderer->Render(instances[i].subsetIndex, channels);
            ++i;
            continue;
        }
        if (!first.IsDrawable())
        {
            ++i;
            continue;
        }
        const int type = instances[i].xformType;
        const int topology = first.submesh->topology;
        uint32_t indexTotal = IndexCost(*first.submesh, true);

        // A non-zero handle means the entry draws a range of a combined mesh. Such entries are
        // handled entirely in this block and never reach the dynamic path.
        if (first.staticBatch != 0)
        {
            size_t end = i + 1;
            for (; end < count; ++end)
            {
                const BatchItem next = ResolveItem(instances[end], wanted);
                // Sharing the handle is not enough: the ranges are drawn from one buffer with one
                // topology and one channel set, so each of these must match the first entry.
                if (!next.IsDrawable() || instances[end].xformType != type || next.staticBatch != first.staticBatch ||
                    next.submesh->topology != topology || next.vbo != first.vbo || next.channels != first.channels)
                    break;
                const uint32_t cost = IndexCost(*next.submesh, false);
                if (indexTotal + cost > uint32_t(GfxDevice::GetMaxStaticBatchIndices()))
                    break;
                indexTotal += cost;
            }
            const IndexBufferData indices = first.mesh->GetIndexBufferData();
            // A batch needs two entries, CPU-side indices to gather from, and a device that
            // accepts it. If one is lacking, the same run is drawn singly in the same order.
            if (end - i >= 2 && indices.indices != nullptr && device.BeginStaticBatching(channels, topology))
            {
                for (size_t k = i; k < end; ++k)
                {
                    // Looking up ranges in the first entry's mesh is valid for the whole run, as
                    // the loop above admitted only entries with the same handle and vertex buffer.
                    const SubMesh& range = *GetSubMeshClamped(*first.mesh, instances[k].subsetIndex);
                    device.StaticBatchMesh(range.firstVertex, range.vertexCount, indices.indices, range.firstByte,
                                           range.indexCount);
                }
                // The first entry's matrix serves the whole batch. The loop compares transform
                // types, not matrices, so entries under one handle have to share their matrix.
                device.EndStaticBatching(*first.vbo, instances[i].xform.GetPtr(), type);
                first.mesh->SetBatchFence(device.InsertFence());
            }
            else
                DrawOneByOne(instances, i, end, channels, wanted, inverseScale);
            i = end;
            continue;
        }

        // An entry that cannot join a dynamic batch is drawn at once and alone, so the loop below
        // starts only from a valid first member.
        if (!dynamicBatching || !IsDynamicBatchCandidate(*first.mesh, wanted, first.submesh->vertexCount) ||
            indexTotal >= kDynamicBatchMaxIndices || topology > kMeshTopologyTriangleStrip)
        {
            DrawOneByOne(instances, i, i + 1, channels, wanted, inverseScale);
            ++i;
            continue;
        }
        uint32_t vertexTotal = first.submesh->vertexCount;
        size_t end = i + 1;
        // Extends the run while the next entry is a candidate of the same layout; an entry with a
        // static handle ends it and starts its own run. With triangle lists of 300 vertices and
        // 900 indices, 35 entries fit (31500 indices) and the 36th, making 32400, is left for the
        // next batch.
        for (; end < count; ++end)
        {
            const BatchItem next = ResolveItem(instances[end], wanted);
            if (!next.IsDrawable() || instances[end].xformType != type || next.staticBatch != 0 ||
                next.submesh->topology != topology ||
                !IsDynamicBatchCandidate(*next.mesh, wanted, next.submesh->vertexCount) ||
                next.channels != first.channels)
                break;
            const uint32_t cost = IndexCost(*next.submesh, false);
            if (vertexTotal + next.submesh->vertexCount >= kDynamicBatchMaxVertices ||
                indexTotal + cost > kDynamicBatchMaxIndices)
                break;
            vertexTotal += next.submesh->vertexCount;
            indexTotal += cost;
        }
        // Submeshes without vertices or indices add up to nothing to draw, so the whole run is
        // skipped before the device is asked for an empty buffer.
        if (vertexTotal == 0 || indexTotal == 0)
        {
            i = end;
            continue;
        }
        if (end - i < 2)
        {
            DrawOneByOne(instances, i, end, channels, wanted, inverseScale);
            i = end;
            continue;
        }
        // The number of the fence that InsertFence places after the batch. Taking it early lets
        // each mesh be marked while its data is handed over; no other fence may be inserted in
        // between.
        const uint32_t fence = device.GetNextFence();
        device.BeginDynamicBatching(channels, first.channels, vertexTotal, indexTotal, topology);
        for (size_t k = i; k < end; ++k)
        {
            const BatchItem item = ResolveItem(instances[k], wanted);
            // The first entry's channels are requested from every mesh, so all vertices land in
            // the shared buffer with one layout. The run check made sure each mesh has the same
            // set.
            const VertexBufferData vertices = item.mesh->GetVertexBufferData(first.channels);
            const IndexBufferData indices = item.mesh->GetIndexBufferData();
            item.mesh->SetBatchFence(fence);
            device.DynamicBatchMesh(instances[k].xform, vertices, item.submesh->firstVertex, item.submesh->vertexCount,
                                    indices.indices, item.submesh->firstByte, item.submesh->indexCount);
        }
        // The vertices now carry the objects' scale, so a uniformly scaled batch normalises its
        // normals as a non-uniformly scaled one does.
        int batchType = type;
        if (batchType & Transform::kUniformScaleTransform)
            batchType = (batchType & ~3) | Transform::kNonUniformScaleTransform;
        device.SetInverseScale(1.0f);
        device.EndDynamicBatching(batchType);
        device.InsertFence();
        i = end;
    }
}

// The scale check starts pending, so the first GetRenderMesh with a mesh looks at the transform.
MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(::kRendererMesh, label, mode), m_MeshNode(this), m_CachedMesh(nullptr), m_ScaleCheckPending(true),
      m_MeshChanged(false)
{
}

MeshRenderer::~MeshRenderer()
{
    FreeScaledMesh();
}

void MeshRenderer::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMeshBounds, &HandleMeshBounds, 0);
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMeshDelete, &HandleMeshDelete, 0);
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMesh, &HandleMeshModified, 0);
    BatchRenderer::SetBatchedDraw(::kRendererMesh, &MeshRenderer::RenderMultiple);
}

void MeshRenderer::CleanupClass()
{
    BatchRenderer::SetBatchedDraw(::kRendererMesh, nullptr);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(DeactivateOperation)
{
    RemoveFromScene();
    FreeScaledMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

// Does nothing when the reference still resolves to the cached mesh, so repeated calls are cheap.
// Otherwise both flags are raised, so that a scaled copy of the old mesh is not drawn for the new
// one.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh == m_CachedMesh)
        return;
    // Subset indices refer to the old mesh's submeshes and are dropped with it. On the first link
    // there is no old mesh, and indices the renderer already has are kept.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_ScaleCheckPending = true;
    m_MeshChanged = true;
    m_CachedMesh = mesh;
    Renderer::TransformChanged();
    // The node leaves the old mesh's user list before it joins the new one, so the old mesh no
    // longer counts this renderer as a user.
    m_MeshNode.Clear();
    if (mesh != nullptr)
        mesh->GetUserList().AddUser(m_MeshNode);
}

void MeshRenderer::FreeScaledMesh()
{
    if (!m_ScaledMeshCache)
        return;
    // The cache holds a plain pointer, so resetting it alone would leak the mesh object.
    DestroySingleObject(m_ScaledMeshCache->mesh);
    m_ScaledMeshCache.reset();
}

// Works lazily: the transform is examined only when a check is pending. With a scale of (2,1,1)
// the copy is built and returned; after a change to (2,2,2) the copy is freed and the cached mesh
// is drawn directly.
Mesh* MeshRenderer::GetRenderMesh()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // Renderers with subset indices skip the scale check, and the flag stays raised, so the check
    // still happens if the indices are cleared later.
    if (!m_ScaleCheckPending || !m_SubsetIndices.empty())
        return m_ScaledMeshCache ? m_ScaledMeshCache->mesh : m_CachedMesh;
    m_ScaleCheckPending = false;

    Transform* transform = QueryComponent<Transform>();
    Matrix4x4f unscaled, scaleMatrix;
    float uniformScale = 1.0f;
    const int type =
        transform != nullptr ? transform->CalculateTransformMatrixDisableNonUniformScale(unscaled, scaleMatrix, uniformScale) : 0;
    if ((type & Transform::kNonUniformScaleTransform) == 0 || m_CachedMesh->GetVertexCount() == 0)
    {
        FreeScaledMesh();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    // The copy is reused only if the source mesh is unchanged and the scale matches within 1e-5;
    // either difference alone calls for a refill.
    if (m_ScaledMeshCache && !m_MeshChanged && CompareApproximately(m_ScaledMeshCache->scaleMatrix, scaleMatrix, 1e-5f))
        return m_ScaledMeshCache->mesh;
    // The mesh object is made once and then refilled by CopyTransformed on later changes, which
    // avoids producing a new object for each new scale.
    if (!m_ScaledMeshCache)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        copy->Reset();
        copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        copy->SetHideFlags(13);
        m_ScaledMeshCache.reset(new ScaledMeshCache{scaleMatrix, copy});
    }
    m_ScaledMeshCache->scaleMatrix = scaleMatrix;
    m_MeshChanged = false;
    m_ScaledMeshCache->mesh->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return m_ScaledMeshCache->mesh;
}

// Takes the bounds from the cached mesh, not the scaled copy. With subset indices only the
// submeshes of this renderer's materials count, so a part of a combined mesh does not get the
// bounds of the whole.
void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        local = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (m_SubsetIndices.empty())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    if (GetMaterialCount() == 1)
    {
        const SubMesh* submesh = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(0));
        local = submesh != nullptr ? submesh->localAABB : AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    MinMaxAABB bounds;
    for (int i = 0; i < GetMaterialCount(); ++i)
        if (const SubMesh* submesh = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(i)))
            bounds = MergeMinMaxAABB(bounds, MinMaxAABB(submesh->localAABB));
    // The merged bounds are still invalid if no submesh was found; a zero box then stands in.
    local = bounds.IsValid() ? AABB(bounds) : AABB(Vector3f::zero, Vector3f::zero);
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetRenderMesh();
    if (mesh == nullptr)
        return;
    // Custom properties go to the device before the draw that is to use them.
    if (const CustomPropertyBlock* properties = GetCustomProperties())
        GetGfxDevice().SetMaterialProperties(*properties);
    DrawMeshSubmesh(channels, *mesh, subsetIndex < 0 ? 0 : static_cast<size_t>(subsetIndex));
}

// Renderers that share a combined mesh return the same ID, which is how RenderMultiple recognises
// neighbours for a static batch.
int MeshRenderer::GetStaticBatchHandle() const
{
    if (m_SubsetIndices.empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

void MeshRenderer::TransformChangedMessage(int changeMask)
{
    // Moving or rotating does not alter the scaled copy, so only a scale change asks for a new
    // check.
    if (changeMask & Transform::kScaleChanged)
        m_ScaleCheckPending = true;
    Renderer::TransformChanged();
}

void MeshRenderer::OnMeshBoundsChanged()
{
    Renderer::TransformChanged();
}

void MeshRenderer::OnMeshDeleted()
{
    // The pointer is cleared at once so that no later draw touches the deleted mesh; GetRenderMesh
    // returns null from here until a mesh is linked again.
    m_CachedMesh = nullptr;
    Renderer::TransformChanged();
}

void MeshRenderer::OnMeshModified()
{
    // Both flags are needed: the pending check makes GetRenderMesh look again, and the changed
    // flag makes it refill the copy although the scale matrix still matches.
    m_MeshChanged = true;
    m_ScaleCheckPending = true;
    Renderer::TransformChanged();
}

MeshRenderer* FindExactMeshRenderer(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        // Comparing class IDs rather than casting first passes over components of derived classes.
        if (component.GetClassIDVirtual() == MeshRenderer::GetClassIDStatic())
            return dynamic_cast<MeshRenderer*>(&component);
    }
    return nullptr;
}
