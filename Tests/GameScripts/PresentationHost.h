// The test bed's calls for the presentation components' tests: materials with a main texture to
// cut into frames, and read-backs of what scripts can set but not read (a material's render queue
// and main-texture offset, a text mesh's font).
#pragma once

#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <vector>

void StopPresentationHost();
const std::vector<InternalCallEntry>& PresentationHostCalls();
