/*
 * Owns a mesh's vertices, indices, submeshes, skin and blend shapes, and keeps what is derived
 * from them in step: skin caches, collision meshes and the device buffer. Changes follow one
 * pattern: wait on the batch fence, replace the data, then drop caches or mark channels dirty,
 * which also notifies the users. Awake converts the vertices to the wanted layout, fills the
 * device buffer and may then give up the CPU copy. ValidateLoadedData empties a mesh whose parts
 * do not fit together, so that later code can index without checks.
 */
#include "Runtime/Filters/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/UserListMessage.h"
#include "Runtime/Filters/MeshDeviceCalls.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/Word.h"

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_MeshCompression(0), m_StreamCompression(0), m_IsReadable(true),
      m_KeepVertices(false), m_KeepIndices(false), m_MeshUsageFlags(0), m_IndexBuffer(kMemVertexData),
      m_SubMeshes(kMemGeometry), m_BindPose(kMemGeometry), m_Skin(kMemGeometry), m_CachedBonesAABB(kMemGeometry),
      m_CachedSkin2(kMemGeometry), m_CachedSkin1(kMemGeometry), m_MaxBoneIndex(-1), m_MinBoneIndex(0), m_Users(this),
      m_BatchFence(0), m_FencePending(false), m_OwnerID(0), m_VBO(nullptr), m_VBOChannels(0), m_VerticesDirty(true),
      m_IndicesDirty(true), m_IsDynamic(false)
{
    // A mesh starts with one empty submesh, the same state ValidateLoadedData returns a refused
    // mesh to.
    m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    // Runs before the user lists are cleared, because it sends the deletion messages through them.
    MainThreadCleanup();
    m_Users.Clear();
    m_IntermediateUsers.clear();
}

void Mesh::Reset()
{
    Super::Reset();
}

// Counts elements in use, not reserved capacity: 100 indices add 200 bytes. Bind poses, blend
// shapes, the skin caches and the device buffer are not included.
size_t Mesh::GetRuntimeMemorySize() const
{
    return sizeof(Mesh) + m_VertexData.GetDataSize() + m_IndexBuffer.size() * sizeof(uint16_t) +
           m_Skin.size() * sizeof(BoneInfluence) + m_SubMeshes.size() * sizeof(SubMesh);
}

// The answer changes as soon as a skin or blend shapes are added or removed, so set those before
// laying out vertices with it.
VertexStreamsLayout Mesh::GetStreamAssignment() const
{
    return m_Skin.empty() && m_Shapes.empty() ? kVertexStreamsDefault : kVertexStreamsSkinnedHotColdSplit;
}

VertexChannelFormats Mesh::GetFormatSet() const
{
    // The stream compression setting has an effect only on a ready device that reads half floats;
    // otherwise the default formats are used.
    if (!IsMeshDeviceReady() || !GetMeshDeviceCalls().hasHalfFloatVertices())
        return kVertexChannelsDefault;
    VertexChannelFormats formats = GetVertexChannelFormatSet(m_StreamCompression);
    // The skinning kernels read positions, normals and tangents as 32-bit floats: a skinned mesh
    // keeps its skinned stream uncompressed.
    if (GetStreamAssignment().channelMasks[0] != kVertexStreamsDefault.channelMasks[0])
    {
        formats.channels[kChannelNormal] = kVertexChannelsDefault.channels[kChannelNormal];
        formats.channels[kChannelTangent] = kVertexChannelsDefault.channels[kChannelTangent];
    }
    return formats;
}

int Mesh::GetPrimitiveCount() const
{
    int count = 0;
    // The leading :: reaches the free function, which this method's own name would hide.
    for (const SubMesh& submesh : m_SubMeshes)
        count += ::GetPrimitiveCount(int(submesh.indexCount), submesh.topology);
    return count;
}

// Null when there are no indices, which is also the case after awake has freed them, or when the
// submesh does not exist. A firstByte of 12 points at the seventh index. The pointer lasts until
// the index buffer is reassigned.
const uint16_t* Mesh::GetSubMeshBuffer16(size_t index) const
{
    if (m_IndexBuffer.empty() || index >= m_SubMeshes.size())
        return nullptr;
    return m_IndexBuffer.data() + m_SubMeshes[index].firstByte / 2;
}

