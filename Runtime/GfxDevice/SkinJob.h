// One mesh's CPU skinning job: the record the skinned renderer fills (zeroed first) and hands to
// GfxDevice::SkinMesh, the job entry the device submits to the job scheduler, and the bone-matrix
// storage the job owns. Each job reads its source stream, influences and bone matrices and writes
// only its own target.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"

struct SkinJob
{
    int bonesPerVertex;          // 1, 2 or 4: the influence form and kernel
    const void* influences;      // int32 bone index, BoneInfluence2 or BoneInfluence4 per vertex
    int boneCount;               // 0: the vertices are copied unchanged
    const void* source;          // first vertex of the mesh's stream 0
    void* target;                // mapped vertex buffer, memory output or a mesh's vertex data
    int sourceStride;
    int targetStride;
    int passThroughOffset;       // a byte range of each vertex copied unchanged
    int passThroughSize;
    int normalOffset;            // of the normal (3 floats) within a vertex
    int tangentOffset;           // of the tangent (4 floats) within a vertex
    bool hasNormals;
    bool hasTangents;
    int vertexCount;
    Matrix4x4f* boneMatrices;    // boneCount matrices, 64-byte aligned, owned by the job
};

void AllocateBoneMatrices(SkinJob& job, int boneCount);
void ReleaseBoneMatrices(SkinJob& job);
// Runs the job on the calling thread. A job whose strides do not match the packed skinned layout
// the vector kernels read (position, then normal, then tangent) is skipped, as is one with a bone
// count per vertex other than 1, 2 and 4: nothing is written.
void RunSkinJob(const SkinJob& job);
// The packed kernel for the job; false (nothing written) for tangents without normals or a
// layout the packed kernels cannot read.
bool DispatchVectorSkin(const SkinJob& job);
// Positions only, stepping source and target by their own strides; copies the pass-through range.
void DispatchScalarSkin(const SkinJob& job);
// The job-scheduler entry: the record is its argument; always 0.
int SkinJobEntry(void* job);
