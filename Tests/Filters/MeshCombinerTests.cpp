// Mesh combining: channel defaults for meshes that lack a channel, offsets and winding of the
// combined indices, re-based bones, the warnings for bad instances and the vertex limit.
#include "Tests/Filters/MeshTestSupport.h"

#include "Runtime/Filters/MeshCombiner.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The default transform is the identity, so a caller that leaves it out combines the mesh in
// place.
CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f())
{
    CombineInstance instance;
    // Stored as a raw pointer: the caller's MeshPtr has to outlive the combine. Null is accepted,
    // and one test passes it on purpose.
    instance.mesh = mesh;
    instance.transform = transform;
    return instance;
}
} // namespace

TEST(MeshCombiner, MissingChannelsGetDefaultsAndUVsFallBackToTheFirstSet)
{
    MeshPtr withNormals = NewTriangleMesh(kTriangle, {0, 1, 2});
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector2f uv[3] = {{0.5f, 0.25f}, {1, 0}, {0, 1}};
    // Values unlike anything in the first set, so the source of each combined coordinate can be
    // told apart.
    const Vector2f uv2[3] = {{9, 9}, {9, 9}, {9, 9}};
    withNormals->SetNormals(normals, 3);
    withNormals->SetUV(0, uv, 3);
    withNormals->SetUV(1, uv2, 3);
    MeshPtr plain = NewTriangleMesh(kTriangle, {0, 1, 2});
    plain->SetUV(0, uv, 3);
    MeshPtr destination = NewMesh();
    // Vertices are laid out in instance order: 0 to 2 come from the mesh with normals, 3 to 5 from
    // the plain one. Index 3 below is thus the plain mesh's first vertex.
    CombineMeshes({Instance(withNormals.get()), Instance(plain.get())}, *destination, true, true);
    ASSERT_EQ(6u, destination->GetVertexCount());
    Vector3f combined[6];
    destination->GetNormals(combined);
    EXPECT_EQ(Vector3f(0, 0, 1), combined[0]);
    // The plain mesh has no normals, so its vertices get (0, 1, 0), which differs from the normals
    // given to the other mesh.
    EXPECT_EQ(Vector3f(0, 1, 0), combined[3]);
    Vector2f second[6];
    destination->GetUV(1, second);
    EXPECT_EQ(9.0f, second[0].x);
    EXPECT_EQ(0.5f, second[3].x);  // the plain mesh's first set
}

TEST(MeshCombiner, IndicesAreOffsetMergedAndReversedUnderMirroring)
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    Matrix4x4f mirror;
    // Negating a single axis makes the determinant negative and would turn the triangles inside
    // out, so the winding has to be reversed to make up for it.
    mirror.Get(0, 0) = -1.0f;
    MeshPtr merged = NewMesh();
    CombineMeshes({Instance(mesh.get()), Instance(mesh.get(), mirror)}, *merged, true, true);
    std::vector<uint32_t> indices;
    merged->GetAllTriangles(indices);
    // The second copy's 0, 1, 2 are moved up by the three vertices before them to 3, 4, 5 and then
    // reversed to 5, 4, 3.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 5, 4, 3}), indices);
    // Vertex 4 is the mirrored copy's vertex 1: (1, 0, 0) becomes (-1, 0, 0).
    EXPECT_EQ(Vector3f(-1, 0, 0), VerticesOf(*merged)[4]);

    MeshPtr separate = NewMesh();
    LogCapture capture;
    CombineMeshes({Instance(mesh.get()), Instance(mesh.get()), Instance(nullptr)}, *separate, false, false);
    EXPECT_TRUE(capture.ExactlyOne(kLogTypeWarning, "Combine mesh instance 2 is null."));
    // The null instance still takes up an empty submesh, so submesh numbers keep matching instance
    // numbers.
    ASSERT_EQ(3u, separate->GetSubMeshCount());
    EXPECT_EQ(0u, separate->GetSubMesh(2).indexCount);
    separate->GetSubMeshTriangles(indices, 1);
    // The vector still held the six merged indices, so equality also shows that the getter
    // replaces the contents and does not append.
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5}), indices);
}

