// The skinning job on the calling thread: a bone-less job copies its stream byte for byte, the
// blend uses the stored weights, tangents keep their sign, a position-and-tangent stream has only
// its positions skinned, and jobs the kernels cannot read write nothing.
#include "Runtime/GfxDevice/SkinJob.h"
#include "Runtime/Utilities/SkinningKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Fills targets before a job runs, so an untouched float can be told from a written one. The value
// is exact in a float, which allows comparison for equality.
const float kSentinel = -777.0f;

// Owns the matrices of a job for the length of a test, so they are released even when a fatal
// check returns early. A copy would hold the same matrix pointer and release it again, so pass it
// by reference.
struct Bones
{
    // Value-initialised, so pointers start null and flags false, and a test sets only the fields
    // it needs.
    SkinJob job{};
    explicit Bones(int count)
    {
        AllocateBoneMatrices(job, count);
        job.boneCount = count;
    }
    ~Bones() { ReleaseBoneMatrices(job); }
};
} // namespace

TEST(SkinJob, BonelessJobCopiesTheSourceBytesAndNothingMore)
{
    // A stride of 20 bytes suits no plain position layout, which is fine because the copy treats
    // vertices as raw bytes.
    const int stride = 20, vertices = 3;
    std::vector<uint8_t> source(stride * vertices);
    // Multiplying by an odd number keeps all 60 bytes different modulo 256, so a shifted or
    // repeated copy would not match.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + 3);
    // The eight extra bytes are guards that reveal a copy running past the last vertex.
    std::vector<uint8_t> target(source.size() + 8, 0xAB);
    // The bone count stays zero, which is what selects the copy. No influences are given either.
    SkinJob job{};
    job.bonesPerVertex = 4; // ignored without bones
    job.source = source.data();
    job.target = target.data();
    job.sourceStride = job.targetStride = stride;
    job.vertexCount = vertices;
    RunSkinJob(job);
    EXPECT_EQ(0, std::memcmp(source.data(), target.data(), source.size()));
    for (size_t i = source.size(); i < target.size(); ++i)
        EXPECT_EQ(0xAB, target[i]) << i;
    EXPECT_EQ(nullptr, job.boneMatrices);
}

TEST(SkinJob, BoneMatricesAreSixtyFourByteAligned)
{
    Bones bones(3);
    ASSERT_NE(nullptr, bones.job.boneMatrices);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(bones.job.boneMatrices) % 64);
    // Releasing also clears the pointer, and that is what makes the second call below, and the one
    // in the destructor, do nothing.
    ReleaseBoneMatrices(bones.job);
    EXPECT_EQ(nullptr, bones.job.boneMatrices);
    ReleaseBoneMatrices(bones.job); // twice is harmless
}

TEST(SkinJob, TwoBoneBlendUsesTheStoredWeightsAndKeepsTheTangentSign)
{
    Bones bones(2);
    bones.job.boneMatrices[0].SetTranslate(Vector3f(4, 0, 0));
    bones.job.boneMatrices[1].SetScale(Vector3f(2, 2, 2));
    // position, normal, tangent (w = -1)
    float source[10] = {1, 1, 1, 0, 1, 0, 1, 0, 0, -1};
    float target[10];
    std::fill(target, target + 10, kSentinel);
    // Weights come first, then bone indices: three quarters of the translation and one quarter of
    // the scale.
    const BoneInfluence2 influence = {{0.75f, 0.25f}, {0, 1}};
    SkinJob& job = bones.job;
    job.bonesPerVertex = 2;
    job.influences = &influence;
    job.source = source;
    job.target = target;
    // The offsets are in bytes: ten floats make 40, the normal starts after three floats and the
    // tangent after six.
    job.sourceStride = job.targetStride = 40;
    job.normalOffset = 12;
    job.tangentOffset = 24;
    job.hasNormals = job.hasTangents = true;
    job.vertexCount = 1;
    RunSkinJob(job);
    // 0.75 * (p + 4x) + 0.25 * 2p, and the normal scaled by 0.75 + 0.5: not renormalised.
    const float expected[10] = {4.25f, 1.25f, 1.25f, 0, 1.25f, 0, 1.25f, 0, 0, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(expected[i], target[i], 1e-5f) << i;
}

TEST(SkinJob, PositionAndTangentStreamSkinsPositionsOnly)
{
    Bones bones(1);
    bones.job.boneMatrices[0].SetTranslate(Vector3f(0, 10, 0));
    // stride 28: position then tangent, no normal; two vertices
    float source[14] = {1, 2, 3, 1, 0, 0, 1, -1, -2, -3, 0, 1, 0, -1};
    float target[14];
    std::fill(target, target + 14, kSentinel);
    // With one bone per vertex the influences are plain indices without weights.
    const int32_t indices[2] = {0, 0};
    SkinJob& job = bones.job;
    job.bonesPerVertex = 1;
    job.influences = indices;
    job.source = source;
    job.target = target;
    job.sourceStride = job.targetStride = 28;
    // The tangent is declared, but hasNormals stays false, and the kernels then leave the tangent
    // alone.
    job.tangentOffset = 12;
    job.hasTangents = true;
    job.vertexCount = 2;
    RunSkinJob(job);
    const float positions[2][3] = {{1, 12, 3}, {-1, 8, -3}};
    for (int v = 0; v < 2; ++v)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(positions[v][k], target[v * 7 + k], 1e-5f);
        // The tangent slots must still hold the sentinel: they are skipped, not copied from the
        // source.
        for (int k = 3; k < 7; ++k)
            EXPECT_EQ(kSentinel, target[v * 7 + k]) << "tangent slot " << k << " of vertex " << v;
    }
}

TEST(SkinJob, JobsTheKernelsCannotReadWriteNothing)
{
    // Each row breaks one condition. Packed strides are 12 bytes for positions and 24 with
    // normals, so 16 and 32 are both too wide.
    struct Case
    {
        const char* name;
        int bonesPerVertex;
        int stride;
        bool normals;
        int vertexCount;
    } cases[] = {
        {"three bones per vertex", 3, 12, false, 2},
        {"no vertices", 1, 12, false, 0},
        {"normals in a stream wider than the packed layout", 1, 32, true, 2},
        {"positions in a stream wider than the packed layout", 1, 16, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bones bones(1);
        const BoneInfluence4 four[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
        const int32_t one[2] = {0, 0};
        // Sixteen floats are enough for two vertices at the widest stride, 2 * 32 = 64 bytes. The
        // source differs from the sentinel, so even a plain copy would be noticed.
        std::vector<float> source(16, 1.0f), target(16, kSentinel);
        SkinJob& job = bones.job;
        job.bonesPerVertex = c.bonesPerVertex;
        // The influence pointer is untyped and its layout follows from bonesPerVertex, so the
        // array has to match: indices for one bone, and the four-bone records for the unsupported
        // count of three.
        job.influences = c.bonesPerVertex == 1 ? static_cast<const void*>(one) : static_cast<const void*>(four);
        job.source = source.data();
        job.target = target.data();
        job.sourceStride = job.targetStride = c.stride;
        job.normalOffset = 12;
        job.hasNormals = c.normals;
        job.vertexCount = c.vertexCount;
        RunSkinJob(job);
        for (float value : target)
            ASSERT_EQ(kSentinel, value);
    }
}
