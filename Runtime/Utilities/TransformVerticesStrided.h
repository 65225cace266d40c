// Kernels that bake a matrix into interleaved vertex data (static batching, mesh combining): positions,
// optionally normals and tangents, are transformed from a strided source into a packed destination
// together with 0-20 extra bytes per vertex copied unchanged.
//
// Source: position (3 floats) at srcPosition, immediately followed by the normal (3 floats) when normals
// are transformed; extra bytes at srcExtra; tangent (4 floats) at srcTangent; all three advance by
// srcStride bytes, and the kernel stops when srcPosition reaches srcEnd (= first + count·srcStride).
// Destination, packed with no gaps: position, normal (if any), extra bytes, tangent (if any).
//
// Position' = ((M.c0·x + M.c1·y) + M.c2·z) + M.c3; normal' and tangent' xyz use the upper 3x3 the same way
// without renormalising; tangent w is copied. The SSE kernels and their scalar twins give identical bits.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"

typedef void (*TransformVerticesStridedFunc)(const void* srcPosition, const void* srcEnd, const void* srcExtra,
                                             const Matrix4x4f& matrix, void* dst, int srcStride, const void* srcTangent);

enum
{
    kTransformVerticesGroupPosition = 0,
    kTransformVerticesGroupPositionNormal = 1,
    kTransformVerticesGroupPositionNormalTangent = 2,
    kTransformVerticesStridedCount = 18
};

// Index = group · 6 + extra bytes / 4 (extra bytes 0, 4, 8, 12, 16 or 20). Group 0 and 1 kernels ignore
// srcTangent; kernels with 0 extra bytes ignore srcExtra.
extern const TransformVerticesStridedFunc TransformVerticesStridedTable[kTransformVerticesStridedCount];
// The scalar twins, in the same order.
extern const TransformVerticesStridedFunc TransformVerticesStridedScalarTable[kTransformVerticesStridedCount];

inline int GetTransformVerticesStridedIndex(int group, int extraBytes)
{
    return group * 6 + extraBytes / 4;
}

// Bytes per destination vertex of a table entry.
inline int GetTransformVerticesStridedDestinationSize(int index)
{
    static const int kChannelBytes[3] = {12, 24, 40};
    return kChannelBytes[index / 6] + (index % 6) * 4;
}
