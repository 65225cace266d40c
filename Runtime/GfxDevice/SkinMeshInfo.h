// One mesh's CPU skinning job as the mesh code hands it to GfxDevice::SkinMesh, and the job body
// the device submits to the job scheduler. Vertices are packed position (12 bytes), then normal
// (12) and tangent (16) when skinned, in and out alike.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

struct SkinMeshInfo
{
    int bonesPerVertex = 1;               // 1, 2 or 4
    const void* compactSkin = nullptr;    // per vertex: int32 bone index, BoneInfluence2 or BoneInfluence4
    const void* inVertices = nullptr;
    void* outVertices = nullptr;          // replaced by the mapped stream when the job has a destination
    int inStride = 12;                    // bytes; must equal the packed layout (12, 24 or 40)
    int outStride = 12;
    int vertexCount = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    Matrix4x4f* cachedPose = nullptr;     // bone matrices, owned by the job from SkinMesh on
    int boneCount = 0;
};

// Bone matrices for a job, freed by FreeSkinBoneMatrices.
Matrix4x4f* AllocateSkinBoneMatrices(int boneCount);
void FreeSkinBoneMatrices(SkinMeshInfo& info);
// The job body: skins info.vertexCount vertices into info.outVertices; returns 0, or 1 when the
// description is unusable (nothing written).
int SkinMeshJob(void* info);
