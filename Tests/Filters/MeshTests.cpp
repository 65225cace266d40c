// The Mesh asset: its initial state, the serialized form at compression 0 and 2, the refusal of
// stored data that does not fit itself (packed counts too), meshes without vertices, and the
// caches derived for skinning.
#include "Tests/Filters/MeshTestSupport.h"

#include <cmath>
#include <cstring>

#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Filters/CompressedMesh.h"
#include "Runtime/Filters/MeshCombiner.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Four positions of 12 bytes each, so the plain vertex data is 48 bytes; the test that cuts the
// stored bytes relies on that number.
const std::vector<Vector3f> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// Two triangles that share the edge from 0 to 2, six indices in all.
const std::vector<uint32_t> kQuadTriangles = {0, 1, 2, 0, 2, 3};

// Adds a second set of data of every kind to the quad, one entry per vertex. The last colour has
// four different components, so a swapped or lost one is noticed.
MeshPtr NewTexturedQuad()
{
    MeshPtr mesh = NewTriangleMesh(kQuad, kQuadTriangles);
    const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 40}};
    mesh->SetUV(0, uv, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetColors32(colors, 4);
    return mesh;
}
} // namespace

// Pins the state that the refusal tests later expect a refused mesh to fall back to: no vertices
// and nothing to draw.
TEST(Mesh, HelloWorldANewMeshHasOneEmptySubmeshAndNothingElse)
{
    MeshPtr mesh = NewMesh();
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    const SubMesh& submesh = mesh->GetSubMesh(0);
    EXPECT_EQ(0u, submesh.firstByte + submesh.indexCount + submesh.firstVertex + submesh.vertexCount);
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_EQ(Vector3f(0, 0, 0), mesh->GetBounds().GetExtent());
    EXPECT_EQ(0, mesh->GetMaxBoneIndex());
    // Both dirty flags start set, even though there is nothing to upload yet.
    EXPECT_TRUE(mesh->AreVerticesDirty() && mesh->AreIndicesDirty());
}

TEST(Mesh, PrimitiveCountsOfSevenIndicesPerTopology)
{
    // Seven indices leave a remainder for groups of two and three, which shows that incomplete
    // primitives are dropped: 7 / 3 gives 2 and 7 / 2 gives 3. Connected forms give 7 - 2 = 5 and
    // 7 - 1 = 6.
    const int expected[] = {2, 5, 2, 3, 6, 7};
    for (int topology = 0; topology <= 5; ++topology)
        EXPECT_EQ(expected[topology], GetPrimitiveCount(7, topology)) << topology;
    MeshPtr mesh = NewTriangleMesh(kQuad, {0, 1, 2, 0, 2, 3, 1, 2, 3});
    // Growing to two submeshes must keep the first one with its nine indices.
    mesh->SetSubMeshCount(2);
    const uint32_t strip[7] = {0, 1, 2, 3, 0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(strip, 7, 1, kMeshTopologyTriangleStrip));
    // Nine indices as a list make 3 triangles, seven as a strip make 5; the mesh's count is the
    // sum over submeshes of different topology.
    EXPECT_EQ(3 + 5, mesh->GetPrimitiveCount());
}

// Reads into a fresh mesh, so whatever matches afterwards must have come from the bytes.
TEST(Mesh, UncompressedRoundTripKeepsEveryChannelAndSubmesh)
{
    MeshPtr mesh = NewTexturedQuad();
    std::vector<uint8_t> bytes = WriteMesh(*mesh);
    MeshPtr read = NewMesh();
    ASSERT_TRUE(ReadMesh(*read, bytes));
    EXPECT_STREQ("Test Mesh", read->GetName());
    EXPECT_EQ(mesh->GetAvailableChannels(), read->GetAvailableChannels());
    EXPECT_EQ(kQuad, VerticesOf(*read));
    std::vector<uint32_t> triangles;
    read->GetAllTriangles(triangles);
    EXPECT_EQ(kQuadTriangles, triangles);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, read->GetSubMesh(0).vertexCount);
    EXPECT_EQ(mesh->GetBounds().GetCenter(), read->GetBounds().GetCenter());
    ColorRGBA32 colors[4];
    read->GetColors32(colors);
    // Alpha is the last component of the last colour, so a colour array that was cut short or
    // shifted would fail here.
    EXPECT_EQ(40, colors[3].a);
}

