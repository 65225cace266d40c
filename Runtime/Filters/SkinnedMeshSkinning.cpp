// The skinned renderer's skinning: preparing one job (skin matrices, influences, the renderer's
// own vertex buffer), the per-frame batch over every active renderer, the skin on demand at draw
// time, drawing, and baking the pose into another mesh.
#include "Runtime/Filters/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/CustomPropertyBlock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SkinJob.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// Stream 0 of a skinned mesh may hold positions, normals and tangents only.
const uint32_t kSkinnedStreamChannels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTangent;
// Job records of a batch below this size live on the stack.
const size_t kStackJobBytes = 2000;

// Plain pointers that own nothing, in skinning order. UpdateAllSkinnedMeshes refills the array on
// each call, and UploadClothVertices walks it afterwards.
dynamic_array<SkinnedMeshRenderer*>& LastBatch()
{
    static dynamic_array<SkinnedMeshRenderer*> batch(kMemDynamicArray);
    return batch;
}

bool IsFloatChannel(const VertexData& data, int channel)
{
    // An absent channel passes, because the kernels are told through hasNormals and hasTangents
    // not to read it.
    return !data.HasChannel(channel) || data.GetChannel(channel).format == kChannelFormatFloat;
}

// Scratch records for one batch: on the stack when small, else temporary memory.
class SkinJobScratch
{
public:
    explicit SkinJobScratch(size_t count)
    {
        // The stack array holds kStackJobBytes / sizeof(SkinJob) whole records, so any count whose
        // total is below the limit fits in it. The records are left uninitialised, and the batch
        // loop zeroes each one before use.
        if (count * sizeof(SkinJob) < kStackJobBytes)
            m_Jobs = m_Stack;
        else
            m_Jobs = m_Heap = static_cast<SkinJob*>(MIREL_MALLOC(kMemTempAlloc, count * sizeof(SkinJob)));
    }
    ~SkinJobScratch()
    {
        // m_Heap is set only when memory was allocated, so the stack case frees nothing.
        if (m_Heap != nullptr)
            MIREL_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would free the same heap block twice, or point into the other object's stack array.
    SkinJobScratch(const SkinJobScratch&) = delete;
    SkinJobScratch& operator=(const SkinJobScratch&) = delete;
    SkinJob& operator[](size_t index) { return m_Jobs[index]; }

private:
    alignas(16) SkinJob m_Stack[kStackJobBytes / sizeof(SkinJob)];
    SkinJob* m_Jobs = nullptr;
    SkinJob* m_Heap = nullptr;
};
} // namespace

void SkinnedMeshRenderer::CleanupClass()
{
    // The swap releases the array's storage at class cleanup instead of leaving it to the
    // destruction of static objects.
    dynamic_array<SkinnedMeshRenderer*> none(kMemDynamicArray);
    LastBatch().swap(none);
}

const dynamic_array<SkinnedMeshRenderer*>& SkinnedMeshRenderer::GetLastBatch()
{
    return LastBatch();
}

// Expects job.boneMatrices to have room for every bone and the mesh to have one bind pose per
// bone. PrepareSkin ensures both before calling.
bool SkinnedMeshRenderer::CalculateSkinMatrices(SkinJob& job, const Matrix4x4f& base)
{
    const Mesh::MatrixContainer& bindPoses = m_CachedMesh->GetBindposes();
    bool anyBone = false;
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        Transform* bone = m_Bones[i].Get();
        // A missing bone leaves its vertices at base x bind pose.
        if (bone != nullptr)
        {
            // Read from right to left: the bind pose takes a vertex from mesh space to bone space,
            // the bone takes it to the world, and base takes it to the frame the renderer draws
            // in.
            job.boneMatrices[i] = base * bone->GetLocalToWorldMatrix() * bindPoses[i];
            anyBone = true;
        }
        else
            job.boneMatrices[i] = base * bindPoses[i];
    }
    return anyBone;
}