TEST(MeshCombiner, BonesAreRebasedOntoTheConcatenatedBindPoses)
{
    MeshPtr a = NewTriangleMesh(kTriangle, {0, 1, 2});
    Matrix4x4f poses[2];
    a->SetBindposes(poses, 2);
    BoneInfluence weights[3];
    for (auto& w : weights)
        w.weight[0] = 1.0f, w.boneIndex[0] = 1;
    ASSERT_TRUE(a->SetBoneWeights(weights, 3));
    MeshPtr destination = NewMesh();
    CombineMeshes({Instance(a.get()), Instance(a.get())}, *destination, true, false);
    ASSERT_EQ(6u, destination->GetBoneWeights().size());
    // The same mesh used twice contributes its two poses twice; equal poses are not shared.
    EXPECT_EQ(4u, destination->GetBindposes().size());
    EXPECT_EQ(1, destination->GetBoneWeights()[0].boneIndex[0]);
    // The second copy's bone 1 moves past the first copy's two poses: 1 + 2 = 3.
    EXPECT_EQ(3, destination->GetBoneWeights()[3].boneIndex[0]);
}

TEST(MeshCombiner, NormalsOfNonUniformScalesAreRenormalisedAndUniformOnesKeepTheirLength)
{
    MeshPtr mesh = NewTriangleMesh(kTriangle, {0, 1, 2});
    // Already of unit length, as 0.36 + 0.64 = 1, so a change of length comes from the combine.
    const Vector3f normals[3] = {{0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}};
    mesh->SetNormals(normals, 3);
    Matrix4x4f stretch, uniform;
    // Normals go through the inverse transpose: (0.6 / 3, 0.8) = (0.2, 0.8), about 0.82 long, and
    // x is about 0.24 once normalised. Multiplying by the matrix itself would raise x to about
    // 0.91.
    stretch.Get(0, 0) = 3.0f;
    for (int i = 0; i < 3; ++i)
        uniform.Get(i, i) = 2.0f;
    MeshPtr destination = NewMesh();
    CombineMeshes({Instance(mesh.get(), stretch), Instance(mesh.get(), uniform)}, *destination, true, true);
    Vector3f out[6];
    destination->GetNormals(out);
    EXPECT_NEAR(1.0f, Magnitude(out[0]), 1e-5f);
    EXPECT_LT(out[0].x, 0.6f);  // the stretched axis tilts the normal away from it
    // Under the uniform scale of 2 the normal comes out unchanged; the factor must not show up in
    // its length.
    EXPECT_NEAR(0.6f, out[3].x, 1e-6f);
}

TEST(MeshCombiner, MoreVerticesThanSixteenBitIndicesReachAreRefused)
{
    // One mesh of 32769 vertices is within reach of 16-bit indices, two are not: 65538 is above
    // 65536.
    std::vector<Vector3f> positions(32769, Vector3f(0, 0, 0));
    MeshPtr half = NewMesh();
    half->SetVertices(positions.data(), positions.size());
    const uint32_t triangle[3] = {0, 1, 32768};
    ASSERT_TRUE(half->SetIndices(triangle, 3, 0, kMeshTopologyTriangles));
    // The destination starts with three vertices, so the refusal can be seen to leave its old
    // content in place.
    MeshPtr destination = NewTriangleMesh(kTriangle, {0, 1, 2});
    LogCapture capture;
    CombineMeshes({Instance(half.get()), Instance(half.get())}, *destination, true, false);
    EXPECT_TRUE(capture.ExactlyOneError("65538 vertices are more than 16-bit indices reach"));
    EXPECT_EQ(3u, destination->GetVertexCount());
}

TEST(MeshCombiner, AccessErrorsStopBeforeTheDestinationChanges)
{
    MeshPtr source = NewTriangleMesh(kTriangle, {0, 1, 2});
    source->SetIsReadable(false);
    // Named differently from the source, so the expected message proves that it reports the mesh
    // that denies access and not the target.
    MeshPtr destination = NewMesh("Target");
    LogCapture capture;
    CombineMeshes({Instance(source.get())}, *destination, true, false);
    EXPECT_TRUE(capture.ExactlyOneError("Cannot combine mesh that does not allow access: Test Mesh"));
    EXPECT_EQ(0u, destination->GetVertexCount());
}