TEST(Mesh, CompressedWritesEmptyPlainFieldsAndReadsBackWithinTheQuantisation)
{
    MeshPtr mesh = NewTexturedQuad();
    Matrix4x4f pose;
    // Puts a translation of 2 into the pose, so that a lost pose cannot pass for a default one.
    pose.Get(0, 3) = 2.0f;
    mesh->SetBindposes(&pose, 1);
    // The same mesh is written twice, first uncompressed and then at level 2, so the difference in
    // size comes from the compression alone.
    const std::vector<uint8_t> plain = WriteMesh(*mesh);
    mesh->SetMeshCompression(2);
    const std::vector<uint8_t> packed = WriteMesh(*mesh);
    EXPECT_LT(packed.size(), plain.size());

    MeshPtr read = NewMesh();
    ASSERT_TRUE(ReadMesh(*read, packed));
    ASSERT_EQ(4u, read->GetVertexCount());
    const std::vector<Vector3f> positions = VerticesOf(*read);
    for (size_t i = 0; i < kQuad.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(kQuad[i][k], positions[i][k], 1.0f / 65535.0f);
    Vector3f normals[4];
    read->GetNormals(normals);
    EXPECT_NEAR(1.0f, normals[2].z, 1e-3f);
    ASSERT_EQ(1u, read->GetBindposes().size());
    EXPECT_EQ(2.0f, read->GetBindposes()[0].Get(0, 3));
    std::vector<uint32_t> triangles;
    read->GetAllTriangles(triangles);
    EXPECT_EQ(kQuadTriangles, triangles);
    ColorRGBA32 colors[4];
    read->GetColors32(colors);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40).GetUInt32(), colors[3].GetUInt32());
}

// Weights are stored as whole 31sts, and one weight of each vertex is what the others leave over,
// so rounding cannot change the sum.
TEST(Mesh, SkinWeightsAreStoredInThirtyFirsthsThatSumToOne)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    BoneInfluence weights[3];
    weights[0].weight[0] = 1.0f;                                         // one bone
    weights[1].weight[0] = 0.5f, weights[1].weight[1] = 0.5f;            // 15 + 16
    weights[1].boneIndex[1] = 1;
    for (int k = 0; k < 4; ++k)                                          // four bones, three stored
        weights[2].weight[k] = k < 3 ? 0.2f : 0.4f, weights[2].boneIndex[k] = k;
    Matrix4x4f poses[4];
    // Four poses make the bone indices 0 to 3 valid; without them the reading mesh would have to
    // refuse index 3.
    mesh->SetBindposes(poses, 4);
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 3));
    mesh->SetMeshCompression(1);
    MeshPtr read = NewMesh();
    ASSERT_TRUE(ReadMesh(*read, WriteMesh(*mesh)));
    const auto& skin = read->GetBoneWeights();
    ASSERT_EQ(3u, skin.size());
    EXPECT_FLOAT_EQ(1.0f, skin[0].weight[0]);
    EXPECT_FLOAT_EQ(0.0f, skin[0].weight[1]);
    // 0.5 * 31 = 15.5 becomes 15, and the second weight takes the remaining 16, so two equal
    // weights come back unequal.
    EXPECT_FLOAT_EQ(15.0f / 31.0f, skin[1].weight[0]);
    EXPECT_FLOAT_EQ(16.0f / 31.0f, skin[1].weight[1]);
    EXPECT_EQ(1, skin[1].boneIndex[1]);
    EXPECT_FLOAT_EQ(6.0f / 31.0f, skin[2].weight[0]);
    EXPECT_FLOAT_EQ(13.0f / 31.0f, skin[2].weight[3]);
    // The fourth bone's index must survive although its weight is only derived.
    EXPECT_EQ(3, skin[2].boneIndex[3]);
}

namespace
{
// Bytes of a mesh whose stored fields were then changed by the case's edit.
struct BrokenMeshCase
{
    const char* name;
    // Changes the finished mesh just before it is written. A plain function pointer is enough, as
    // the lambdas capture nothing.
    void (*edit)(Mesh& mesh);
    const char* reason;
};

// Builds the same valid quad for each case, so the edit is the only thing wrong with the bytes.
std::vector<uint8_t> BytesOf(void (*edit)(Mesh&))
{
    MeshPtr mesh = NewTriangleMesh(kQuad, kQuadTriangles);
    mesh->SetName("Broken");
    edit(*mesh);
    return WriteMesh(*mesh);
}
} // namespace

