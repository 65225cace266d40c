// Mesh editing: the refusals and edge cases of the setters and recomputations.
#include "Tests/Filters/MeshTestSupport.h"

#include <cmath>

#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Filters/MeshScriptMembers.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Wound counter-clockwise in the z = 0 plane: (1,0,0) x (0,1,0) gives a face normal of +z.
const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
}

TEST(MeshEditing, VertexCountLimitAndTheTooSmallRefusal)
{
    MeshPtr mesh = NewMesh();
    // 65535 is the largest count that must pass; the push_back below makes 65536, the first that
    // must fail. Both sides of the boundary are checked, so moving the limit by one either way
    // breaks the test.
    std::vector<Vector3f> many(65535, Vector3f(1, 2, 3));
    mesh->SetVertices(many.data(), many.size());
    EXPECT_EQ(65535u, mesh->GetVertexCount());
    many.push_back(Vector3f(0, 0, 0));
    {
        LogCapture capture;
        mesh->SetVertices(many.data(), many.size());
        EXPECT_TRUE(capture.ExactlyOneError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        // A refused call leaves the mesh as it was: the earlier 65535 vertices are neither cut nor
        // replaced.
        EXPECT_EQ(65535u, mesh->GetVertexCount());
    }
    // The triangle uses index 5, so shrinking from six vertices to three would leave it pointing
    // past the end. That is why the smaller array is refused, and the count stays at 6.
    MeshPtr small = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {0, 1, 5});
    LogCapture capture;
    small->SetVertices(kTriangle.data(), 3);
    EXPECT_TRUE(capture.ExactlyOneError("Mesh.vertices is too small."));
    EXPECT_EQ(6u, small->GetVertexCount());
}

TEST(MeshEditing, GrowingFillsNewVerticesWithDefaultsAndEmptyArraysRemoveChannels)
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    mesh->SetNormals(normals, 3);
    mesh->SetColors32(colors, 3);
    // Going from three to five vertices keeps the attributes of vertices 0 to 2 and has to invent
    // them for 3 and 4: a zero normal, and opaque white (all four bytes 255) for the colour.
    const std::vector<Vector3f> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 3, 3}, {4, 4, 4}};
    mesh->SetVertices(five.data(), 5);
    Vector3f readNormals[5];
    ColorRGBA32 readColors[5];
    mesh->GetNormals(readNormals);
    mesh->GetColors32(readColors);
    EXPECT_EQ(Vector3f(0, 0, 1), readNormals[2]);
    EXPECT_EQ(Vector3f(0, 0, 0), readNormals[4]);
    EXPECT_EQ(0xFFFFFFFFu, readColors[3].GetUInt32());
    EXPECT_EQ(4, readColors[1].a);
    // A count of zero drops the channel altogether, so its bit leaves the available mask; it does
    // not store zero normals.
    mesh->SetNormals(nullptr, 0);
    EXPECT_EQ(0u, mesh->GetAvailableChannels() & kChannelMaskNormal);
    LogCapture capture;
    // Two coordinates for five vertices: a non-empty array that does not match the vertex count is
    // an error. Channel index 1 is reported under the script name uv2.
    const Vector2f uv[2] = {};
    mesh->SetUV(1, uv, 2);
    EXPECT_TRUE(capture.ExactlyOneError("Mesh.uv2 is out of bounds."));
}

TEST(MeshEditing, ColorsConvertByClampingAndRounding)
{
    MeshPtr mesh = NewMesh();
    mesh->SetVertices(kTriangle.data(), 1);
    // Traced per channel: 1.5 clamps to 1 and gives 255, -0.2 clamps to 0, 0.5 x 255 = 127.5
    // rounds up to 128 (truncation would give 127), and 1.0 gives 255.
    const ColorRGBAf color(1.5f, -0.2f, 0.5f, 1.0f);
    mesh->SetColors(&color, 1);
    ColorRGBA32 stored;
    mesh->GetColors32(&stored);
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255).GetUInt32(), stored.GetUInt32());
}

