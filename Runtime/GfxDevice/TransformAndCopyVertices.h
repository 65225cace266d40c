// Writes mesh vertices into the dynamic-geometry format with a matrix baked in: positions
// transformed, normals and tangents rotated (not renormalised, tangent w copied), colours and
// texture coordinates copied. The mesh code's batched draws and dynamic batching use it.
#pragma once

#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Utilities/Matrix4x4.h"

// sources[c] points at channel c of the first vertex (float channels; colour as 4 bytes), strides[c]
// is its stream's stride; channels outside channelMask are skipped. Returns the bytes written.
size_t TransformAndCopyVertices(const uint8_t* const sources[kVertexChannelCount],
                                const int strides[kVertexChannelCount], uint32_t channelMask,
                                const Matrix4x4f& matrix, int vertexCount, uint8_t* destination);