// Needed whenever m_Skin changes, as the caches are otherwise refilled only when found empty.
// Resetting the maximum to -1 is enough for the minimum too, since both are computed together.
void Mesh::DropSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Cooks from the loaded vertices and indices ahead of AwakeFromLoad, which turns the resulting
    // streams into kit meshes.
    m_CollisionMesh.PreCook(*this, m_MeshUsageFlags);
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    DropSkinCaches();
    m_CollisionMesh.AwakeFromLoad(int(mode));
    // Data stored with another assignment or format set is converted here.
    FormatVertices(GetVertexCount(), GetAvailableChannels());

    // Skinned meshes stop here: no buffer is filled and their CPU data is kept, even when the mesh
    // is not readable.
    if (!m_Skin.empty() || !IsMeshDeviceReady())
        return;
    const MeshDeviceCalls& device = GetMeshDeviceCalls();
    uint32_t channels = GetAvailableChannels();
    // A mesh that gives up its CPU copy cannot add white colours later: add them before it goes.
    if (!m_IsReadable && !m_KeepVertices)
        channels |= kChannelMaskColor;
    device.updateBuffer(*this, channels);
    // Without a buffer the CPU copy is the only one left, so it is kept even for an unreadable
    // mesh.
    if (m_IsReadable || !m_VBO)
        return;
    // Some device buffers go on reading the mesh's own memory; for those, or when the keep flag is
    // set, the vertices have to stay.
    if (!m_KeepVertices && !device.bufferReadsMeshVertices(*m_VBO))
        m_VertexData.FreeData();
    if (!m_KeepIndices && !device.bufferReadsMeshIndices(*m_VBO))
    {
        // Swapping with a fresh container hands the storage to the local, which frees it on
        // leaving the block; clear() may hold on to the capacity.
        IndexContainer none(kMemVertexData);
        m_IndexBuffer.swap(none);
    }
}

void Mesh::UnloadDeviceData()
{
    if (m_VBO)
    {
        // The tracking entry goes by the buffer's address, so it is removed while the buffer still
        // exists.
        UntrackExternalMemory(uintptr_t(m_VBO));
        GetMeshDeviceCalls().deleteBuffer(m_VBO);
        m_VBO = nullptr;
    }
    // A mesh that survives an unload draws again at its next request: its next buffer is filled
    // from scratch, not only when a request widens the channels.
    m_VBOChannels = 0;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}

bool Mesh::MainThreadCleanup()
{
    // Waits first, as everything below releases data that batched work may still use.
    WaitOnBatchFence();
    UserListSendMessage(m_Users, kOnDidModifyMeshDelete);
    for (auto it = m_IntermediateUsers.begin(); it != m_IntermediateUsers.end();)
    {
        MeshIntermediateUser& user = *it;
        // Steps on before the user is unlinked, since unlinking invalidates its place in the list.
        // The user is out of the list by the time it hears of the deletion.
        ++it;
        user.RemoveFromList();
        user.OnMeshDeleted();
    }
    m_CollisionMesh.Clear();
    if (m_VBO && IsMeshDeviceReady())
        UnloadDeviceData();
    else
    {
        // Reached with no buffer or no device. Without a device there is nothing to delete the
        // buffer through, so the pointer is just forgotten and the marks are reset.
        m_VBO = nullptr;
        m_VBOChannels = 0;
        m_VerticesDirty = m_IndicesDirty = true;
    }
    return true;
}

// Call before changing or freeing the mesh's data. The pending flag makes repeated calls return at
// once; without a device the flag is cleared with no wait.
void Mesh::WaitOnBatchFence()
{
    if (!m_FencePending)
        return;
    if (IsMeshDeviceReady())
        GetMeshDeviceCalls().waitOnFence(m_BatchFence);
    m_FencePending = false;
}

// Marks add up: a call can set them but does not clear one set earlier. A changedChannels of 0
// with indicesChanged true means that just the indices changed.
void Mesh::SetChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    m_VerticesDirty = m_VerticesDirty || changedChannels != 0;
    m_IndicesDirty = m_IndicesDirty || indicesChanged;
    // Collision meshes and bone boxes depend on positions and indices, so a change of colours or
    // UVs alone leaves them valid.
    if ((changedChannels & kChannelMaskVertex) || indicesChanged)
    {
        m_CollisionMesh.Invalidate();
        m_CachedBonesAABB.clear();
    }
    UserListSendMessage(m_Users, kOnDidModifyMesh);
}

void Mesh::NotifyBoundsChanged()
{
    UserListSendMessage(m_Users, kOnDidModifyMeshBounds);
    for (MeshIntermediateUser& user : m_IntermediateUsers)
        user.OnMeshBoundsChanged();
}

