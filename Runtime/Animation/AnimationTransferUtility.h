// The animation records' transfer helpers are the mesh library's: named scalars and type-tree nodes.
#pragma once

#include "Runtime/Filters/MeshTransferUtility.h"
