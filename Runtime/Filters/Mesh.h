// Mesh: the engine's geometry asset: vertex channels (VertexData), 16-bit indices in submeshes,
// bone weights with bind poses, blend shapes and bounds. It keeps a device vertex buffer in step
// with its data lazily and gives mesh colliders cooked collision shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Filters/CompressedMesh.h"
#include "Runtime/Filters/VertexData.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/SkinningKernels.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/UserList.h"
#include "Runtime/Utilities/dynamic_array.h"

class ChannelAssigns;
class RemapPPtrTransfer;
class VBO;

enum
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5
};

// Indices are 16-bit: a mesh holds at most this many vertices.
const uint32_t kMaxMeshVertexCount = 65535;

struct SubMesh
{
    uint32_t firstByte = 0;  // of the first index in the index storage (2 x index position)
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0;  // smallest index used
    uint32_t vertexCount = 0;  // largest - smallest + 1; 0 without indices
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    template<class V>
    void Transfer(V& transfer)
    {
        transfer.SetVersion(2);
        TransferUInt32(transfer, firstByte, "firstByte");
        TransferUInt32(transfer, indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        TransferUInt32(transfer, firstVertex, "firstVertex");
        TransferUInt32(transfer, vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

struct BoneInfluence
{
    enum { kMinimumStreamSize = 32 };
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class V>
    void Transfer(V& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndices[i]);
    }
};

struct MeshBlendShape
{
    std::string name;
    uint32_t firstVertex = 0;  // first entry in the shape vertices
    uint32_t vertexCount = 0;
    Vector3f aabbMinDelta;
    Vector3f aabbMaxDelta;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class V>
    void Transfer(V& transfer)
    {
        transfer.Transfer(name, "name");
        TransferUInt32(transfer, firstVertex, "firstVertex");
        TransferUInt32(transfer, vertexCount, "vertexCount");
        transfer.Transfer(aabbMinDelta, "aabbMinDelta", 0x200000);
        transfer.Transfer(aabbMaxDelta, "aabbMaxDelta", 0x200000);
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

struct MeshBlendShapeVertex
{
    enum { kMinimumStreamSize = 40 };
    Vector3f vertex, normal, tangent;  // deltas
    int32_t index = 0;                 // the vertex they apply to

    static const char* GetTypeString() { return "MeshBlendShapeVertex"; }
    template<class V>
    void Transfer(V& transfer)
    {
        transfer.Transfer(vertex, "vertex", 0x200000);
        transfer.Transfer(normal, "normal", 0x200000);
        transfer.Transfer(tangent, "tangent", 0x200000);
        transfer.Transfer(index, "index");
    }
};

// A one-frame draw record of the rendering subsystem that points to a mesh; the mesh tells it when
// it goes away or its bounds change.
class MeshIntermediateUser : public ListElement
{
public:
    virtual ~MeshIntermediateUser() { RemoveFromList(); }
    virtual void OnMeshDeleted() = 0;
    virtual void OnMeshBoundsChanged() {}
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef dynamic_array<uint16_t> IndexContainer;
    typedef dynamic_array<SubMesh> SubMeshContainer;
    typedef dynamic_array<BoneInfluence> BoneInfluenceContainer;
    typedef dynamic_array<Matrix4x4f> MatrixContainer;
    typedef dynamic_array<MinMaxAABB> AABBContainer;

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    // Unload data: users are told, the device buffer and the collision meshes go; the CPU data stays.
    bool MainThreadCleanup() override;
    bool IsSkippedByGarbageCollection() const override { return true; }
    size_t GetRuntimeMemorySize() const override;

    // Accessors.
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_SubMeshes[index]; }
    const SubMeshContainer& GetSubMeshes() const { return m_SubMeshes; }
    // The submesh's first index, or null when the index storage is empty.
    const uint16_t* GetSubMeshBuffer16(size_t index) const;
    const IndexContainer& GetIndexBuffer() const { return m_IndexBuffer; }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexDataForWriting() { return m_VertexData; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = uint8_t(level); }
    int GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(int compression) { m_StreamCompression = uint8_t(compression); }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    const MatrixContainer& GetBindposes() const { return m_BindPose; }
    const BoneInfluenceContainer& GetBoneWeights() const { return m_Skin; }
    const std::vector<MeshBlendShape>& GetBlendShapes() const { return m_Shapes; }
    const std::vector<MeshBlendShapeVertex>& GetBlendShapeVertices() const { return m_ShapeVertices; }
    std::vector<MeshBlendShape>& GetBlendShapesForWriting() { return m_Shapes; }
    std::vector<MeshBlendShapeVertex>& GetBlendShapeVerticesForWriting() { return m_ShapeVertices; }
    bool HasVertexData() const { return m_VertexData.GetDataPtr() != nullptr; }
    int GetOwnerID() const { return m_OwnerID; }
    void SetOwnerID(int id) { m_OwnerID = id; }

    VertexStreamsLayout GetStreamAssignment() const;
    VertexChannelFormats GetFormatSet() const;
    int GetPrimitiveCount() const;

    // Derived caches for skinning.
    const void* GetSkinInfluence(int bonesPerVertex);
    int GetMaxBoneIndex();
    // The smallest bone index the influences use (0 without bone weights); below 0 only in bad data.
    int GetMinBoneIndex();
    const AABBContainer& GetBoneBounds();
    bool HasSkinCaches() const { return !m_CachedSkin2.empty() || !m_CachedSkin1.empty() || m_MaxBoneIndex != -1; }
    bool HasBoneBoundsCache() const { return !m_CachedBonesAABB.empty(); }

    // Vertex readers.
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetTangents(Vector4f* out) const;
    void GetUV(int set, Vector2f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;

    // Editing (main thread). Every change waits on the batch fence, marks what changed dirty and
    // tells the users.
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUV(int set, const Vector2f* uv, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    void GetAllTriangles(std::vector<uint32_t>& out) const;
    void GetSubMeshTriangles(std::vector<uint32_t>& out, size_t submesh) const;
    void GetIndices(std::vector<uint32_t>& out, size_t submesh) const;
    bool SetIndices(const uint16_t* indices, size_t count, size_t submesh, int topology);
    bool SetIndices(const uint32_t* indices, size_t count, size_t submesh, int topology);
    bool SetTriangles(const uint32_t* indices, size_t count, size_t submesh, int topology)
    {
        return SetIndices(indices, count, submesh, topology);
    }
    void SetSubMeshCount(size_t count);
    void Clear(bool keepVertexLayout);
    void RecalculateBounds();
    void SetBounds(const AABB& bounds);
    void RecalculateNormals();
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindposes(const Matrix4x4f* matrices, size_t count);
    void MarkDynamic() { m_IsDynamic = true; }
    bool IsDynamic() const { return m_IsDynamic; }
    uint32_t ResizeVertices(uint32_t count, uint32_t channels, const VertexStreamsLayout& streams,
                            const VertexChannelFormats& formats);
    uint32_t FormatVertices(uint32_t count, uint32_t channels);
    void ApplyVertexLayout() { FormatVertices(GetVertexCount(), GetAvailableChannels()); }
    void EnsureColorChannel(uint32_t wantedChannels);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // Replaces the index storage and submesh list at once (compression, combining, the builder);
    // marks indices changed.
    void AssignIndicesAndSubMeshes(const IndexContainer& indices, const SubMeshContainer& submeshes);
    void AssignBoneWeightsUnchecked(const BoneInfluenceContainer& weights);

    void WaitOnBatchFence();
    void SetBatchFence(uint32_t fence)
    {
        m_BatchFence = fence;
        m_FencePending = true;
    }
    void SetChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    void NotifyBoundsChanged();
    void InitChannelsToDefault(uint32_t begin, uint32_t count, uint32_t channels);

    // The device buffer.
    VBO* GetUpdatedVBO(uint32_t wantedChannels);
    void UpdateVBO(uint32_t wantedChannels);
    VertexBufferData GetVertexBufferData(uint32_t channels);
    IndexBufferData GetIndexBufferData() const;
    uint32_t GetIndexTopologyMask() const;
    bool CopyToVBO(uint32_t channels, VBO& target);
    VBO* GetSharedVBO() const { return m_VBO; }
    uint32_t GetVBOChannels() const { return m_VBOChannels; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    // Collision shapes shared by the unscaled mesh colliders; created on first use, may be null.
    NxTriangleMesh* GetSharedTriangleMesh() { return m_CollisionMesh.GetSharedTriangleMesh(*this); }
    NxConvexMesh* GetSharedConvexMesh() { return m_CollisionMesh.GetSharedConvexMesh(*this); }
    CollisionMeshData& GetCollisionMesh() { return m_CollisionMesh; }

    // Users told by message (mesh renderers, skinned renderers, mesh colliders).
    UserList& GetUserList() { return m_Users; }
    List<MeshIntermediateUser>& GetIntermediateUsers() { return m_IntermediateUsers; }

    // Read data is outside input: false, with one error naming the mesh, when indices, submesh
    // ranges, bone weights or vertex bytes do not fit each other.
    bool ValidateLoadedData();

private:
    void UnloadDeviceData();
    void DropSkinCaches();
    void RecalculateSubMeshBounds(SubMesh& submesh) const;
    void RecalculateAllBoundsAndNotify();
    void AppendSubMeshTriangles(std::vector<uint32_t>& out, size_t submesh) const;
    template<class Index>
    bool SetIndicesImpl(const Index* indices, size_t count, size_t submesh, int topology);
    // Common frame of the channel setters: false when the setter must not touch the data.
    bool PrepareChannelWrite(int channel, size_t count, const void* data, const char* memberName);

    VertexData m_VertexData;
    uint8_t m_MeshCompression;
    uint8_t m_StreamCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    int32_t m_MeshUsageFlags;
    IndexContainer m_IndexBuffer;
    SubMeshContainer m_SubMeshes;
    MatrixContainer m_BindPose;
    std::vector<MeshBlendShape> m_Shapes;
    std::vector<MeshBlendShapeVertex> m_ShapeVertices;
    BoneInfluenceContainer m_Skin;
    AABB m_LocalAABB;

    // Not serialized.
    AABBContainer m_CachedBonesAABB;              // per bone, built on request
    dynamic_array<BoneInfluence2> m_CachedSkin2;  // two-bone form, built on request
    dynamic_array<int32_t> m_CachedSkin1;         // one-bone form, built on request
    int m_MaxBoneIndex;                           // -1: not computed
    int m_MinBoneIndex;                           // valid while m_MaxBoneIndex is
    CollisionMeshData m_CollisionMesh;
    UserList m_Users;
    List<MeshIntermediateUser> m_IntermediateUsers;
    uint32_t m_BatchFence;
    bool m_FencePending;
    int m_OwnerID;                // instance ID of the MeshFilter owning this private copy, or 0
    VBO* m_VBO;                   // owned, created through the device
    uint32_t m_VBOChannels;       // channels the buffer holds; only grows
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    bool m_IsDynamic;
};

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // A mesh refers to no other object.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_SubMeshes, "m_SubMeshes");
    transfer.Transfer(m_Shapes, "m_Shapes");
    transfer.Align();
    transfer.Transfer(m_ShapeVertices, "m_ShapeVertices");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_StreamCompression, "m_StreamCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices");
    transfer.Align();

    const bool compressed = m_MeshCompression != 0;
    // The type tree and remapping only see the shape of the fields: the plain form.
    if (!compressed || (!transfer.IsReading() && !transfer.IsWriting()))
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(m_Skin, "m_Skin");
        transfer.Transfer(m_BindPose, "m_BindPose");
        transfer.Transfer(m_VertexData, "m_VertexData");
        transfer.Align();
        CompressedMesh compressedMesh;
        transfer.Transfer(compressedMesh, "m_CompressedMesh");
    }
    else
    {
        // Stored packed: the plain fields are empty on disk (read and dropped), except the bind poses.
        IndexContainer emptyIndices(kMemVertexDataTemp);
        BoneInfluenceContainer emptySkin(kMemGeometryTemp);
        VertexData emptyVertexData;
        transfer.Transfer(emptyIndices, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(emptySkin, "m_Skin");
        transfer.Transfer(m_BindPose, "m_BindPose");
        transfer.Transfer(emptyVertexData, "m_VertexData");
        transfer.Align();
        CompressedMesh compressedMesh;
        if (transfer.IsWriting())
            compressedMesh.Compress(*this, m_MeshCompression);
        transfer.Transfer(compressedMesh, "m_CompressedMesh");
        if (transfer.IsReading())
            compressedMesh.Decompress(*this);
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    if (transfer.IsReading() && !compressed)
        ValidateLoadedData();
}
