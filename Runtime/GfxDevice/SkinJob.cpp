/*
 * Skins one mesh's vertices on the CPU. SkinJobEntry unwraps the scheduler's pointer for
 * RunSkinJob, which drops unusable records, copies the vertices when there are no bones, and
 * otherwise picks a path: the packed kernels, or a scalar loop for tangents without normals.
 * Nothing is kept between calls. The bone matrices must be allocated and filled before the job
 * runs and are released by a separate call, not by the job itself.
 */
#include "Runtime/GfxDevice/SkinJob.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/SkinningKernels.h"

namespace
{
// Arguments in order: bone matrices, first source float, end of the source, influences, target.
// The three types differ only in the influence record.
typedef void (*Skin1)(const Matrix4x4f*, const float*, const float*, const int32_t*, float*);
typedef void (*Skin2)(const Matrix4x4f*, const float*, const float*, const BoneInfluence2*, float*);
typedef void (*Skin4)(const Matrix4x4f*, const float*, const float*, const BoneInfluence4*, float*);

bool SupportedBoneCount(int bonesPerVertex)
{
    return bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4;
}

// Three floats of position, three of normal and four of tangent give 12, 24 or 40 bytes. Tangents
// without normals also yield 40, so DispatchVectorSkin refuses that case before it compares
// strides.
int PackedStride(const SkinJob& job)
{
    return job.hasTangents ? 40 : job.hasNormals ? 24 : 12;
}

// The blend of the vertex's bone matrices, weights as stored.
Matrix4x4f BlendMatrix(const SkinJob& job, int vertex)
{
    const Matrix4x4f* bones = job.boneMatrices;
    // A single bone has no stored weight: its matrix is used whole.
    if (job.bonesPerVertex == 1)
        return bones[static_cast<const int32_t*>(job.influences)[vertex]];
    int count = job.bonesPerVertex;
    const float* weights;
    const int32_t* indices;
    if (count == 2)
    {
        const BoneInfluence2& influence = static_cast<const BoneInfluence2*>(job.influences)[vertex];
        weights = influence.weight;
        indices = influence.boneIndex;
    }
    else
    {
        // Only a count of 4 gets here, since DispatchScalarSkin lets nothing but 1, 2 and 4
        // through; another count would step through the influences with the wrong record size.
        const BoneInfluence4& influence = static_cast<const BoneInfluence4*>(job.influences)[vertex];
        weights = influence.weight;
        indices = influence.boneIndex;
    }
    Matrix4x4f blended;
    for (int e = 0; e < 16; ++e)
    {
        // Weights are not normalised: elements 2 and 4 with weights 0.25 and 0.75 give 0.5 + 3 =
        // 3.5, while weights adding up to less than 1 shrink the result.
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
            sum += weights[k] * bones[indices[k]].m_Data[e];
        blended.m_Data[e] = sum;
    }
    return blended;
}
} // namespace

void AllocateBoneMatrices(SkinJob& job, int boneCount)
{
    // Overwrites the pointer without freeing an earlier block, so release that first. The job's
    // own boneCount is not set here; the caller has to do it.
    job.boneMatrices = boneCount > 0 ? static_cast<Matrix4x4f*>(MIREL_MALLOC_ALIGNED(
                                           kMemAnimation, sizeof(Matrix4x4f) * static_cast<size_t>(boneCount), 64))
                                     : nullptr;
}

void ReleaseBoneMatrices(SkinJob& job)
{
    if (job.boneMatrices != nullptr)
        MIREL_FREE(kMemAnimation, job.boneMatrices);
    // A second release then does nothing, and RunSkinJob skips a job that still has a bone count
    // but no matrices.
    job.boneMatrices = nullptr;
}

bool DispatchVectorSkin(const SkinJob& job)
{
    if (job.hasTangents && !job.hasNormals)
        return false;
    const int stride = PackedStride(job);
    if (job.sourceStride != stride || job.targetStride != stride)
        return false;
    const float* in = static_cast<const float*>(job.source);
    // One past the last source float; the stride is turned from bytes into floats, so 100 vertices
    // of 24 bytes end at 100 * 6 = 600.
    const float* end = in + static_cast<size_t>(job.vertexCount) * static_cast<size_t>(stride / 4);
    float* out = static_cast<float*>(job.target);
    // Column in the kernel tables: 0 position, 1 with normal, 2 with normal and tangent.
    const int group = job.hasTangents ? 2 : job.hasNormals ? 1 : 0;
    static const Skin1 kOne[3] = {SkinVertices1BonePos, SkinVertices1BonePosNormal, SkinVertices1BonePosNormalTangent};
    static const Skin2 kTwo[3] = {SkinVertices2BonePos, SkinVertices2BonePosNormal, SkinVertices2BonePosNormalTangent};
    static const Skin4 kFour[3] = {SkinVertices4BonePos, SkinVertices4BonePosNormal, SkinVertices4BonePosNormalTangent};
    switch (job.bonesPerVertex)
    {
    case 1:
        kOne[group](job.boneMatrices, in, end, static_cast<const int32_t*>(job.influences), out);
        return true;
    case 2:
        kTwo[group](job.boneMatrices, in, end, static_cast<const BoneInfluence2*>(job.influences), out);
        return true;
    case 4:
        kFour[group](job.boneMatrices, in, end, static_cast<const BoneInfluence4*>(job.influences), out);
        return true;
    default:
        return false;
    }
}

void DispatchScalarSkin(const SkinJob& job)
{
    if (!SupportedBoneCount(job.bonesPerVertex))
        return;
    const uint8_t* in = static_cast<const uint8_t*>(job.source);
    uint8_t* out = static_cast<uint8_t*>(job.target);
    for (int v = 0; v < job.vertexCount; ++v)
    {
        const Matrix4x4f blended = BlendMatrix(job, v);
        // Copied through a local array because a byte pointer stepped by a free stride need not be
        // aligned for floats.
        float position[3];
        std::memcpy(position, in, sizeof(position));
        const Vector3f skinned = blended.MultiplyPoint3(Vector3f(position[0], position[1], position[2]));
        const float result[3] = {skinned.x, skinned.y, skinned.z};
        std::memcpy(out, result, sizeof(result));
        // Comes after the position is written, so a range reaching into the first 12 bytes would
        // put the unskinned position back. The offset is the same in source and target.
        if (job.passThroughSize > 0)
            std::memcpy(out + job.passThroughOffset, in + job.passThroughOffset, static_cast<size_t>(job.passThroughSize));
        in += job.sourceStride;
        out += job.targetStride;
    }
}

void RunSkinJob(const SkinJob& job)
{
    if (job.source == nullptr || job.target == nullptr || job.vertexCount <= 0)
        return;
    // Tested before the matrix pointer, which AllocateBoneMatrices leaves null for zero bones. The
    // block is copied in one piece by the source stride, so the target receives the source's
    // layout.
    if (job.boneCount == 0)
    {
        std::memcpy(job.target, job.source, static_cast<size_t>(job.sourceStride) * static_cast<size_t>(job.vertexCount));
        return;
    }
    if (job.boneMatrices == nullptr || job.influences == nullptr || !SupportedBoneCount(job.bonesPerVertex))
        return;
    // The kernel tables have no entry for tangents without normals. The vector path's result is
    // dropped, so a stride mismatch ends the job silently.
    if (job.hasTangents && !job.hasNormals)
        DispatchScalarSkin(job);
    else
        DispatchVectorSkin(job);
}

int SkinJobEntry(void* job)
{
    RunSkinJob(*static_cast<const SkinJob*>(job));
    return 0;
}