// The job must arrive zeroed, since fields such as boneCount and boneMatrices are filled only for
// a mesh with bones and weights. Once the matrices are allocated, each failing exit releases them,
// so the caller cleans up only after success.
bool SkinnedMeshRenderer::PrepareSkin(SkinJob& job, uint32_t channelRequest, int flags)
{
    // Cleared at the start, so the request counts as handled even when preparation fails further
    // down.
    m_SkinRequested = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || !mesh->HasVertexData())
        return false;

    // A mesh without bone weights (blend shapes only) is copied unchanged whatever the bone list.
    const bool hasWeights = !mesh->GetBoneWeights().empty();
    const int boneCount = static_cast<int>(m_Bones.size());
    // Too few bind poses would be read out of range in CalculateSkinMatrices, and a bone index
    // outside 0 to boneCount - 1 would make the kernels read outside the matrices.
    if (boneCount > 0 && hasWeights &&
        (boneCount != static_cast<int>(mesh->GetBindposes().size()) || mesh->GetMaxBoneIndex() >= boneCount ||
         mesh->GetMinBoneIndex() < 0))
    {
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.", GetInstanceID());
        return false;
    }

    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    // The kernels read stream 0 as packed 32-bit floats: anything else would be misread or read
    // past the influences, so such a mesh is not skinned.
    if ((stream.channelMask & ~kSkinnedStreamChannels) != 0)
    {
        ErrorString(Format("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %lx",
                           static_cast<unsigned long>(stream.channelMask)));
        return false;
    }
    if (!IsFloatChannel(vertices, kChannelNormal) || !IsFloatChannel(vertices, kChannelTangent))
    {
        ErrorStringObject("SkinnedMeshRenderer: the mesh's skinned stream is not stored as 32-bit floats; it is not skinned.",
                          GetInstanceID());
        return false;
    }

    job.bonesPerVertex = GetBonesPerVertex();
    job.vertexCount = static_cast<int>(mesh->GetVertexCount());
    if (boneCount > 0 && hasWeights)
    {
        Transform* root = GetRootTransform();
        if (root == nullptr)
            return false;
        Matrix4x4f base;
        // The cloth pass uses this form: vertices keep world orientation and are only shifted so
        // that the root's position becomes the origin.
        if (flags & kSkinRootTranslationOnly)
            base.SetTranslate(-root->GetPosition());
        else
            base = root->GetWorldToLocalMatrixNoScale();
        job.boneCount = boneCount;
        AllocateBoneMatrices(job, boneCount);
        job.influences = mesh->GetSkinInfluence(job.bonesPerVertex);
        // Either no bone could be resolved or the mesh gave no influences for this bone count. The
        // job could not run, so its matrices go back at once.
        if (!CalculateSkinMatrices(job, base) || job.influences == nullptr)
        {
            ReleaseBoneMatrices(job);
            return false;
        }
    }

    // The renderer's own buffer, with stream 0 rewritten every frame.
    bool justDeleted = false;
    // Stream 0 is rewritten with each skin, so a buffer in any other mode is dropped and made anew
    // as dynamic.
    if (m_VBO != nullptr && m_VBO->GetVertexStreamMode(0) != kStreamModeDynamic)
    {
        DeleteVertexBuffer();
        justDeleted = true;
    }
    // A buffer deleted just above is replaced even under kSkinNoVertexBuffer, so that a bake does
    // not leave the renderer without the one it had.
    if ((m_VBO == nullptr && (flags & kSkinNoVertexBuffer) == 0) || justDeleted)
    {
        m_VBO = GetGfxDevice().CreateVBO();
        if (m_VBO != nullptr)
        {
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
            m_VBO->SetIndicesDynamic(false);
        }
        // A new buffer is empty, so indices and all vertex streams have to be uploaded before the
        // first draw.
        m_MeshDataChanged = true;
    }
    const bool ownedForUpload = (flags & kSkinNoVertexBuffer) == 0 || justDeleted;
    // Creation can fail. That ends the skin only when the job would write into the buffer, not
    // when the output goes to memory.
    if (m_VBO == nullptr && (flags & (kSkinNoVertexBuffer | kSkinMemoryOutput)) == 0)
    {
        ReleaseBoneMatrices(job);
        return false;
    }

    mesh->EnsureColorChannel(channelRequest);
    const uint32_t available = mesh->GetAvailableChannels();
    // A different channel set changes the vertex layout, so the buffer's contents no longer match
    // and need a full upload.
    if (available != m_BufferChannels)
        m_MeshDataChanged = true;
    m_BufferChannels = available;

    // Re-read: adding a colour channel may have moved the vertex data.
    const StreamInfo& skinnedStream = mesh->GetVertexData().GetStream(0);
    job.source = mesh->GetVertexData().GetDataPtr() + skinnedStream.offset;
    job.sourceStride = skinnedStream.stride;
    job.targetStride = skinnedStream.stride;

    // The upload also brings over the streams that skinning does not write. The flag is cleared
    // only here, so a bake that skips the upload leaves it pending for the next draw.
    if (ownedForUpload && m_VBO != nullptr && (m_MeshDataChanged || m_VBO->IsVertexBufferLost()))
    {
        mesh->CopyToVBO(m_BufferChannels, *m_VBO);
        m_MeshDataChanged = false;
    }

    const VertexData& layout = mesh->GetVertexData();
    job.hasNormals = layout.HasChannel(kChannelNormal);
    // Offset 0 here only fills the field. hasNormals and hasTangents tell whether the offsets mean
    // anything.
    job.normalOffset = job.hasNormals ? layout.GetChannel(kChannelNormal).offset : 0;
    job.hasTangents = layout.HasChannel(kChannelTangent);
    job.tangentOffset = job.hasTangents ? layout.GetChannel(kChannelTangent).offset : 0;
    job.passThroughOffset = 0;
    job.passThroughSize = 0;

    if (flags & kSkinMemoryOutput)
    {
        // With positions, normals and tangents as floats the stride is 12 + 12 + 16 = 40 bytes, so
        // 1000 vertices need 40000. The array grows but does not shrink, so it can be larger than
        // the current mesh needs.
        const size_t bytes = size_t(job.targetStride) * size_t(job.vertexCount);
        if (m_MemoryOutput.size() < bytes)
            m_MemoryOutput.resize(bytes);
        job.target = m_MemoryOutput.data();
    }
    return true;
}