TEST(Mesh, StoredDataThatDoesNotFitItselfIsRefusedWithOneErrorNamingTheMesh)
{
    // The first two edits cast away const to get past the setters. Index 9 is out of range for 4
    // vertices, and a submesh of 60 indices reaches past a buffer of 6.
    const BrokenMeshCase cases[] = {
        {"index past the vertices",
         [](Mesh& m) { const_cast<uint16_t&>(m.GetIndexBuffer()[4]) = 9; }, "an index is not below the vertex count"},
        {"submesh past the indices",
         [](Mesh& m) { const_cast<SubMesh&>(m.GetSubMesh(0)).indexCount = 60; }, "a submesh reaches past the index buffer"},
        {"skin of another length",
         [](Mesh& m) {
             // Two influences for four vertices.
             Mesh::BoneInfluenceContainer skin(2);
             m.AssignBoneWeightsUnchecked(skin);
         },
         "its bone weights do not match the vertex count"},
        {"bone past the bind poses",
         [](Mesh& m) {
             // One pose allows bone index 0 only. The skin has the right length of four, so the
             // mesh gets past the length check and the bone index 1 is what it is refused for,
             // even though no weight was given to it.
             Matrix4x4f pose;
             m.SetBindposes(&pose, 1);
             Mesh::BoneInfluenceContainer skin(4);
             skin[3].boneIndex[2] = 1;
             m.AssignBoneWeightsUnchecked(skin);
         },
         "a bone index is not below the bone count"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = BytesOf(c.edit);
        MeshPtr read = NewMesh();
        // Opened after the bytes are made, so only messages from the read are counted.
        LogCapture capture;
        ReadMesh(*read, bytes);
        // The reading mesh was created under another name, so 'Broken' in the message shows that
        // the name was taken from the stream before the refusal.
        EXPECT_TRUE(capture.ExactlyOneError(std::string("Mesh 'Broken' is refused: ") + c.reason));
        EXPECT_EQ(0u, read->GetVertexCount());
        EXPECT_TRUE(read->GetIndexBuffer().empty());
        // The accessors must also work on a refused mesh and give nothing, not leftovers of the
        // bad data.
        std::vector<uint32_t> triangles;
        read->GetAllTriangles(triangles);
        EXPECT_TRUE(triangles.empty());
    }
}

TEST(Mesh, VertexBytesShorterThanTheLayoutAreRefused)
{
    MeshPtr mesh = NewTriangleMesh(kQuad, kQuadTriangles);
    mesh->SetName("Short");
    std::vector<uint8_t> bytes = WriteMesh(*mesh);
    // Find the typeless byte count (48 = 4 positions) and claim 12 instead, cutting the bytes.
    const uint32_t full = 48;
    size_t at = 0;
    // The loop does not stop at a match, so the last place that holds 48 is the one used. Position
    // 0 serves as the sign that nothing was found.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &full, 4) == 0)
            at = i;
    ASSERT_NE(0u, at);
    const uint32_t shorter = 12;
    std::memcpy(&bytes[at], &shorter, 4);
    // Keeps the first 12 of the 48 data bytes and removes the other 36. The count and the bytes
    // then agree, so the stream itself reads on correctly and only the mesh's layout check can
    // object.
    bytes.erase(bytes.begin() + long(at) + 4 + 12, bytes.begin() + long(at) + 4 + 48);
    MeshPtr read = NewMesh();
    LogCapture capture;
    ReadMesh(*read, bytes);
    EXPECT_TRUE(capture.ExactlyOneError("Mesh 'Short' is refused: its vertex data is shorter than its layout"));
    EXPECT_EQ(0u, read->GetVertexCount());
}

TEST(Mesh, AVertexCountWithoutVertexChannelsIsRefusedAndLaterEditsStayInBounds)
{
    // A mesh without vertices, stored; then its vertex count (the word after the channel mask,
    // before the six channel entries) claims 357,913,942 vertices: 12 bytes of normals each would
    // be 8 bytes past 4 GB.
    MeshPtr mesh = NewMesh();
    mesh->SetName("Countless");
    std::vector<uint8_t> bytes = WriteMesh(*mesh);
    // The words searched for are an empty channel mask, a vertex count of 0 and 6 channel entries.
    // The first match ends the search, and adding 4 steps over the mask to the count.
    const uint32_t layout[3] = {0, 0, 6};
    size_t at = 0;
    for (size_t i = 0; i + sizeof(layout) <= bytes.size() && at == 0; ++i)
        if (std::memcmp(&bytes[i], layout, sizeof(layout)) == 0)
            at = i + 4;
    ASSERT_NE(0u, at);
    const uint32_t claimed = 357913942u;
    std::memcpy(&bytes[at], &claimed, 4);
    MeshPtr read = NewMesh();
    LogCapture capture;
    ReadMesh(*read, bytes);
    EXPECT_TRUE(capture.ExactlyOneError("Mesh 'Countless' is refused: it has vertices but no vertex channels"));
    EXPECT_EQ(0u, read->GetVertexCount());
    // Sizes its work by the vertex count, so the claimed number must not have survived the
    // refusal.
    read->RecalculateNormals();
    EXPECT_EQ(0u, read->GetVertexCount());
}

// Reducing to two bones keeps the first two entries of each influence, whatever weight the others
// carry.
TEST(Mesh, TwoBoneInfluencesRenormaliseAndTwoZeroWeightsGiveTheFirstBone)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    BoneInfluence weights[3];
    // The first two weights sum to 0.75, so they become 0.5 / 0.75 = 2/3 and 0.25 / 0.75 = 1/3.
    weights[0].weight[0] = 0.5f, weights[0].weight[1] = 0.25f, weights[0].weight[2] = 0.25f;
    // All the weight is on the third entry, so the two that are kept sum to 0. Dividing by that is
    // impossible; the vertex goes fully to its first bone, 2.
    weights[1].weight[2] = 1.0f, weights[1].boneIndex[0] = 2, weights[1].boneIndex[2] = 7;
    weights[2].weight[0] = 1.0f, weights[2].boneIndex[3] = 9;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 3));
    // The pointer is untyped and its element type follows from the number of bones asked for:
    // BoneInfluence2 for two, a bare bone index for one. Three has no such form and gives null.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(nullptr, two);
    EXPECT_NEAR(2.0f / 3.0f, two[0].weight[0], 1e-6f);
    EXPECT_NEAR(1.0f / 3.0f, two[0].weight[1], 1e-6f);
    EXPECT_EQ(1.0f, two[1].weight[0]);
    EXPECT_EQ(0.0f, two[1].weight[1]);
    EXPECT_EQ(2, two[1].boneIndex[0]);
    const int32_t* one = static_cast<const int32_t*>(mesh->GetSkinInfluence(1));
    EXPECT_EQ(2, one[1]);
    EXPECT_EQ(nullptr, mesh->GetSkinInfluence(3));
    // Weights are not looked at: the zero-weight bone 9 counts.
    EXPECT_EQ(9, mesh->GetMaxBoneIndex());
}

