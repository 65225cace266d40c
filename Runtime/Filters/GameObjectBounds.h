// The extent of a GameObject: from its renderer when that renderer counts (its GameObject active
// and its visibility flag set), else from the mesh of its MeshFilter. The colliders fit themselves
// to the local box when added; the scripting API's Renderer.bounds reads the world box.
#pragma once

#include "Runtime/Utilities/AABB.h"

class GameObject;

// The world-space box; false (and a zero box) when the GameObject has neither source.
bool CalculateWorldAABB(GameObject& gameObject, AABB& box);
// The box in the GameObject's own space; false (and a zero box) when it has neither source.
bool CalculateLocalAABB(GameObject& gameObject, AABB& box);
// Zeroes the box, then CalculateWorldAABB; its answer is passed through.
bool GetWorldAABB(AABB& box, GameObject& gameObject);
