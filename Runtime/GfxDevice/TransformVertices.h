// Mesh vertices written into the dynamic-geometry format with a matrix baked in, for dynamic
// batching: position, normal, colour, texture coordinates 0 and 1, tangent, each present channel
// tightly packed in that order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Utilities/Matrix4x4.h"

// sources[c] points at channel c of the first vertex (float channels, colour as 4 bytes) or is null
// for a channel not written; strides[c] is its stream's stride. multiStream is set when some
// written channel lies in another stream than the position. Single-stream sources whose colour and
// texture bytes follow each other go through the vector kernels (no rescaling of normals); other
// sources through a per-channel loop that divides the matrix's first-axis scale out of normals and
// tangents. Returns the bytes written.
size_t TransformVertices(const uint8_t* const sources[kVertexChannelCount], const int strides[kVertexChannelCount],
                         const Matrix4x4f& matrix, uint32_t vertexCount, bool multiStream, uint8_t* destination);