TEST(MeshEditing, TriangleIndexRulesPerTopology)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}}, {0, 1, 2});
    const uint32_t four[4] = {0, 1, 2, 3};
    {
        LogCapture capture;
        EXPECT_FALSE(mesh->SetIndices(four, 4, 0, kMeshTopologyTriangles));
        EXPECT_TRUE(capture.ExactlyOneError("must be a multiple of 3"));
    }
    {
        // uint32_t(-1) is 0xFFFFFFFF, far beyond the five vertices. One bad index refuses the
        // whole call, though 0 and 1 are valid.
        const uint32_t outside[3] = {0, 1, uint32_t(-1)};
        LogCapture capture;
        EXPECT_FALSE(mesh->SetIndices(outside, 3, 0, kMeshTopologyTriangles));
        EXPECT_TRUE(capture.ExactlyOneError("Some indices are referencing out of bounds vertices."));
    }
    // Quads: whole groups of four become two triangles; a trailing partial group is left out.
    const uint32_t quadsAndAHalf[6] = {0, 1, 2, 3, 4, 0};
    ASSERT_TRUE(mesh->SetIndices(quadsAndAHalf, 6, 0, kMeshTopologyQuads));
    std::vector<uint32_t> triangles;
    mesh->GetSubMeshTriangles(triangles, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), triangles);
    EXPECT_EQ(0u, mesh->GetSubMesh(0).firstVertex);
    // The vertex range spans indices 0 to 4, so it counts vertex 4 even though only the left-out
    // partial group uses it.
    EXPECT_EQ(5u, mesh->GetSubMesh(0).vertexCount);

    mesh->SetSubMeshCount(3);
    // Submesh 0 takes 6 indices of 2 bytes, so a new empty submesh starts at byte 12.
    EXPECT_EQ(12u, mesh->GetSubMesh(2).firstByte);
    const uint32_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 1, kMeshTopologyTriangleStrip));
    mesh->GetSubMeshTriangles(triangles, 1);
    // Every second strip triangle has its first two indices swapped, (1, 2, 3) read as (2, 1, 3),
    // so that both triangles face the same way.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), triangles);
    // The strip is stored as its 4 indices, not as the 6 of its expanded triangles: 12 + 4 x 2 =
    // 20. Filling submesh 1 therefore moves the start of submesh 2.
    EXPECT_EQ(20u, mesh->GetSubMesh(2).firstByte);
    LogCapture capture;
    mesh->GetSubMeshTriangles(triangles, 7);
    EXPECT_TRUE(capture.ExactlyOneError("Failed getting triangles. Submesh index is out of bounds."));
}

TEST(MeshEditing, RecalculateNormalsWeighsFacesAndLeavesUnusedVerticesZero)
{
    // No triangle uses the fourth vertex, so no face adds to its normal; it must come out as zero
    // and not as the result of normalising a zero vector.
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2});
    mesh->RecalculateNormals();
    Vector3f normals[4];
    mesh->GetNormals(normals);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 0, 1), normals[i]);
    EXPECT_EQ(Vector3f(0, 0, 0), normals[3]);
}

TEST(MeshEditing, ClearKeepingTheLayoutKeepsChannelsAndBounds)
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    mesh->RecalculateNormals();
    mesh->SetSubMeshCount(3);
    // Taken before the clear, since afterwards there are no vertices left to compare with.
    const AABB bounds = mesh->GetBounds();
    mesh->Clear(true);
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_NE(0u, mesh->GetAvailableChannels() & kChannelMaskNormal);
    // The layout survives but the submeshes do not: three go back to one.
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(bounds.GetExtent(), mesh->GetBounds().GetExtent());
}

TEST(MeshEditing, CompressedStreamsRefuseChannelEditsSilentlyButTakeIndices)
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    // Compression has to be set after the mesh is built, because from here on position and normal
    // edits are ignored without a log line.
    mesh->SetStreamCompression(1);
    LogCapture capture;
    const std::vector<Vector3f> moved = {{5, 5, 5}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(moved.data(), 3);
    mesh->RecalculateNormals();
    EXPECT_TRUE(capture.NothingLogged());
    // Vertex 0 still has its old position, not the (5, 5, 5) passed above.
    EXPECT_EQ(Vector3f(0, 0, 0), VerticesOf(*mesh)[0]);
    const uint32_t reversed[3] = {2, 1, 0};
    EXPECT_TRUE(mesh->SetIndices(reversed, 3, 0, kMeshTopologyTriangles));
}