void SkinnedMeshRenderer::QueueSkin(SkinJob& job, uint32_t fence, int flags)
{
    // The mesh is marked with the fence that ends this batch before the job is queued, so code
    // about to change its vertices can wait through WaitOnBatchFence.
    m_CachedMesh->SetBatchFence(fence);
    GetGfxDevice().SkinMesh(job, (flags & kSkinMemoryOutput) != 0 ? nullptr : m_VBO);
}

bool SkinnedMeshRenderer::SkinImmediately(uint32_t channelRequest)
{
    GfxDevice& device = GetGfxDevice();
    // The fence number is taken before the job is queued and inserted after EndSkinning. QueueSkin
    // needs it early to mark the mesh.
    const uint32_t fence = device.GetNextFence();
    device.BeginSkinning(1);
    SkinJob job;
    std::memset(&job, 0, sizeof(job));
    const bool prepared = PrepareSkin(job, channelRequest, 0);
    if (prepared)
        QueueSkin(job, fence, 0);
    // Runs even when preparation failed, because BeginSkinning has already opened the batch and
    // must be matched.
    device.EndSkinning();
    device.InsertFence();
    return prepared;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool ordinaryPass)
{
    dynamic_array<SkinnedMeshRenderer*>& batch = LastBatch();
    {
        // Emptied before the early returns below, so GetLastBatch never reports an older batch
        // after a call that skinned nothing.
        dynamic_array<SkinnedMeshRenderer*> none(kMemDynamicArray);
        batch.swap(none);
    }
    batch.reserve(8);
    if (!IsGfxDeviceValid())
        return;

    List<ListNode<SkinnedMeshRenderer>>& active = ActiveList();
    const size_t activeCount = active.size_slow();
    if (activeCount == 0)
        return;
    // Sized for the whole active list, which is an upper bound, as some renderers may be skipped
    // or fail to prepare.
    SkinJobScratch jobs(activeCount);
    const int flags = ordinaryPass ? 0 : kSkinMemoryOutput | kSkinRootTranslationOnly;
    for (ListNode<SkinnedMeshRenderer>& node : active)
    {
        SkinnedMeshRenderer& renderer = *node.GetData();
        const bool clothPass = renderer.m_Cloth != nullptr && IsWorldPlaying();
        // Equality means the wrong pass: a cloth renderer in the ordinary pass (true, true) or one
        // without cloth in the cloth pass (false, false). Outside play, every renderer belongs to
        // the ordinary pass.
        if (clothPass == ordinaryPass)
            continue;
        // The slot follows the number of successes, so a failed renderer's record is zeroed and
        // reused by the next, and jobs[i] stays paired with batch[i].
        SkinJob& job = jobs[batch.size()];
        std::memset(&job, 0, sizeof(job));
        // Asks for the channels of the renderer's last skin, which is 0 before its first one. A
        // draw that needs others passes its own request through SkinImmediately.
        if (renderer.PrepareSkin(job, renderer.m_BufferChannels, flags))
            batch.push_back(&renderer);
    }
    if (batch.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const uint32_t fence = device.GetNextFence();
    device.BeginSkinning(static_cast<int>(batch.size()));
    for (size_t i = 0; i < batch.size(); ++i)
        batch[i]->QueueSkin(jobs[i], fence, flags);
    device.EndSkinning();
    device.InsertFence();
    // The cloth hand-over goes to the physics module's cloth, which this system does not have.
}

void SkinnedMeshRenderer::UploadClothVertices()
{
    for (SkinnedMeshRenderer* renderer : LastBatch())
    {
        if (renderer->m_MemoryOutput.empty() || renderer->m_VBO == nullptr)
            continue;
        VertexStreamData stream;
        if (!renderer->m_VBO->MapVertexStream(stream, 0))
            continue;
        // The memory output may be larger than the mapped stream, so the smaller size limits the
        // copy.
        const size_t bytes = std::min(renderer->m_MemoryOutput.size(), size_t(stream.stride) * size_t(stream.vertexCount));
        std::memcpy(stream.buffer, renderer->m_MemoryOutput.data(), bytes);
        renderer->m_VBO->UnmapVertexStream(0);
    }
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    // Without weights or shapes there is nothing to deform, so the mesh is refused with an error
    // rather than drawn undeformed.
    if (mesh->GetBoneWeights().empty() && mesh->GetBlendShapes().empty())
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", GetInstanceID());
        return;
    }
    uint32_t request = channels.GetSourceMask();
    if (m_Cloth != nullptr)
        request |= kChannelMaskNormal;
    // Normally the frame's batch has already filled the buffer and this is skipped. It runs for a
    // renderer that has just become visible, changed mesh data, or a missing or lost buffer. If
    // skinning fails, nothing is drawn.
    if (m_SkinRequested || m_MeshDataChanged || m_VBO == nullptr || m_VBO->IsVertexBufferLost())
        if (!SkinImmediately(request))
            return;
    if (m_VBO == nullptr)
        return;
    if (const CustomPropertyBlock* properties = GetCustomProperties())
        GetGfxDevice().SetMaterialProperties(*properties);
    DrawVBOSubmesh(*m_VBO, *mesh, channels, subsetIndex < 0 ? 0 : static_cast<size_t>(subsetIndex));
}

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* source = m_CachedMesh;
    // Baking a mesh into itself would resize and overwrite the vertices while they are still being
    // read as the source.
    if (source == nullptr || source == &target)
        return;
    // The bake is in the frame of the renderer's own Transform.
    const PPtr<Transform> savedRoot = m_RootBone;
    // With the root bone cleared, GetRootTransform falls back to the renderer's own Transform. The
    // saved root is put back on both paths at the end.
    m_RootBone = PPtr<Transform>();
    SkinJob job;
    std::memset(&job, 0, sizeof(job));
    if (PrepareSkin(job, source->GetAvailableChannels(), kSkinNoVertexBuffer))
    {
        const VertexData& from = source->GetVertexData();
        // A skinning job already queued may still be reading the target's vertices, so it has to
        // finish before they are resized.
        target.WaitOnBatchFence();
        // The baked vertices are already posed. Keeping weights would let the target be deformed a
        // second time.
        target.SetBoneWeights(nullptr, 0);
        // The target takes the source's stream masks and formats, so the stride and offsets
        // PrepareSkin stored in the job also fit the destination.
        target.ResizeVertices(source->GetVertexCount(), source->GetAvailableChannels(), from.GetStreamMasks(),
                              from.GetChannelFormats());
        VertexData& to = target.GetVertexDataForWriting();
        job.target = to.GetDataPtr() + to.GetStream(0).offset;
        RunSkinJob(job);
        ReleaseBoneMatrices(job);
        // The job writes stream 0 only. Channels stored in other streams are copied across
        // unchanged.
        const uint32_t otherChannels = source->GetAvailableChannels() & ~from.GetStream(0).channelMask;
        if (otherChannels != 0)
            CopyVertexDataChannels(source->GetVertexCount(), otherChannels, from, to);
        target.AssignIndicesAndSubMeshes(source->GetIndexBuffer(), source->GetSubMeshes());
        target.SetChannelsDirty(source->GetAvailableChannels(), true);

        Transform* own = QueryComponent<Transform>();
        MinMaxAABB bounds;
        // Uses the same scale-free frame as the baked vertices. When no bone box is usable,
        // SetBounds is not called.
        if (own != nullptr && CalculateBoneWorldBounds(own->GetWorldToLocalMatrixNoScale(), bounds))
            target.SetBounds(AABB(bounds));
    }
    else
        ReleaseBoneMatrices(job);
    m_RootBone = savedRoot;
}
