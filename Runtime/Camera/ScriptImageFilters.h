// Scripts as image filters: a script component with OnRenderImage on a camera's GameObject joins
// that camera's filter list while it is enabled and active. The shipped program installs these
// hooks into the scripting host (SetImageFilterHooks).
#pragma once

#include "Runtime/Camera/ImageFilters.h"

struct ImageFilterHooks;

const ImageFilterHooks& GetScriptImageFilterHooks();

// The filter callback of a script: its OnRenderImage; when the script cannot run or throws, the
// source is copied to the destination, so that the frame still reaches its target.
void RenderScriptImageFilter(Component* component, RenderTexture* source, RenderTexture* destination);
