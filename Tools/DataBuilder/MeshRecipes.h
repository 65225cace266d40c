// Generated shapes of the mesh sources: positions, normals, UVs and triangles of simple solids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

struct MeshRecipeGeometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> triangles;  // counter-clockwise seen from outside
};

// False with `error` set for an unknown recipe or bad parameters (count, non-positive sizes).
bool BuildMeshRecipe(const std::string& recipe, const std::vector<float>& parameters, MeshRecipeGeometry& out,
                     std::string& error);
