// The native side of the script members of Mesh that reach indices, bone weights and bind poses
// beyond the plain setters: each refuses a mesh that is not readable (its CPU copies may be gone)
// with one error naming the mesh, getters then giving an empty result.
#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Filters/Mesh.h"

// The submesh's triangles as one strip; empty when refused or when the triangles cannot be stripped.
void MeshGetTriangleStrip(const Mesh& mesh, size_t submesh, std::vector<uint32_t>& strip);
// The strip's triangles become the submesh's triangle list.
bool MeshSetTriangleStrip(Mesh& mesh, const uint32_t* strip, size_t count, size_t submesh);
void MeshGetBoneWeights(const Mesh& mesh, std::vector<BoneInfluence>& out);
bool MeshSetBoneWeights(Mesh& mesh, const BoneInfluence* weights, size_t count);
void MeshGetBindposes(const Mesh& mesh, std::vector<Matrix4x4f>& out);
void MeshSetBindposes(Mesh& mesh, const Matrix4x4f* poses, size_t count);