// The element type follows the count: BoneInfluence for 4, BoneInfluence2 for 2, a bare bone index
// for 1. Null for an unskinned mesh or another count. The reduced forms are built at first request
// and last until DropSkinCaches.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return m_Skin.data();
    case 2:
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& source = m_Skin[i];
                BoneInfluence2& target = m_CachedSkin2[i];
                // The first two slots are taken as they stand, without sorting, and scaled to add
                // up to 1: weights of 0.5 and 0.3 become 0.625 and 0.375.
                const float sum = source.weight[0] + source.weight[1];
                // Two zero weights would give non-finite vertices: the first bone takes it all.
                if (sum > 0.0f)
                {
                    target.weight[0] = source.weight[0] / sum;
                    target.weight[1] = source.weight[1] / sum;
                }
                else
                {
                    target.weight[0] = 1.0f;
                    target.weight[1] = 0.0f;
                }
                target.boneIndex[0] = source.boneIndex[0];
                target.boneIndex[1] = source.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    case 1:
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    default:
        return nullptr;
    }
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        // Starting at 0 means the maximum is never -1 once computed, so -1 can mark it as unknown.
        // An unskinned mesh gives 0 for both, and the minimum leaves 0 only for a negative index.
        // Slots with zero weight count as well.
        int largest = 0, smallest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int k = 0; k < 4; ++k)
            {
                largest = std::max(largest, int(influence.boneIndex[k]));
                smallest = std::min(smallest, int(influence.boneIndex[k]));
            }
        m_MaxBoneIndex = largest;
        m_MinBoneIndex = smallest;
    }
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    GetMaxBoneIndex();
    return m_MinBoneIndex;
}

const Mesh::AABBContainer& Mesh::GetBoneBounds()
{
    // Matching sizes mean the cache is current, which is why SetChannelsDirty and DropSkinCaches
    // clear it. Without bind poses both are empty and the empty array is returned.
    if (m_CachedBonesAABB.size() == m_BindPose.size())
        return m_CachedBonesAABB;
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize(m_BindPose.size(), MinMaxAABB());
    StrideIterator<Vector3f> position = m_VertexData.MakeChannelIterator<Vector3f>(kChannelVertex);
    // The boxes are returned in their initial state here, and having the right size they are not
    // tried again until the cache is cleared.
    if (position.IsNull() || m_Skin.size() != GetVertexCount())
        return m_CachedBonesAABB;
    for (size_t v = 0; v < m_Skin.size(); ++v)
    {
        const BoneInfluence& influence = m_Skin[v];
        for (int k = 0; k < 4; ++k)
        {
            const int bone = influence.boneIndex[k];
            // The bind pose takes the vertex from mesh space into the bone's space, so each box is
            // relative to its bone. A vertex widens the box of every bone that gives it weight.
            if (influence.weight[k] > 0.0f && bone >= 0 && size_t(bone) < m_BindPose.size())
                m_CachedBonesAABB[size_t(bone)].Encapsulate(m_BindPose[size_t(bone)].MultiplyPoint3(position[v]));
        }
    }
    return m_CachedBonesAABB;
}

namespace
{
// Copies a channel out as `components` floats per vertex, whatever its stored format; components
// the channel lacks are 0.
void ReadChannelFloats(const VertexData& data, int channel, int components, float* out)
{
    // An absent channel leaves the output untouched, not zeroed, so callers check for the channel
    // or fill the array first.
    StrideIterator<uint8_t> it = data.MakeChannelIterator<uint8_t>(channel);
    if (it.IsNull())
        return;
    const ChannelInfo& info = data.GetChannel(channel);
    const int present = std::min<int>(info.dimension, components);
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
    {
        const uint8_t* source = &it[v];
        float* target = out + size_t(v) * size_t(components);
        for (int k = 0; k < components; ++k)
        {
            float value = 0.0f;
            if (k < present)
            {
                // Copied bytewise, so the source needs no float alignment. A format other than the
                // three handled here reads as 0.
                if (info.format == kChannelFormatFloat)
                    std::memcpy(&value, source + 4 * k, 4);
                else if (info.format == kChannelFormatFloat16)
                {
                    uint16_t half;
                    std::memcpy(&half, source + 2 * k, 2);
                    value = HalfToFloat(half);
                }
                else if (info.format == kChannelFormatByte)
                    value = SignedByteToFloat(int8_t(source[k]));
            }
            target[k] = value;
        }
    }
}
}

// The vectors are plain runs of floats. Their address is taken by a cast, not through a member:
// a mesh without vertices may be handed the null data() of an empty array.
void Mesh::GetVertices(Vector3f* out) const
{
    ReadChannelFloats(m_VertexData, kChannelVertex, 3, reinterpret_cast<float*>(out));
}

void Mesh::GetNormals(Vector3f* out) const
{
    ReadChannelFloats(m_VertexData, kChannelNormal, 3, reinterpret_cast<float*>(out));
}

void Mesh::GetTangents(Vector4f* out) const
{
    ReadChannelFloats(m_VertexData, kChannelTangent, 4, reinterpret_cast<float*>(out));
}

