// Which components a component class requires on its GameObject (a Renderer a Transform, a Joint a
// Rigidbody), and which classes may appear more than once on one GameObject. Built on first use.
#pragma once

#include <set>

// The sorted set of class IDs the class requires (empty when none).
const std::set<int>& FindRequiredComponents(int classID);
bool ComponentAllowsMultipleInclusion(int classID);
