// The local box of a GameObject, which colliders and joints added at run time fit themselves to.
// It comes from the GameObject's renderer or mesh, which lie above physics: the program installs
// the query; without one nothing gives bounds and the fixed default sizes apply.
#pragma once

#include "Runtime/Utilities/AABB.h"

class GameObject;

typedef bool (*LocalBoundsFunction)(GameObject& gameObject, AABB& box);
void SetLocalBoundsFunction(LocalBoundsFunction function);
LocalBoundsFunction GetLocalBoundsFunction();

// Through the installed query: false (and a zero box) when none is installed or the GameObject
// has neither a shown renderer nor a mesh.
bool QueryLocalBounds(GameObject& gameObject, AABB& box);