void Mesh::GetUV(int set, Vector2f* out) const
{
    // Any set other than 0 reads the second channel.
    ReadChannelFloats(m_VertexData, set == 0 ? kChannelTexCoord0 : kChannelTexCoord1, 2, reinterpret_cast<float*>(out));
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    StrideIterator<ColorRGBA32> it = m_VertexData.MakeChannelIterator<ColorRGBA32>(kChannelColor);
    if (it.IsNull())
        return;
    for (uint32_t i = 0; i < GetVertexCount(); ++i)
        out[i] = it[i];
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    StrideIterator<ColorRGBA32> it = m_VertexData.MakeChannelIterator<ColorRGBA32>(kChannelColor);
    if (it.IsNull())
        return;
    for (uint32_t i = 0; i < GetVertexCount(); ++i)
    {
        const ColorRGBA32 c = it[i];
        // Maps 0..255 onto 0..1: 51 becomes 0.2 and 255 exactly 1.
        out[i] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

bool Mesh::ValidateLoadedData()
{
    const uint32_t vertexCount = GetVertexCount();
    const char* problem = nullptr;
    if (!m_VertexData.IsConsistent())
        problem = "its vertex data is shorter than its layout or names unknown formats";
    // Without a byte per vertex, no stored data bounds the count, and every later layout (normals
    // recalculated, a channel added) would be sized from it alone.
    if (!problem && vertexCount > 0 && m_VertexData.GetVertexSize() == 0)
        problem = "it has vertices but no vertex channels";
    // An odd byte offset would fall in the middle of a 16-bit index. The end is summed in 64 bits
    // so that a huge offset or count cannot wrap to a small number.
    for (const SubMesh& submesh : m_SubMeshes)
        if (!problem && (submesh.firstByte % 2 != 0 ||
                         uint64_t(submesh.firstByte) / 2 + submesh.indexCount > m_IndexBuffer.size()))
            problem = "a submesh reaches past the index buffer";
    // Covers the whole buffer, including indices that no submesh uses.
    if (!problem)
        for (uint16_t index : m_IndexBuffer)
            if (index >= vertexCount)
            {
                problem = "an index is not below the vertex count";
                break;
            }
    if (!problem && !m_Skin.empty() && m_Skin.size() != vertexCount)
        problem = "its bone weights do not match the vertex count";
    // The skinning kernels index the bone matrices without checks.
    if (!problem && !m_BindPose.empty())
        for (const BoneInfluence& influence : m_Skin)
            for (int k = 0; k < 4 && !problem; ++k)
                if (influence.boneIndex[k] < 0 || size_t(influence.boneIndex[k]) >= m_BindPose.size())
                    problem = "a bone index is not below the bone count";
    for (const MeshBlendShape& shape : m_Shapes)
        if (!problem && uint64_t(shape.firstVertex) + shape.vertexCount > m_ShapeVertices.size())
            problem = "a blend shape reaches past its vertices";
    for (const MeshBlendShapeVertex& vertex : m_ShapeVertices)
        if (!problem && (vertex.index < 0 || uint32_t(vertex.index) >= vertexCount))
            problem = "a blend shape vertex is not below the vertex count";
    if (!problem)
        return true;

    ErrorStringObject(Format("Mesh '%s' is refused: %s.", GetName(), problem).c_str(), GetInstanceID());
    // The swap moves the old vertex data into a local that frees it on return. With the vertices
    // gone, indices, skin and blend shapes have to go too, as each refers to vertices by number.
    VertexData empty;
    m_VertexData.Swap(empty);
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Skin.clear();
    m_Shapes.clear();
    m_ShapeVertices.clear();
    m_LocalAABB = AABB();
    DropSkinCaches();
    return false;
}

// Copies both without checking them: the caller must make sure that the indices are below the
// vertex count and the submesh ranges lie inside the buffer, as CompressedMesh::Decompress does.
void Mesh::AssignIndicesAndSubMeshes(const IndexContainer& indices, const SubMeshContainer& submeshes)
{
    WaitOnBatchFence();
    m_IndexBuffer.assign(indices.begin(), indices.end());
    m_SubMeshes.assign(submeshes.begin(), submeshes.end());
    SetChannelsDirty(0, true);
}

// Neither the number of weights nor the bone indices are checked, and no user is notified. The
// first skin also changes GetStreamAssignment, so the caller has to lay out the vertices again
// afterwards; Decompress does so with its resize.
void Mesh::AssignBoneWeightsUnchecked(const BoneInfluenceContainer& weights)
{
    WaitOnBatchFence();
    m_Skin.assign(weights.begin(), weights.end());
    DropSkinCaches();
}
