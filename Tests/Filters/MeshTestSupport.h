// Test helpers of the mesh tests: the object model started once per program, meshes made in code,
// and the bytes of a mesh written and read back through the serialized form.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh.h"

struct MeshDeleter
{
    void operator()(Mesh* mesh) const;
};
typedef std::unique_ptr<Mesh, MeshDeleter> MeshPtr;

MeshPtr NewMesh(const char* name = "Test Mesh");
// A mesh of the positions with one triangle submesh of the indices.
MeshPtr NewTriangleMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices);
std::vector<uint8_t> WriteMesh(Mesh& mesh);
// False when the stream reported corruption.
bool ReadMesh(Mesh& mesh, const std::vector<uint8_t>& bytes);
std::vector<Vector3f> VerticesOf(const Mesh& mesh);