TEST(MeshEditing, CopyTransformedRenormalisesNormalsAndKeepsTheSourceBounds)
{
    MeshPtr source = NewTriangleMesh(kTriangle, {0, 1, 2});
    // All three are unit length. Stretching x by 2 changes the length of the first two, so they
    // pass the check below only if the copy normalises them again; the third is unaffected.
    const Vector3f normals[3] = {{1, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}};
    source->SetNormals(normals, 3);
    Matrix4x4f scale;
    scale.Get(0, 0) = 2.0f;
    MeshPtr copy = NewMesh();
    copy->CopyTransformed(*source, scale);
    Vector3f out[3];
    copy->GetNormals(out);
    for (const Vector3f& n : out)
        EXPECT_NEAR(1.0f, Magnitude(n), 1e-5f);
    EXPECT_EQ(Vector3f(2, 0, 0), VerticesOf(*copy)[1]);
    // The copied positions now reach x = 2, yet the extent is still the source's: the bounds are
    // carried over, not recomputed or transformed.
    EXPECT_EQ(source->GetBounds().GetExtent(), copy->GetBounds().GetExtent());
}

TEST(MeshEditing, StripBoneWeightAndBindPoseMembersRefuseMeshesThatAreNotReadable)
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    std::vector<uint32_t> strip;
    MeshGetTriangleStrip(*mesh, 0, strip);
    // The list triangle (0, 1, 2) comes back rotated as (2, 0, 1), which is the same triangle with
    // the same winding.
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), strip);
    const uint32_t reversed[3] = {0, 2, 1};
    // Accepted while the mesh is readable, so the refusals below come from the readable flag and
    // not from the arguments.
    EXPECT_TRUE(MeshSetTriangleStrip(*mesh, reversed, 3, 0));

    mesh->SetIsReadable(false);
    mesh->SetName("Locked");
    // The lambdas capture nothing, which lets them convert to plain function pointers; each makes
    // its own buffers and gets the mesh as its argument. Checks on outputs and return values sit
    // inside them, and the loop checks the message.
    const struct
    {
        const char* name;
        void (*run)(Mesh&);
        const char* message;
    } cases[] = {
        {"GetTriangleStrip", [](Mesh& m) { std::vector<uint32_t> s; MeshGetTriangleStrip(m, 0, s); EXPECT_TRUE(s.empty()); },
         "Not allowed to access triangles on mesh 'Locked'"},
        {"SetTriangleStrip", [](Mesh& m) { const uint32_t s[3] = {0, 1, 2}; EXPECT_FALSE(MeshSetTriangleStrip(m, s, 3, 0)); },
         "Not allowed to access triangles on mesh 'Locked'"},
        {"boneWeights get", [](Mesh& m) { std::vector<BoneInfluence> w; MeshGetBoneWeights(m, w); },
         "Not allowed to access boneWeights on mesh 'Locked'"},
        {"boneWeights set", [](Mesh& m) { BoneInfluence w[3]; EXPECT_FALSE(MeshSetBoneWeights(m, w, 3)); },
         "Not allowed to access boneWeights on mesh 'Locked'"},
        {"bindposes set", [](Mesh& m) { Matrix4x4f p; MeshSetBindposes(m, &p, 1); EXPECT_TRUE(m.GetBindposes().empty()); },
         "Not allowed to access bindposes on mesh 'Locked'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that exactly one error means one from this call alone.
        LogCapture capture;
        c.run(*mesh);
        EXPECT_TRUE(capture.ExactlyOneError(c.message));
    }
    // Checked on the mesh itself: the refused set stored none of its three influences.
    EXPECT_TRUE(mesh->GetBoneWeights().empty());
}