TEST(Mesh, BoneBoxesHoldTheBindPoseTransformedVerticesOfTheirBones)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Matrix4x4f poses[3];
    poses[1].Get(1, 3) = 10.0f;  // bone 1 lifts by 10
    mesh->SetBindposes(poses, 3);
    BoneInfluence weights[3];
    // Vertices 0 and 1 belong to bone 0, vertex 2 to bone 1, and bone 2 gets none.
    for (int v = 0; v < 3; ++v)
        weights[v].weight[0] = 1.0f, weights[v].boneIndex[0] = v == 2 ? 1 : 0;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 3));
    const Mesh::AABBContainer& boxes = mesh->GetBoneBounds();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(Vector3f(1, 0, 0), boxes[0].GetMax());
    // Vertex 2 at (0, 1, 0) is lifted by 10 to (0, 11, 0). As the bone's only vertex it is both
    // the minimum and the maximum of the box.
    EXPECT_EQ(Vector3f(0, 11, 0), boxes[1].GetMin());
    // A box that no vertex has extended keeps its minimum above its maximum, so users of these
    // boxes must expect that for an unused bone.
    EXPECT_GT(boxes[2].GetMin().x, boxes[2].GetMax().x);  // unused bone: inverted box
}

namespace
{
// A compressed mesh of a ground quad facing +y: its normal signs are all 0, so that stream is
// stored with 0-bit items and no bytes, as the compressor writes it.
CompressedMesh CompressedGround(Mesh& mesh)
{
    const Vector3f up[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh.SetNormals(up, 4);
    CompressedMesh packed;
    packed.Compress(mesh, 2);
    return packed;
}
} // namespace

// A stream with 0-bit items needs no bytes for any number of items, so comparing the byte size
// with the count does not limit it. The count has to be bounded by what the mesh can use.
TEST(Mesh, PackedCountsAreBoundedByWhatTheirStreamsHoldWhateverTheBitSize)
{
    MeshPtr source = NewTriangleMesh(kQuad, kQuadTriangles);
    const CompressedMesh ground = CompressedGround(*source);
    // Confirms that the starting mesh does contain such a stream, with 4 items for 4 vertices;
    // otherwise the accepted case below would prove nothing.
    ASSERT_EQ(0, ground.m_NormalSigns.m_BitSize);
    ASSERT_EQ(4u, ground.m_NormalSigns.m_NumItems);
    {
        // Zero-bit streams that the vertices can use still decode.
        MeshPtr read = NewMesh();
        LogCapture capture;
        ASSERT_TRUE(ground.Decompress(*read));
        EXPECT_EQ(0u, capture.Count());
        Vector3f normals[4];
        read->GetNormals(normals);
        EXPECT_NEAR(1.0f, normals[0].y, 1e-2f);
        // A stored sign of 0 must not give a positive z.
        EXPECT_GE(0.0f, normals[0].z);
    }
    // Counts that no bytes back: each would size an unpacking far beyond the stored data.
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop damage a different stream in each case.
        PackedBitVector CompressedMesh::*stream;
        uint32_t items;
    } cases[] = {
        {"bind poses", &CompressedMesh::m_BindPoses, 16u * 1000000u},
        {"triangles", &CompressedMesh::m_Triangles, 30000000u},
        {"weights", &CompressedMesh::m_Weights, 10000000u},
        {"bone indices", &CompressedMesh::m_BoneIndices, 10000000u},
        {"normal signs", &CompressedMesh::m_NormalSigns, 0xC0000000u},
        {"colours", &CompressedMesh::m_Colors, 0xC0000000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a new copy of the valid mesh, so only the chosen stream is bad.
        CompressedMesh hostile = ground;
        PackedBitVector& stream = hostile.*c.stream;
        stream.m_NumItems = c.items;
        // Zero bits and no data keep the stream consistent in itself, which leaves the count as
        // the only thing to refuse.
        stream.m_BitSize = 0;
        stream.m_Data.clear();
        // No name is read from a stream here, so the message must use the name of the mesh being
        // filled.
        MeshPtr read = NewMesh("Hostile");
        LogCapture capture;
        EXPECT_FALSE(hostile.Decompress(*read));
        EXPECT_TRUE(capture.ExactlyOneError("Mesh 'Hostile' is refused: a packed vector is shorter than its items."));
        EXPECT_EQ(0u, read->GetVertexCount());
        // Nothing from the streams that were still valid may stay behind either.
        EXPECT_TRUE(read->GetBindposes().empty());
        EXPECT_TRUE(read->GetIndexBuffer().empty());
    }
}

TEST(Mesh, AMeshWithoutVerticesReadsNothingIntoNullArraysAndCombinesAsNothing)
{
    // Empty arrays hand over a null data(); readers of a mesh without vertices must not touch it
    // (not even to take a member's address, which a sanitizer build stops on).
    MeshPtr empty = NewMesh("Empty");
    ASSERT_EQ(0u, empty->GetVertexCount());
    empty->GetVertices(nullptr);
    empty->GetNormals(nullptr);
    empty->GetTangents(nullptr);
    empty->GetUV(0, nullptr);
    empty->GetUV(1, nullptr);
    empty->GetColors32(nullptr);
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles;
    dynamic_array<int32_t> remap;
    // Returns false when there is nothing to collide with, and the output arrays stay empty.
    EXPECT_FALSE(ExtractCollisionData(*empty, positions, triangles, remap));
    EXPECT_TRUE(positions.empty());

    MeshPtr triangle = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    MeshPtr combined = NewMesh();
    CombineInstance first, second;
    // The empty mesh comes first, so its vertex count of 0 is what the triangle's indices are
    // offset by: they must stay 0, 1, 2.
    first.mesh = empty.get();
    second.mesh = triangle.get();
    CombineMeshes({first, second}, *combined, true, false);
    EXPECT_EQ(3u, combined->GetVertexCount());
    std::vector<uint32_t> indices;
    combined->GetAllTriangles(indices);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), indices);
}
