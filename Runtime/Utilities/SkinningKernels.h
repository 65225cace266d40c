// Batch kernels of CPU skinning: blend one, two or four bone matrices per vertex and transform position,
// normal and tangent. The skinning driver picks the kernel by bones per vertex and channels and runs one
// job per mesh on the job scheduler's workers; kernels touch only the memory they are given.
//
// Vertex layout, the same for input and output, packed: position (3 floats), then optionally normal
// (3 floats), then optionally tangent (4 floats, w = handedness, copied unchanged): 12, 24 or 40 bytes.
// Each kernel processes vertices from in until in reaches inEnd, reading one influence record per vertex.
//
// Preconditions, not checked here: every bone index is valid for the bones array (the mesh driver
// validates the indices of a mesh once, when it loads), and output does not overlap input. Weights are
// used as they are (not normalised); normals and tangents are not renormalised.
//
// The kernels run on SSE; the ...Scalar twins perform the same operations in the same order and give
// bit-identical results (products and sums rounded separately, no fused multiply-add).
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};

static_assert(sizeof(BoneInfluence2) == 16, "influence records are read straight from mesh data");
static_assert(sizeof(BoneInfluence4) == 32, "influence records are read straight from mesh data");

void SkinVertices1BonePos(const Matrix4x4f* bones, const float* in, const float* inEnd, const int32_t* boneIndices, float* out);
void SkinVertices1BonePosNormal(const Matrix4x4f* bones, const float* in, const float* inEnd, const int32_t* boneIndices, float* out);
void SkinVertices1BonePosNormalTangent(const Matrix4x4f* bones, const float* in, const float* inEnd, const int32_t* boneIndices, float* out);
void SkinVertices2BonePos(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence2* influences, float* out);
void SkinVertices2BonePosNormal(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence2* influences, float* out);
void SkinVertices2BonePosNormalTangent(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence2* influences, float* out);
void SkinVertices4BonePos(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence4* influences, float* out);
void SkinVertices4BonePosNormal(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence4* influences, float* out);
void SkinVertices4BonePosNormalTangent(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence4* influences, float* out);

void SkinVertices1BonePosScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const int32_t* boneIndices, float* out);
void SkinVertices1BonePosNormalScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const int32_t* boneIndices, float* out);
void SkinVertices1BonePosNormalTangentScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const int32_t* boneIndices, float* out);
void SkinVertices2BonePosScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence2* influences, float* out);
void SkinVertices2BonePosNormalScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence2* influences, float* out);
void SkinVertices2BonePosNormalTangentScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence2* influences, float* out);
void SkinVertices4BonePosScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence4* influences, float* out);
void SkinVertices4BonePosNormalScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence4* influences, float* out);
void SkinVertices4BonePosNormalTangentScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const BoneInfluence4* influences, float* out);
