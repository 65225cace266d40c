// The mesh's device buffer: made lazily at the first draw with indices, widened (never narrowed)
// by what draws ask for, gone when the indices go; and the submesh clamp of drawing.
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"

#include "Runtime/Filters/MeshVBO.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Vector2.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Records what a mesh hands to a buffer that is not its own.
class RecordingVBO : public VBO
{
public:
    // One recorded DrawVBO call in that call's own units: the start is a byte offset into the
    // index buffer, while the length is a count of indices.
    struct Draw
    {
        uint32_t firstByte, indexCount;
        int topology;
    };
    void UpdateVertexData(const VertexBufferData& data) override
    {
        ++vertexUploads;
        // Copied by assignment, so each upload replaces the description of the one before; the
        // tests read the channel layout from it.
        lastVertices = data;
    }
    void UpdateIndexData(const IndexBufferData& data) override
    {
        ++indexUploads;
        lastIndexCount = data.count;
    }
    void DrawVBO(const ChannelAssigns&, uint32_t firstIndexByte, uint32_t indexCount, int topology, uint32_t,
                 uint32_t) override
    {
        draws.push_back({firstIndexByte, indexCount, topology});
    }
    // Custom draws leave no entry in draws, so a test that counts entries sees DrawVBO calls
    // alone.
    void DrawCustomIndexed(const ChannelAssigns&, const uint16_t*, uint32_t, int, uint32_t, uint32_t, uint32_t) override {}
    bool MapVertexStream(VertexStreamData&, unsigned) override { return false; }
    void UnmapVertexStream(unsigned) override {}
    bool IsVertexBufferLost() const override { return false; }
    // Empty until the first vertex upload; an index upload alone does not change the answer.
    bool IsVertexBufferEmpty() const override { return vertexUploads == 0; }
    int GetRuntimeMemorySize() const override { return 0; }

    int vertexUploads = 0, indexUploads = 0, lastIndexCount = 0;
    VertexBufferData lastVertices;
    std::vector<Draw> draws;
};
} // namespace

typedef GLES20DeviceTest MeshBuffer;

TEST_F(MeshBuffer, NoIndicesNoBufferThenTheFirstDrawMakesOneAndAClearDropsIt)
{
    MeshPtr mesh = NewMesh();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    // Vertices alone are not enough: with no indices set, this draw has to pass without creating a
    // buffer.
    DrawMeshSubmesh(Reading(kChannelMaskVertex), *mesh, 0);
    EXPECT_EQ(nullptr, mesh->GetSharedVBO());

    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kMeshTopologyTriangles));
    // The request names no channels, yet positions are expected in the buffer below. The mask
    // passed in is therefore not the only thing that decides what gets uploaded.
    VBO* vbo = mesh->GetUpdatedVBO(0);
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ(uint32_t(kChannelMaskVertex), mesh->GetVBOChannels());
    EXPECT_FALSE(mesh->AreVerticesDirty() || mesh->AreIndicesDirty());

    mesh->Clear(false);
    // This request comes before the check of the shared buffer, so what is pinned down is the
    // state after the next request, not the state straight after Clear.
    EXPECT_EQ(nullptr, mesh->GetUpdatedVBO(0));
    EXPECT_EQ(nullptr, mesh->GetSharedVBO());
}

TEST_F(MeshBuffer, EachUploadReplacesTheBuffersEntryInTheDeviceMemoryRegistry)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // Capturing starts before the first upload, so the silence checked further down covers all
    // three requests.
    LogCapture log;
    VBO* vbo = mesh->GetUpdatedVBO(kChannelMaskVertex);
    ASSERT_NE(nullptr, vbo);
    const size_t first = GetTrackedExternalMemorySize(uintptr_t(vbo));
    // The registered size is the vertex data plus three 16-bit indices, 3 * 2 = 6 bytes.
    EXPECT_EQ(size_t(mesh->GetVertexData().GetDataSize()) + 3 * 2, first);
    // A wider draw uploads again into the same buffer, a frame of edits again after it.
    mesh->RecalculateNormals();
    mesh->GetUpdatedVBO(kChannelMaskVertex | kChannelMaskNormal);
    const Vector3f moved[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    mesh->SetVertices(moved, 3);
    // The registry is looked up by the buffer's address, so the size check below means something
    // only if the buffer is still the same object.
    ASSERT_EQ(vbo, mesh->GetUpdatedVBO(kChannelMaskVertex));
    EXPECT_TRUE(log.NothingLogged()) << "an upload into a known buffer is not a second registration";
    // The data size is read again here because the normals added since the first upload count
    // towards it; comparing with the first figure would be wrong.
    EXPECT_EQ(size_t(mesh->GetVertexData().GetDataSize()) + 3 * 2, GetTrackedExternalMemorySize(uintptr_t(vbo)));
    mesh->Clear(false);
    mesh->GetUpdatedVBO(0);
    // The pointer serves purely as a registry key here. The buffer was given up by the request
    // above, so it must not be dereferenced.
    EXPECT_EQ(0u, GetTrackedExternalMemorySize(uintptr_t(vbo)));
}

