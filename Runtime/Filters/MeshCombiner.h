// Mesh combining: one mesh built from several (mesh, submesh, matrix) instances, with the union
// of their channels, concatenated skins and bind poses, and one submesh or one per instance.
#pragma once

#include <vector>

#include "Runtime/Utilities/Matrix4x4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;  // may be null
    int subMeshIndex = 0;
    Matrix4x4f transform;
};
typedef std::vector<CombineInstance> CombineInstances;

// Refuses (one error, destination unchanged) a destination or source that is not readable, or a
// result of more vertices than 16-bit indices reach; null meshes and bad submesh indices warn and
// are left out.
void CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useMatrices);
