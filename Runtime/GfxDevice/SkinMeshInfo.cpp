/*
 * Runs one mesh's skinning job: SkinMeshJob tests the whole description once, then passes it to a
 * kernel picked by bones per vertex and by which vertex parts are skinned. RunKernels checks
 * nothing itself and relies on that test. The bone matrices have their own allocate and free pair;
 * the job body only reads them.
 */
#include "Runtime/GfxDevice/SkinMeshInfo.h"

#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/SkinningKernels.h"

namespace
{
typedef void (*Skin1)(const Matrix4x4f*, const float*, const float*, const int32_t*, float*);
typedef void (*Skin2)(const Matrix4x4f*, const float*, const float*, const BoneInfluence2*, float*);
typedef void (*Skin4)(const Matrix4x4f*, const float*, const float*, const BoneInfluence4*, float*);

int PackedStride(const SkinMeshInfo& info)
{
    return info.skinTangents ? 40 : info.skinNormals ? 24 : 12;
}

// Tangents alone would give a stride of 40 and pass the stride test, hence the separate condition
// on normals. Zero vertices count as unusable, not as an empty success.
bool IsUsable(const SkinMeshInfo& info)
{
    const int stride = PackedStride(info);
    return info.inVertices != nullptr && info.outVertices != nullptr && info.compactSkin != nullptr &&
           info.cachedPose != nullptr && info.vertexCount > 0 && info.inStride == stride &&
           info.outStride == stride && (info.skinNormals || !info.skinTangents) &&
           (info.bonesPerVertex == 1 || info.bonesPerVertex == 2 || info.bonesPerVertex == 4);
}

void RunKernels(const SkinMeshInfo& info)
{
    const float* in = static_cast<const float*>(info.inVertices);
    // End of the source in floats: 10 vertices with tangents give 10 * (40 / 4) = 100.
    const float* end = in + static_cast<size_t>(info.vertexCount) * (PackedStride(info) / 4);
    float* out = static_cast<float*>(info.outVertices);
    const int group = info.skinTangents ? 2 : info.skinNormals ? 1 : 0;
    static const Skin1 kOne[3] = {SkinVertices1BonePos, SkinVertices1BonePosNormal, SkinVertices1BonePosNormalTangent};
    static const Skin2 kTwo[3] = {SkinVertices2BonePos, SkinVertices2BonePosNormal, SkinVertices2BonePosNormalTangent};
    static const Skin4 kFour[3] = {SkinVertices4BonePos, SkinVertices4BonePosNormal, SkinVertices4BonePosNormalTangent};
    switch (info.bonesPerVertex)
    {
    case 1:
        kOne[group](info.cachedPose, in, end, static_cast<const int32_t*>(info.compactSkin), out);
        break;
    case 2:
        kTwo[group](info.cachedPose, in, end, static_cast<const BoneInfluence2*>(info.compactSkin), out);
        break;
    // Stands for 4 bones, as IsUsable has already refused every count but 1, 2 and 4.
    default:
        kFour[group](info.cachedPose, in, end, static_cast<const BoneInfluence4*>(info.compactSkin), out);
        break;
    }
}
} // namespace

Matrix4x4f* AllocateSkinBoneMatrices(int boneCount)
{
    // The null result makes IsUsable refuse the job later.
    if (boneCount <= 0)
        return nullptr;
    return static_cast<Matrix4x4f*>(
        MIREL_MALLOC_ALIGNED(kMemAnimation, sizeof(Matrix4x4f) * static_cast<size_t>(boneCount), 16));
}

void FreeSkinBoneMatrices(SkinMeshInfo& info)
{
    if (info.cachedPose != nullptr)
        MIREL_FREE(kMemAnimation, info.cachedPose);
    // Cleared so that a second call frees nothing.
    info.cachedPose = nullptr;
}

int SkinMeshJob(void* data)
{
    const SkinMeshInfo& info = *static_cast<const SkinMeshInfo*>(data);
    if (!IsUsable(info))
        return 1;
    RunKernels(info);
    return 0;
}