TEST_F(MeshBuffer, ChannelsOnlyWidenAndAMissingSecondUVSetReadsTheFirst)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    const Vector2f uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetUV(0, uv, 3);
    mesh->RecalculateNormals();
    mesh->GetUpdatedVBO(kChannelMaskVertex);
    EXPECT_EQ(uint32_t(kChannelMaskVertex), mesh->GetVBOChannels());
    mesh->GetUpdatedVBO(kChannelMaskVertex | kChannelMaskNormal);
    EXPECT_EQ(uint32_t(kChannelMaskVertex | kChannelMaskNormal), mesh->GetVBOChannels());
    mesh->GetUpdatedVBO(kChannelMaskVertex);  // a narrower draw uploads nothing and keeps the normals
    EXPECT_EQ(uint32_t(kChannelMaskVertex | kChannelMaskNormal), mesh->GetVBOChannels());

    // Only the first UV set was filled in, so the description aliases it: both UV channels get the
    // same offset, two components each, and the stream's mask names the second set as if it were
    // there.
    const VertexBufferData data = mesh->GetVertexBufferData(kChannelMaskVertex | kChannelMaskTexCoord1);
    EXPECT_EQ(data.channels[kChannelTexCoord0].offset, data.channels[kChannelTexCoord1].offset);
    EXPECT_EQ(2, data.channels[kChannelTexCoord1].dimension);
    EXPECT_NE(0u, data.streams[0].channelMask & kChannelMaskTexCoord1);
    EXPECT_EQ(0u, mesh->GetAvailableChannels() & kChannelMaskTexCoord1);  // the mesh itself is unchanged
}

TEST_F(MeshBuffer, CopyToAnotherBufferUploadsOnceAndLeavesTheMeshAlone)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    RecordingVBO target;
    // Colour is requested although the mesh has none, which makes the copy supply it. A colour
    // counts as one element, so its dimension is 1 and not 4.
    EXPECT_TRUE(mesh->CopyToVBO(kChannelMaskVertex | kChannelMaskColor, target));
    EXPECT_EQ(1, target.vertexUploads);
    EXPECT_EQ(1, target.indexUploads);
    EXPECT_EQ(3, target.lastIndexCount);
    EXPECT_EQ(1, target.lastVertices.channels[kChannelColor].dimension);  // white colours were added
    // Filling a foreign buffer does not count as the mesh's own upload: its flags stay set, so its
    // own first draw still has data to send.
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_EQ(nullptr, mesh->GetSharedVBO());
    MeshPtr empty = NewMesh();
    // With neither vertices nor indices there is nothing to copy, and the result says so.
    EXPECT_FALSE(empty->CopyToVBO(kChannelMaskVertex, target));
}

TEST_F(MeshBuffer, SubmeshIndicesPastTheEndDrawTheLastAndNoSubmeshDrawsNothing)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->SetSubMeshCount(2);
    const uint32_t line[2] = {0, 1};
    ASSERT_TRUE(mesh->SetIndices(line, 2, 1, kMeshTopologyLines));
    RecordingVBO vbo;
    const ChannelAssigns assigns = Reading(kChannelMaskVertex);
    // Submesh 5 of two is clamped to submesh 1. Its indices follow the three of the triangle, so
    // it starts at byte 3 * 2 = 6.
    DrawVBOSubmesh(vbo, *mesh, assigns, 5);
    ASSERT_EQ(1u, vbo.draws.size());
    EXPECT_EQ(6u, vbo.draws[0].firstByte);
    EXPECT_EQ(kMeshTopologyLines, vbo.draws[0].topology);
    mesh->SetSubMeshCount(0);
    DrawVBOSubmesh(vbo, *mesh, assigns, 0);
    // The one entry is still the line draw from before. With no submeshes there is no last one to
    // clamp to, so the call must add nothing.
    EXPECT_EQ(1u, vbo.draws.size());
}

TEST_F(MeshBuffer, NonReadableMeshesGiveUpTheirCopiesAfterUploadButStillDraw)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // The flag has to be cleared before AwakeFromLoad, since the copies are expected to be gone,
    // and the buffer filled, once that call returns.
    mesh->SetIsReadable(false);
    mesh->AwakeFromLoad(AwakeFromLoadMode(3));
    EXPECT_FALSE(mesh->HasVertexData());
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    ASSERT_NE(nullptr, mesh->GetSharedVBO());
    EXPECT_NE(0u, mesh->GetVBOChannels() & kChannelMaskColor);  // colours added before the copy went
    // A wider request only re-describes the buffer.
    EXPECT_NE(nullptr, mesh->GetUpdatedVBO(kChannelMaskVertex | kChannelMaskTexCoord0));

    MeshPtr kept = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    kept->SetIsReadable(false);
    // Keeping vertices overrides the missing readability; without this line the mesh would lose
    // its vertex data as the one above did.
    kept->SetKeepVertices(true);
    kept->AwakeFromLoad(AwakeFromLoadMode(3));
    EXPECT_TRUE(kept->HasVertexData());
}
